/*
 * Reads a batch receipt through the shared Leitor: without a retEnviNFe group it returns false and
 * leaves infRec untouched, and an exception halfway returns false but keeps the fields already
 * assigned.
 */
#include "fiscal/dfe/RetEnvNFe.h"

#include "fiscal/base/conversores.h"

#include <exception>

namespace zv::dfe {

bool TretEnvNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retEnviNFe").empty())
            return false;
        LerCabecalho(Leitor, "retEnviNFe");
        infRec.nRec = Leitor.rCampo(base::tcStr, "nRec").AsString();
        infRec.dhRecbto = Leitor.rCampo(base::tcDatHor, "dhRecbto").AsDouble();
        infRec.tMed = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "tMed").AsInt64());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
