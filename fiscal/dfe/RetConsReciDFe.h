#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/CabecalhoRetorno.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

// One protocol of a receipt reply.
struct TProtDFeCollectionItem {
    std::string Id;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string verAplic;
    std::string chDFe;
    base::TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int32_t cStat = 0;
    std::string xMotivo;
    // The whole protocol element as it came.
    std::string XMLprotDFe;
    int32_t cMsg = 0;
    std::string xMsg;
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
