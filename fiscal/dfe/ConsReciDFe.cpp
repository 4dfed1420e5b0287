/*
 * Writes the receipt query through the XML writer: root tag with its attributes, environment,
 * receipt number, closing tag.
 */
#include "fiscal/dfe/ConsReciDFe.h"

#include "fiscal/base/conversores.h"

namespace zv::dfe {

TConsReciDFe::TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)), FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

bool TConsReciDFe::GerarXML() {
    // With tag "NFe" the root is consReciNFe; FNameSpace goes in as it is, so it must be a
    // complete xmlns attribute.
    Gerador.IniciarDocumento("consReci" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(base::tcStr, "BP03", "tpAmb", 1, 1, 1, base::TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(base::tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    Gerador.wGrupo("/consReci" + FtagGrupoMsg);
    return Gerador.ListaDeAlertas.empty();
}

} // namespace zv::dfe
