/*
 * Plain data for the later groups of a note, from the totals to the technical contact. The structs
 * are filled from outside and nothing here computes or checks a value, so a total does not follow
 * when the amounts behind it change. Repeating groups are lists that own their items and create
 * them through New. Those lists cannot be copied, and neither can a struct that holds one, so such
 * structs are passed by reference.
 */
#pragma once

// Totals, transport, billing, payment and the closing groups of a note.

#include "fiscal/nfe/ConversaoNFe.h"
#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

struct TICMSTot {
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
};

// Shares names such as vBC, vPIS, vCOFINS and vOutro with TICMSTot, but the values are separate:
// setting one leaves the other as it was.
struct TISSQNtot {
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    // Zero means that no date was set.
    TDateTime dCompet = 0;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    // The first member, the municipal micro-enterprise regime, until set.
    base::TpcnRegTribISSQN cRegTrib{};
};

struct TretTrib {
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
};

struct TTotal {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

struct TTransporta {
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
};

struct TretTransp {
    Currency vServ;
    Currency vBCRet;
    // A rate, held in the same Currency type as the amounts around it.
    Currency pICMSRet;
    Currency vICMSRet;
    std::string CFOP;
    int32_t cMunFG = 0;
};

struct TveicTransp {
    std::string placa;
    std::string UF;
    std::string RNTC;
};

struct TLacresCollectionItem {
    std::string nLacre;
};
class TLacresCollection : public TFscCollection<TLacresCollectionItem> {};

struct TVolCollectionItem {
    int32_t qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    // Both weights use Currency as well, although they are not money.
    Currency pesoL;
    Currency pesoB;
    // Each volume owns its seals, which are destroyed along with it.
    TLacresCollection Lacres;
};
class TVolCollection : public TFscCollection<TVolCollectionItem> {};

struct TreboqueCollectionItem {
    std::string placa;
    std::string UF;
    std::string RNTC;
};
class TreboqueCollection : public TFscCollection<TreboqueCollectionItem> {};

struct TTransp {
    // Starts at the enumeration's zero value, which cannot be told apart from a deliberate choice
    // of that member, so set it explicitly.
    TpcnModalidadeFrete modFrete{};
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    std::string vagao;
    std::string balsa;
};

// The three amounts are independent fields: changing vDesc does not update vLiq.
struct TFat {
    std::string nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
};

struct TDupCollectionItem {
    std::string nDup;
    TDateTime dVenc = 0;
    Currency vDup;
};
class TDupCollection : public TFscCollection<TDupCollectionItem> {};

struct TCobr {
    TFat Fat;
    TDupCollection Dup;
};

// A card brand value outside the members: no brand, written as an empty code.
inline constexpr base::TpcnBandeiraCartao kSemBandeira = base::kSemBandeiraCartao;

struct TpagCollectionItem {
    // Starts as ipNenhum, whereas tPag and tpIntegra below start at the zero value of their
    // enumerations and should be set for each payment.
    base::TpcnIndicadorPagamento indPag = base::TpcnIndicadorPagamento::ipNenhum;
    base::TpcnFormaPagamento tPag{};
    std::string xPag;
    Currency vPag;
    base::TtpIntegra tpIntegra{};
    std::string CNPJ;
    // Starts outside the listed brands, so a payment without a card is not mistaken for one of
    // them.
    base::TpcnBandeiraCartao tBand = kSemBandeira;
    std::string cAut;
};

// Declaring Add here would hide the inherited overloads, so the using line brings them back. The
// change belongs to the list as a whole, not to one payment.
class TpagCollection : public TFscCollection<TpagCollectionItem> {
public:
    using TFscCollection::Add;
    // The sale screen adds its payments this way; the same as New.
    TpagCollectionItem &Add() { return New(); }

    // Change given to the customer.
    Currency vTroco;
};

struct TinfIntermed {
    std::string CNPJ;
    std::string idCadIntTran;
};

struct TobsContCollectionItem {
    std::string xCampo;
    std::string xTexto;
};
class TobsContCollection : public TFscCollection<TobsContCollectionItem> {};

// Same fields as TobsContCollectionItem but a distinct type, so the compiler keeps the two kinds
// of note out of each other's lists.
struct TobsFiscoCollectionItem {
    std::string xCampo;
    std::string xTexto;
};
class TobsFiscoCollection : public TFscCollection<TobsFiscoCollectionItem> {};

struct TprocRefCollectionItem {
    std::string nProc;
    base::TpcnIndicadorProcesso indProc{};
};
class TprocRefCollection : public TFscCollection<TprocRefCollectionItem> {};

struct TInfAdic {
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

struct TExporta {
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
};

struct TCompra {
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
};

struct TForDiaCollectionItem {
    // Zero until set, which is no day of a month.
    int32_t dia = 0;
    Currency qtde;
};
class TForDiaCollection : public TFscCollection<TForDiaCollectionItem> {};

struct TDeducCollectionItem {
    std::string xDed;
    Currency vDed;
};
class TDeducCollection : public TFscCollection<TDeducCollectionItem> {};

// Sugar-cane supply.
struct TCana {
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    // These totals are double while the daily qtde is Currency, and nothing keeps them in step
    // with fordia.
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
};

// Supplementary NFC-e data, filled when the note is signed.
struct TinfNFeSupl {
    // The supplementary group lies after infNFe, so TNFeW::GerarXmlAposInfNFe can write it once
    // the note is signed without touching the signed bytes.
    std::string qrCode;
    std::string urlChave;
};

struct TinfRespTec {
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int32_t idCSRT = 0;
    // The CSRT text itself has no field here; TNFeW carries it as a member of its own, beside its
    // IdCSRT.
    std::string hashCSRT;
};

} // namespace zv::nfe
