#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/CabecalhoRetorno.h"
#include "fiscal/nfe/ProcNFe.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

// One protocol of a receipt reply.
struct TProtDFeCollectionItem : nfe::TProtocoloNFe {
    std::string Id;
    std::string chDFe;
    // The whole protocol element as it came.
    std::string XMLprotDFe;
};

// The receipt reply retConsReci<tag> with its protocols.
class TRetConsReciDFe : public TCabecalhoRetorno {
public:
    explicit TRetConsReciDFe(std::string AtagGrupoMsg) : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

    base::TLeitor Leitor;
    std::string nRec;
    int32_t cMsg = 0;
    std::string xMsg;
    std::vector<std::unique_ptr<TProtDFeCollectionItem>> ProtDFe;

    bool LerXML();

private:
    std::string FtagGrupoMsg;
};

} // namespace zv::dfe
