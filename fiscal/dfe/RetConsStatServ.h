#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/CabecalhoRetorno.h"

#include <cstdint>
#include <string>

namespace zv::dfe {

// The status reply retConsStatServ.
class TRetConsStatServ : public TCabecalhoRetorno {
public:
    explicit TRetConsStatServ(std::string AtagGrupoMsg = "") : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

    base::TLeitor Leitor;
    base::TDateTime dhRecbto = 0;
    int32_t tMed = 0;
    base::TDateTime dhRetorno = 0;
    std::string xObs;

    // Reads Leitor.Arquivo; false when the group is missing or a field could not be read.
    bool LerXml();

private:
    std::string FtagGrupoMsg;
};

} // namespace zv::dfe
