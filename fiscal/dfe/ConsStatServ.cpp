/*
 * Writes the service status request, in which the state code is optional and the service name is
 * fixed.
 */
#include "fiscal/dfe/ConsStatServ.h"

#include "fiscal/base/conversores.h"

namespace zv::dfe {

TConsStatServ::TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                             bool AGerarcUF)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)), FtagGrupoMsg(std::move(AtagGrupoMsg)),
      FGerarcUF(AGerarcUF) {}

bool TConsStatServ::GerarXML() {
    // The suffix may be empty, giving plain consStatServ; the closing tag below must use the same
    // suffix but no attributes.
    Gerador.IniciarDocumento("consStatServ" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao +
                             "\"");
    Gerador.wCampo(base::tcStr, "FP03", "tpAmb", 1, 1, 1, base::TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    // Without FGerarcUF the element is left out altogether and the value of cUF has no effect.
    if (FGerarcUF)
        Gerador.wCampo(base::tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    Gerador.wCampo(base::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
    Gerador.wGrupo("/consStatServ" + FtagGrupoMsg);
    return Gerador.ListaDeAlertas.empty();
}

} // namespace zv::dfe
