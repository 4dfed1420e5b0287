#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/CabecalhoRetorno.h"
#include "fiscal/dfe/RetEventoNFe.h"
#include "fiscal/nfe/ProcNFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

// The cancellation block infCanc of a situation reply.
struct TRetCancNFe : TCabecalhoRetorno {
    std::string chNFE;
    base::TDateTime dhRecbto = 0;
    std::string nProt;
};

// The situation reply retConsSitNFe, also the reader of a synchronous authorisation reply.
class TRetConsSitNFe : public TCabecalhoRetorno {
public:
    TRetConsSitNFe();

    base::TLeitor Leitor;
    base::TDateTime dhRecbto = 0;
    std::string chNfe;
    std::string nRec;
    std::unique_ptr<nfe::TProcNFe> protNFe;
    TRetCancNFe retCancNFe;
    // The whole protNFe element as it came.
    std::string XMLprotNFe;
    // Every procEventoNFe of the reply, read; made anew by each reading.
    TRetEventoNFeCollection procEventoNFe;

    // Reads Leitor.Arquivo; false when retConsSitNFe is missing or a field could not be read.
    bool LerXml();
};

} // namespace zv::dfe
