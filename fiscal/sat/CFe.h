#pragma once

// The CF-e (the fiscal coupon the SAT equipment signs) as a tree of plain records named after the
// layout's groups and tags. The root owns every group; groups are filled in place and never replaced.
// Its XML text is produced by TCFeW and parsed by TCFeR.

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/nfe/Signature.h"
#include "fiscal/sat/Colecao.h"
#include "fiscal/sat/DocumentoCFe.h"

#include <string>
#include <vector>

namespace zv::sat {

using base::Currency;
using nfe::TSignature;

class TInfCFe {
public:
    Currency versao;
    // Layout of the sale data: 0.07 or 0.08.
    Currency versaoDadosEnt;
    // Software version of the equipment.
    int versaoSB = 0;
    // The 44-digit access key (the reader strips the "CFe" of the Id attribute).
    std::string ID;

    void Clear() { *this = TInfCFe(); }
};

class Tide : public TIdeCFe {
public:
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;

    void Clear() { *this = Tide(); }
};

class TEmit : public TEmitCFe {
public:
    base::TpcnRegTrib cRegTrib = base::RTSimplesNacional;
    base::TpcnRegTribISSQN cRegTribISSQN = base::RTISSNenhum;
    base::TpcnindRatISSQN indRatISSQN = base::irSim;

    void Clear() { *this = TEmit(); }
};

class TDest {
public:
    std::string CNPJCPF;
    std::string xNome;

    void Clear() { *this = TDest(); }
};

class TEntrega : public TEnderecoCFe {
public:
    std::string UF;

    void Clear() { *this = TEntrega(); }
};

class TobsFiscoDetCollectionItem {
public:
    std::string xCampoDet;
    std::string xTextoDet;
};
using TobsFiscoDetCollection = TColecaoCFe<TobsFiscoDetCollectionItem>;

class TProd {
public:
    std::string cProd;
    std::string cEAN;
    std::string xProd;
    std::string NCM;
    std::string CEST;
    std::string CFOP;
    std::string uCom;
    // Fuel prices keep three decimals and are truncated rather than rounded.
    bool EhCombustivel = false;
    Currency qCom;
    double vUnCom = 0;
    Currency vProd;
    base::TpcnindRegra indRegra = base::irArredondamento;
    Currency vDesc;
    Currency vOutro;
    Currency vItem;
    Currency vRatDesc;
    Currency vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
};

class TICMS {
public:
    base::TpcnOrigemMercadoria orig = base::oeNacional;
    base::TpcnCSTIcms CST = base::cst00;
    base::TpcnCSOSNIcms CSOSN = base::csosnVazio;
    Currency pICMS;
    Currency vICMS;
};

class TPIS {
public:
    base::TpcnCstPis CST = base::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

class TPISST {
public:
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
};

class TCOFINS {
public:
    base::TpcnCstCofins CST = base::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    Currency vAliqProd;
    Currency qBCProd;
};

class TCOFINSST {
public:
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
};

class TISSQN {
public:
    Currency vDeducISSQN;
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    std::string cServTribMun;
    // Above 0 makes the item a service item (ISSQN instead of ICMS).
    int cNatOp = 0;
    base::TpcnindIncentivo indIncFisc = base::iiNao;
};

class TImposto {
public:
    // Approximate taxes of the item.
    Currency vItem12741;
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
};

class TDetCollectionItem {
public:
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
};
using TDetCollection = TColecaoCFe<TDetCollectionItem>;

class TICMSTot {
public:
    Currency vICMS;
    Currency vProd;
    Currency vDesc;
    Currency vPIS;
    Currency vCOFINS;
    Currency vPISST;
    Currency vCOFINSST;
    Currency vOutro;
};

class TISSQNtot {
public:
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    Currency vPISST;
    Currency vCOFINSST;
};

class TDescAcrEntr {
public:
    // Discount and surcharge on the subtotal.
    Currency vDescSubtot;
    Currency vAcresSubtot;
};

class TTotal {
public:
    TICMSTot ICMSTot;
    Currency vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Currency vCFeLei12741;

    void Clear() { *this = TTotal(); }
};

class TMPCollectionItem {
public:
    base::TpcnCodigoMP cMP = base::mpDinheiro;
    Currency vMP;
    // Card acquirer code.
    int cAdmC = 0;
};

class TMPCollection : public TColecaoCFe<TMPCollectionItem> {
public:
    // Change given back.
    Currency vTroco;

    void Clear() override {
        TColecaoCFe::Clear();
        vTroco = Currency();
    }
};

class TobsFiscoCollectionItem {
public:
    std::string xCampo;
    std::string xTexto;
};
using TobsFiscoCollection = TColecaoCFe<TobsFiscoCollectionItem>;

class TInfAdic {
public:
    std::string infCpl;
    // Fiscal notes inside the additional information (layout 0.07).
    TobsFiscoCollection obsFisco;

    void Clear() {
        infCpl.clear();
        obsFisco.Clear();
    }
};

class TCFe : public TDocumentoCFe {
public:
    TCFe();
    ~TCFe() override;

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    // Fiscal notes at document level (layout 0.08 and later).
    TobsFiscoCollection obsFisco;
    TSignature signature;

    bool AjustarTagNro = true;

    void Clear();
    // Empties what changes from one coupon to the next; the issuer, the till and the software house stay.
    void ClearSessao();

protected:
    // UTF-8 with its declaration.
    std::string Escrever(bool ApenasTagsAplicacao, std::vector<std::string> &Alertas) override;
    void Ler(const std::string &Texto) override;
};

// Owning list of CF-e documents.
using TLoteCFeCollection = TColecaoCFe<TCFe>;

} // namespace zv::sat
