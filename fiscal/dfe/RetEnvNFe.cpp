#include "fiscal/dfe/RetEnvNFe.h"

#include "fiscal/base/conversores.h"

#include <exception>

namespace zv::dfe {

bool TretEnvNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retEnviNFe").empty())
            return false;
        bool ok = false;
        versao = Leitor.rAtributo("versao", "retEnviNFe");
        tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampo(base::tcStr, "tpAmb").AsString());
        verAplic = Leitor.rCampo(base::tcStr, "verAplic").AsString();
        cStat = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "cStat").AsInt64());
        xMotivo = Leitor.rCampo(base::tcStr, "xMotivo").AsString();
        cUF = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "cUF").AsInt64());
        infRec.nRec = Leitor.rCampo(base::tcStr, "nRec").AsString();
        infRec.dhRecbto = Leitor.rCampo(base::tcDatHor, "dhRecbto").AsDouble();
        infRec.tMed = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "tMed").AsInt64());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
