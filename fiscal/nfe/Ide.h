#pragma once

#include "fiscal/nfe/ConversaoNFe.h"
#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

// Referenced paper note (model 1 or 1A).
struct TRefNF {
    int32_t cUF = 0;
    std::string AAMM;
    std::string CNPJ;
    int32_t modelo = 0;
    int32_t serie = 0;
    int32_t nNF = 0;
};

// Referenced rural producer's note.
struct TRefNFP {
    int32_t cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;
    int32_t serie = 0;
    int32_t nNF = 0;
};

// Referenced fiscal-printer coupon.
struct TRefECF {
    base::TpcnECFModRef modelo{};
    std::string nECF;
    std::string nCOO;
};

struct TNFrefCollectionItem {
    std::string refNFe;
    std::string refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};

class TNFrefCollection : public TFscCollection<TNFrefCollectionItem> {};

// Identification group ide.
struct TIde {
    int32_t cUF = 0;
    int32_t cNF = 0;
    std::string natOp;
    base::TpcnIndicadorPagamento indPag{};
    int32_t modelo = 0;
    int32_t serie = 0;
    int32_t nNF = 0;
    TDateTime dEmi = 0;
    TDateTime dSaiEnt = 0;
    TDateTime hSaiEnt = 0;
    base::TpcnTipoNFe tpNF{};
    base::TpcnDestinoOperacao idDest{};
    int32_t cMunFG = 0;
    TNFrefCollection NFref;
    base::TpcnTipoImpressao tpImp{};
    base::TpcnTipoEmissao tpEmis{};
    int32_t cDV = 0;
    base::TpcnTipoAmbiente tpAmb{};
    TpcnFinalidadeNFe finNFe{};
    base::TpcnConsumidorFinal indFinal{};
    base::TpcnPresencaComprador indPres{};
    TindIntermed indIntermed{};
    base::TpcnProcessoEmissao procEmi{};
    std::string verProc;
    TDateTime dhCont = 0;
    std::string xJust;
    // UTC offsets ("-04:00") read with dhEmi, dhSaiEnt and dhCont, whose clock times the fields above
    // hold: a loaded note is written back at the same moment. Empty: the offset of the issuer's state.
    std::string FusoEmi, FusoSaiEnt, FusoCont;
};

} // namespace zv::nfe
