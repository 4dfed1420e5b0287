/*
 * Keeps the items of a note as nested plain records: the item record joins a product group, a tax
 * group and the values of returned goods. Groups that may repeat are collections built on
 * TFscCollection; groups that occur once are direct members, so they exist even when the XML has
 * none. The reader appends an element with New and fills it in place through the reference it gets
 * back. Nothing here validates, so a value left at its default looks the same as a zero or empty
 * value that was read.
 */
#pragma once

// Items of a note: the det record with its product group and the product's specific groups.

#include "fiscal/nfe/ConversaoNFe.h"
#include "fiscal/nfe/Imposto.h"
#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

// A record around a single text, because the collection holds records; the reader adds one per NVE
// element.
struct TNVECollectionItem {
    std::string NVE;
};
class TNVECollection : public TFscCollection<TNVECollectionItem> {};

// Belongs to one import declaration. nSeqAdi is filled from the tag nSeqAdic, so the field name
// can't be used as the tag name.
struct TAdiCollectionItem {
    int32_t nAdicao = 0;
    int32_t nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
};
class TAdiCollection : public TFscCollection<TAdiCollectionItem> {};

// Import declaration.
struct TDICollectionItem {
    // Read from the tag nDI; the letter case differs from the field.
    std::string nDi;
    TDateTime dDi = 0;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb = 0;
    base::TpcnTipoViaTransp tpViaTransp{};
    Currency vAFRMM;
    base::TpcnTipoIntermedio tpIntermedio{};
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    // Owned by its declaration, so the numbering of the adi elements starts again for the next
    // one.
    TAdiCollection adi;
};
class TDICollection : public TFscCollection<TDICollectionItem> {};

// Export detail; the last three fields form the exportInd sub-group.
struct TdetExportCollectionItem {
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Currency qExport;
};
class TdetExportCollection : public TFscCollection<TdetExportCollectionItem> {};

// Batch tracking.
struct TRastroCollectionItem {
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    std::string cAgreg;
};
class TRastroCollection : public TFscCollection<TRastroCollectionItem> {};

// Medicine.
struct TmedCollectionItem {
    std::string cProdANVISA;
    std::string xMotivoIsencao;
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    Currency vPMC;
};
class TmedCollection : public TFscCollection<TmedCollectionItem> {};

// Weapon.
struct TarmaCollectionItem {
    TpcnTipoArma tpArma{};
    std::string nSerie;
    std::string nCano;
    std::string descr;
};
class TarmaCollection : public TFscCollection<TarmaCollectionItem> {};

// New vehicle.
struct TveicProd {
    // The tag is tpOp, in different case from the field.
    TpcnTipoOperacao tpOP{};
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    // Weights and power stay text, so the digits come back exactly as they were read.
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int32_t anoMod = 0;
    int32_t anoFab = 0;
    std::string tpPint;
    int32_t tpVeic = 0;
    int32_t espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic{};
    std::string cMod;
    std::string cCorDENATRAN;
    int32_t lota = 0;
    int32_t tpRest = 0;
};

// The three values are stored as read; nothing here derives vCIDE from the other two.
struct TCIDE {
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};

struct TICMSComb {
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

struct TICMSInter {
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

struct TICMSCons {
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    // Starts as a copy of TComb::UFcons and is replaced by the group's own state when ICMSCons is
    // present.
    std::string UFcons;
};

// Fuel pump totaliser readings of one delivery.
struct Tencerrante {
    int32_t nBico = 0;
    int32_t nBomba = 0;
    int32_t nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
};

// Fuel.
struct TComb {
    int32_t cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    std::string CODIF;
    Currency qTemp;
    std::string UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
};

// Product group prod. Quantities and values keep four decimals; only the unit prices are
// doubles, so that prices with up to ten decimals survive.
struct TProd {
    std::string cProd;
    // Comes from the nItem attribute of the det tag, not from a child of prod.
    int32_t nItem = 0;
    std::string cEAN;
    std::string cBarra;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    std::string uCom;
    Currency qCom;
    double vUnCom = 0;
    Currency vProd;
    std::string cEANTrib;
    std::string cBarraTrib;
    std::string uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    base::TpcnIndicadorTotal IndTot{};
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    // Has an explicit default because the reader skips this field for layouts below 4.00.
    TpcnIndEscala indEscala = ieNenhum;
    std::string CNPJFab;
    std::string cBenef;
};

// pDevol and vIPIDevol come from the group impostoDevol, which stands beside imposto, so they are
// kept outside TImposto.
struct TDetCollectionItem {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    Currency vIPIDevol;
    std::string infAdProd;
};

// The using line is needed because an Add declared here would otherwise hide the overloads
// inherited from the base.
class TDetCollection : public TFscCollection<TDetCollectionItem> {
public:
    using TFscCollection::Add;
    // The sale screen adds its items this way; the same as New.
    TDetCollectionItem &Add() { return New(); }
};

} // namespace zv::nfe
