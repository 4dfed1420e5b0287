#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"

#include <cstdint>
#include <string>

namespace zv::dfe {

struct TInfREC {
    std::string nRec;
    base::TDateTime dhRecbto = 0;
    int32_t tMed = 0;
};

// The asynchronous authorisation reply retEnviNFe: the batch's receipt.
class TretEnvNFe {
public:
    base::TLeitor Leitor;
    std::string versao;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string verAplic;
    int32_t cStat = 0;
    std::string xMotivo;
    int32_t cUF = 0;
    TInfREC infRec;

    bool LerXml();
};

} // namespace zv::dfe
