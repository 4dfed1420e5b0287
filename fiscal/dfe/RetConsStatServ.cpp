/*
 * Reads a service status reply into its fields, taking the group name from a fixed prefix plus the
 * constructor's tag; an empty tag leaves plain retConsStatServ.
 */
#include "fiscal/dfe/RetConsStatServ.h"

#include "fiscal/base/conversores.h"

#include <exception>

namespace zv::dfe {

bool TRetConsStatServ::LerXml() {
    try {
        const std::string grupo = "retConsStatServ" + FtagGrupoMsg;
        if (Leitor.rExtrai(1, grupo).empty())
            return false;
        LerCabecalho(Leitor, grupo);
        dhRecbto = Leitor.rCampo(base::tcDatHor, "dhRecbto").AsDouble();
        tMed = static_cast<int32_t>(Leitor.rCampo(base::tcInt, "tMed").AsInt64());
        dhRetorno = Leitor.rCampo(base::tcDatHor, "dhRetorno").AsDouble();
        xObs = Leitor.rCampo(base::tcStr, "xObs").AsString();
        // Reached even when cStat reports a refusal: true means the reply was read.
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
