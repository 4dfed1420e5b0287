/*
 * Writes the situation query for one note, identified by its access key, and reports whether the
 * writer accepted the fields without alerts.
 */
#include "fiscal/dfe/ConsSitNFe.h"

#include "fiscal/base/conversores.h"

namespace zv::dfe {

bool TConsSitNFe::GerarXML() {
    // Unlike the receipt query, the namespace is fixed here; only Versao comes from the caller.
    Gerador.IniciarDocumento("consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao +
                             "\"");
    Gerador.wCampo(base::tcStr, "EP03", "tpAmb", 1, 1, 1, base::TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(base::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
    Gerador.wCampo(base::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
    Gerador.wGrupo("/consSitNFe");
    return Gerador.ListaDeAlertas.empty();
}

} // namespace zv::dfe
