/*
 * Copies the header fields of a reply out of the reader, whose current group the caller must have
 * extracted beforehand.
 */
#include "fiscal/dfe/CabecalhoRetorno.h"

#include "fiscal/base/conversores.h"

namespace zv::dfe {

void TCabecalhoRetorno::LerCabecalho(base::TLeitor &Leitor, const std::string &grupo) {
    // Without a grupo, versao keeps the value it had before the call.
    if (!grupo.empty())
        versao = Leitor.rAtributo("versao", grupo);
    bool ok = false;
    tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampo(base::tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(base::tcStr, "verAplic").AsString();
    cStat = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "cStat").AsInt64());
    xMotivo = Leitor.rCampo(base::tcStr, "xMotivo").AsString();
    cUF = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "cUF").AsInt64());
}

} // namespace zv::dfe
