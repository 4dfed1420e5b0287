#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/CabecalhoRetorno.h"

#include <cstdint>
#include <string>

namespace zv::dfe {

struct TInfREC {
    std::string nRec;
    base::TDateTime dhRecbto = 0;
    int32_t tMed = 0;
};

// The asynchronous authorisation reply retEnviNFe: the batch's receipt.
class TretEnvNFe : public TCabecalhoRetorno {
public:
    base::TLeitor Leitor;
    TInfREC infRec;

    bool LerXml();
};

} // namespace zv::dfe
