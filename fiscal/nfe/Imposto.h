/*
 * Gathers the taxes of one item under TImposto, which the item record holds by value.
 * TNFeR::LerImposto fills the members one tax at a time, and the records neither calculate nor
 * compare amounts. A zero therefore doesn't show whether the tag was missing or held 0.
 */
#pragma once

// Taxes of an item. Every record exists for every item whatever its tax situation; the writer
// and the reader decide which fields a situation uses. All values start at 0 and every
// enumeration at its first member, so an item nobody filled carries CST 00 with a zero base.

#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

// One flat record serves the whole family of ICMS groups, which is why it has far more fields than
// one situation needs.
struct TICMS {
    base::TpcnOrigemMercadoria orig{};
    // Carries more than the two digits of the XML: the reader stores cstPart10 or cstPart90 for
    // ICMSPart and cstRep41 or cstRep60 for ICMSST.
    base::TpcnCSTIcms CST{};
    base::TpcnCSOSNIcms CSOSN{};
    base::TpcnDeterminacaoBaseIcms modBC{};
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    base::TpcnDeterminacaoBaseIcmsST modBCST{};
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    std::string UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    base::TpcnMotivoDesoneracaoICMS motDesICMS{};
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    Currency vICMSSubstituto;
    Currency vICMSSTDeson;
    base::TpcnMotivoDesoneracaoICMS motDesICMSST{};
    Currency pFCPDif;
    Currency vFCPDif;
    Currency vFCPEfet;
};

struct TIPI {
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int32_t qSelo = 0;
    std::string cEnq;
    // Not proof that the item has an IPI group, because the default is itself an enumerator.
    base::TpcnCstIpi CST{};
    Currency vBC;
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
};

// vBc is filled from the tag vBC.
struct TII {
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
};

// Allows two forms of charge: the percentage pPIS over vBC, or the amount vAliqProd per unit over
// qBCProd.
struct TPIS {
    base::TpcnCstPis CST{};
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

// Separate from TPIS because both groups can be read for one item and share tag names.
struct TPISST {
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    base::TIndSomaPISST indSomaPISST{};
};

struct TCOFINS {
    base::TpcnCstCofins CST{};
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
};

// Counterpart of TPISST, with its own indicator type.
struct TCOFINSST {
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    base::TIndSomaCOFINSST indSomaCOFINSST{};
};

// cMunFG and cMun are separate fields read from separate tags; don't merge them.
struct TISSQN {
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int32_t cMunFG = 0;
    std::string cListServ;
    base::TpcnISSQNcSitTrib cSitTrib{};
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    base::TpcnindISSRet indISSRet{};
    Currency vISSRet;
    base::TpcnindISS indISS{};
    std::string cServico;
    int32_t cMun = 0;
    int32_t cPais = 0;
    std::string nProcesso;
    base::TpcnindIncentivo indIncentivo{};
};

struct TICMSUFDest {
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
};

// Members are held by value, so copying an item copies its taxes too.
struct TImposto {
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

} // namespace zv::nfe
