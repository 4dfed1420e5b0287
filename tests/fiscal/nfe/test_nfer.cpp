/*
 * Feeds note XML to TNFeR and checks field by field what arrives in the TNFe model. The text comes
 * either from a data file through Ler or from Nota and Item, which wrap small fragments in a
 * minimal note. Carregar then runs it through a fresh reader bound to the test's model. The two
 * tests that expect exceptions drive the reader themselves, because they look at the error and at
 * the state left behind. Models are local to the tests, and a model is reused or filled beforehand
 * where a test wants to see what reading replaces or keeps.
 */
#include "fiscal/base/FscException.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/nfe/NFeR.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zv::nfe;
using namespace zv::base;

namespace {

// Binary mode keeps line ends and accented bytes as they are in the file. A file that cannot be
// opened gives an empty string and no error here, so the failure appears later, when the text is
// read.
std::string Ler(const std::string &nome) {
    std::ifstream f(std::string(ZV_TEST_DATA) + "/" + nome, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Loads a text into the model as the notes list does.
void Carregar(TNFe &nfe, const std::string &xml) {
    // The reader fills the model it was built on, so nfe holds the result after r is gone. A
    // failed ASSERT leaves this helper only; the calling test carries on with whatever was loaded.
    TNFeR r(nfe);
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
}

// Expected amounts become Currency before comparing, so the tests can ask for exact equality
// instead of a tolerance.
Currency Cur(double v) {
    return Currency::FromDouble(v);
}

// A small 4.00 note whose ide, items and closing groups a test fills in.
std::string Nota(const std::string &ide, const std::string &itens, const std::string &resto = "",
                 const std::string &versao = "4.00") {
    // The fragments go in as raw XML, unescaped and in document order: itens between emit and
    // total, resto after total. The total group is fixed because items are not taken without it.
    // There is no place for dest; a test that needs one puts it in front of the items.
    return "<NFe><infNFe versao=\"" + versao +
           "\" Id=\"NFe35261211222333000181550010000000011000000010\"><ide>" + ide +
           "</ide><emit><CNPJ>11222333000181</CNPJ></emit>" + itens +
           "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>" + resto + "</infNFe></NFe>";
}

// An empty imposto still writes the element, which gives an item with no tax group inside. Passing
// prod replaces the default product code instead of adding to it.
std::string Item(int n, const std::string &imposto, const std::string &prod = "<cProd>1</cProd>") {
    return "<det nItem=\"" + std::to_string(n) + "\"><prod>" + prod + "</prod><imposto>" + imposto +
           "</imposto></det>";
}

} // namespace

TEST(NFeR, OnlineNfceLoadsTheValuesItHolds) {
    TNFe nfe;
    Carregar(nfe, Ler("nfer-nfce-online.xml"));

    EXPECT_EQ(nfe.infNFe.ID, "NFe35261211222333000181650010000004561987654325");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.0);
    const TIde &ide = nfe.Ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 98765432);
    EXPECT_EQ(ide.natOp, "VENDA AO CONSUMIDOR");
    EXPECT_EQ(ide.modelo, 65);
    EXPECT_EQ(ide.nNF, 456);
    // Date-times are held as floating-point numbers, hence the DOUBLE comparison against the value
    // encoded from the same parts.
    EXPECT_DOUBLE_EQ(ide.dEmi, CodificarDataHora(2026, 12, 10, 14, 5, 9));
    EXPECT_EQ(ide.tpNF, tnSaida);
    EXPECT_EQ(ide.tpImp, tiNFCe);
    EXPECT_EQ(ide.tpEmis, teNormal);
    EXPECT_EQ(ide.tpAmb, taHomologacao);
    EXPECT_EQ(ide.cDV, 5);
    EXPECT_EQ(ide.indFinal, cfConsumidorFinal);
    EXPECT_EQ(ide.indPag, ipNenhum); // no indPag in layout 4.00
    EXPECT_EQ(ide.verProc, "PDV 2.1");
    EXPECT_EQ(ide.dhCont, 0);

    EXPECT_EQ(nfe.Emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe.Emit.xNome, "MERCADO BOM PRECO & CIA LTDA");
    EXPECT_EQ(nfe.Emit.CRT, crtSimplesNacional);
    // The postal code is a number here, so a leading zero is not kept: eight digits starting with
    // 0 become the seven digits of 1001000.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe.Dest.xNome, "JOSÉ D'ÁVILA");
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);

    ASSERT_EQ(nfe.Det.Count(), 2);
    const TDetCollectionItem &d1 = nfe.Det[0];
    EXPECT_EQ(d1.Prod.nItem, 1);
    // Decoded once: the escaped entity stays an entity and does not cut the item scan.
    EXPECT_EQ(d1.Prod.xProd, "CAFE TORRADO 500G &lt;total&gt;");
    EXPECT_EQ(d1.Prod.CFOP, "5102");
    EXPECT_EQ(d1.Prod.qCom, Cur(2));
    EXPECT_DOUBLE_EQ(d1.Prod.vUnCom, 15.99);
    EXPECT_EQ(d1.Prod.vDesc, Cur(1.98));
    EXPECT_EQ(d1.Prod.IndTot, itSomaTotalNFe);
    EXPECT_EQ(d1.Imposto.vTotTrib, Cur(4.5));
    EXPECT_EQ(d1.Imposto.ICMS.CSOSN, csosn102);
    EXPECT_EQ(d1.Imposto.PIS.CST, pis49);
    EXPECT_EQ(d1.Imposto.COFINS.CST, cof49);
    // No IPI group: the situation stays the model's, so writing again adds no IPI.
    EXPECT_EQ(d1.Imposto.IPI.CST, TIPI{}.CST);
    const TDetCollectionItem &d2 = nfe.Det[1];
    EXPECT_EQ(d2.Prod.nItem, 2);
    // Characters outside Windows-1252, written and as a reference, survive.
    EXPECT_EQ(d2.Prod.xProd, "CHÁ ✓ VERDE ✓ 1,5KG");
    EXPECT_EQ(d2.Prod.qCom, Cur(1.525));
    EXPECT_EQ(d2.infAdProd, "PESADO NA LOJA");
    EXPECT_EQ(d2.Imposto.ICMS.CSOSN, csosn500);
    EXPECT_EQ(d2.Imposto.PIS.CST, pis07);

    // The totals agree with the items: 44.93 less the 1.98 discount of the first item gives the
    // 42.95 of vNF.
    EXPECT_EQ(nfe.Total.ICMSTot.vProd, Cur(44.93));
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Cur(42.95));
    EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);

    ASSERT_EQ(nfe.pag.Count(), 2);
    // The change belongs to the payment list, not to one payment. The note's 42.95 plus 7.05 makes
    // 50.00 paid, of which 30 is on the card.
    EXPECT_EQ(nfe.pag.vTroco, Cur(7.05));
    EXPECT_EQ(nfe.pag[0].tPag, fpDinheiro);
    EXPECT_EQ(nfe.pag[0].indPag, ipNenhum);
    EXPECT_EQ(nfe.pag[0].tBand, kSemBandeira); // no card: the item default stays
    EXPECT_EQ(nfe.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(nfe.pag[1].vPag, Cur(30));
    EXPECT_EQ(nfe.pag[1].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(nfe.pag[1].CNPJ, "01027058000191");
    EXPECT_EQ(nfe.pag[1].tBand, bcVisa);
    EXPECT_EQ(nfe.pag[1].cAut, "A1B2C3");

    EXPECT_EQ(nfe.InfAdic.infCpl, "TROCA EM ATE 7 DIAS");
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "CAIXA & TURNO");
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xTexto, "CX 03");
    EXPECT_EQ(nfe.infRespTec.CNPJ, "99888777000166");
    EXPECT_EQ(nfe.infRespTec.email, "suporte@exemplo.com.br");

    EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p="
                                     "35261211222333000181650010000004561987654325|2|2|1|ABCDEF0123456789");
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    // The reference is "#" followed by the same Id that was checked at the top of this test.
    EXPECT_EQ(nfe.signature.URI, "#NFe35261211222333000181650010000004561987654325");
    EXPECT_EQ(nfe.signature.DigestValue, "q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=");
    EXPECT_EQ(nfe.signature.SignatureValue, "U0lHTkFUVVJF");
    EXPECT_EQ(nfe.signature.X509Certificate, "Q0VSVElGSUNBRE8=");
    // A bare NFe leaves the protocol as it was.
    EXPECT_TRUE(nfe.procNFe.nProt.empty());
    EXPECT_EQ(nfe.procNFe.cStat, 0);
}

TEST(NFeR, ContingencyNfceLoadsItsEntryDateAndJustification) {
    TNFe nfe;
    // Set to the opposite of what is expected below, so that the check proves the reader writes
    // this field even when dest is absent. With a default model it could pass by chance.
    nfe.Dest.indIEDest = inContribuinte;
    Carregar(nfe, Ler("nfer-nfce-contingencia.xml"));

    EXPECT_EQ(nfe.Ide.tpEmis, teOffLine);
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
    EXPECT_EQ(nfe.Ide.cNF, 1);
    EXPECT_DOUBLE_EQ(nfe.Ide.dhCont, CodificarDataHora(2026, 12, 10, 15, 29, 41));
    EXPECT_EQ(nfe.Ide.xJust, "SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA");
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    // No dest: a consumer who is not a taxpayer.
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
    ASSERT_EQ(nfe.Det.Count(), 1);
    const TICMS &icms = nfe.Det[0].Imposto.ICMS;
    EXPECT_EQ(icms.CST, cst60);
    // The three retained values belong together: 18% of 5.00 is 0.90.
    EXPECT_EQ(icms.vBCSTRet, Cur(5));
    EXPECT_EQ(icms.pST, Cur(18));
    EXPECT_EQ(icms.vICMSSTRet, Cur(0.9));
    EXPECT_EQ(nfe.Det[0].Imposto.PIS.CST, pis01);
    EXPECT_EQ(nfe.Det[0].Imposto.PIS.pPIS, Cur(1.65));
    EXPECT_EQ(nfe.Det[0].Imposto.COFINS.vCOFINS, Cur(0.47));
    EXPECT_EQ(nfe.Det[0].Prod.qCom, Cur(0.312));
    ASSERT_EQ(nfe.pag.Count(), 1);
    EXPECT_EQ(nfe.pag.vTroco, Cur(0));
    // The link has to arrive as plain text, without the markers of a CDATA section around it.
    EXPECT_EQ(nfe.infNFeSupl.qrCode.find("CDATA"), std::string::npos);
    EXPECT_EQ(nfe.signature.DigestValue, "ZGlnZXN0Y29udGluZ2VuY2lh");
}

// The note is wrapped together with its protocol. The protocol fields go to procNFe, while the
// note inside must still load as it does on its own, with two items and its own Id.
TEST(NFeR, NfeProcLoadsTheProtocol) {
    TNFe nfe;
    Carregar(nfe, Ler("nfer-nfeproc.xml"));
    EXPECT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.procNFe.tpAmb, taHomologacao);
    EXPECT_EQ(nfe.procNFe.verAplic, "SP_NFCE_PL_009_V400");
    EXPECT_EQ(nfe.procNFe.chNFe, "35261211222333000181650010000004561987654325");
    EXPECT_DOUBLE_EQ(nfe.procNFe.dhRecbto, CodificarDataHora(2026, 12, 10, 14, 5, 12));
    EXPECT_EQ(nfe.procNFe.nProt, "135260000012345");
    // The same digest that the online note carries in its signature.
    EXPECT_EQ(nfe.procNFe.digVal, "q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=");
    EXPECT_EQ(nfe.procNFe.cStat, 100);
    EXPECT_EQ(nfe.procNFe.xMotivo, "Autorizado o uso da NF-e");
    // The note's Id is the protocol's chNFe with "NFe" in front, so this shows that the two were
    // not mixed up.
    EXPECT_EQ(nfe.infNFe.ID, "NFe35261211222333000181650010000004561987654325");
}

TEST(NFeR, ReadingAgainReplacesCollectionsAndEmptiesTheSignature) {
    TNFe nfe;
    Carregar(nfe, Ler("nfer-nfce-online.xml"));
    // The second text has one item and neither payments nor a signature. Read over the first
    // note's two items and two payments, it must leave one and none, not three and two.
    const std::string semAssinatura = Nota("<cNF>00000000</cNF><tpNF>1</tpNF>", Item(1, ""));
    Carregar(nfe, semAssinatura);
    EXPECT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.signature.URI.empty());
    EXPECT_TRUE(nfe.signature.DigestValue.empty());
    EXPECT_TRUE(nfe.signature.SignatureValue.empty());
    EXPECT_TRUE(nfe.signature.X509Certificate.empty());
    // A zero code is kept apart from "draw a new one".
    EXPECT_EQ(nfe.Ide.cNF, -2);
}

// The Id is reported before the version: the plain text at the end lacks both and names Id. A
// value that is present but useless counts as missing, as with an Id that is just the prefix "NFe"
// or a versao that is not a number.
TEST(NFeR, MissingIdOrVersionIsRefused) {
    struct Caso {
        std::string xml;
        std::string mensagem;
    } casos[] = {
        {"<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id"},
        {"<NFe><infNFe versao=\"4.00\" Id=\"NFe\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id"},
        {"<NFe><infNFe Id=\"NFe3526\"><ide/></infNFe></NFe>", "Não encontrei o atributo: versao"},
        {"<NFe><infNFe versao=\"x\" Id=\"NFe3526\"><ide/></infNFe></NFe>",
         "Não encontrei o atributo: versao"},
        {"texto qualquer", "Não encontrei o atributo: Id"},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        TNFeR r(nfe);
        r.Leitor.Arquivo = c.xml;
        try {
            r.LerXml();
            // Reached when LerXml returns normally. It records the failure and lets the remaining
            // cases run. An exception of an unrelated type is not caught here and fails the test.
            ADD_FAILURE() << c.xml;
        } catch (const EFscException &e) {
            EXPECT_EQ(e.what(), c.mensagem) << c.xml;
        }
    }
}

TEST(NFeR, ConversionErrorsAbortWithTheModelPartlyFilled) {
    struct Caso {
        std::string xml;
        // How many items Det holds when the exception leaves the reader, which tells how far
        // reading had got. The last two cases fail in groups read after the items, so their single
        // item is already there.
        int itensLidos;
    } casos[] = {
        // An impossible issue date, in ide: nothing after it is read.
        {Nota("<dhEmi>2026-02-30T10:00:00-03:00</dhEmi>", Item(1, "")), 0},
        // Items quoted apart from versao.
        {Nota("", "<det nItem='1'><prod><cProd>1</cProd></prod></det>"), 0},
        // A bad date in the second item: the first one is whole, the second one begun.
        {Nota("", Item(1, "") + Item(2, "", "<rastro><nLote>1</nLote><dFab>2026-13-01</dFab></rastro>")), 2},
        {Nota("", Item(1, ""),
              "<transp><modFrete>0</modFrete><retTransp><cMunFG>ABC</cMunFG></retTransp></transp>"),
         1},
        {Nota("", Item(1, ""), "<cana><safra>2026</safra><forDia><qtde>1</qtde></forDia></cana>"), 1},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        TNFeR r(nfe);
        r.Leitor.Arquivo = c.xml;
        EXPECT_THROW(r.LerXml(), EConvertError) << c.xml;
        // The Id is stored before the parts that fail here, so a caller that catches the error
        // finds the model changed, not untouched.
        EXPECT_EQ(nfe.infNFe.ID, "NFe35261211222333000181550010000000011000000010");
        EXPECT_EQ(nfe.Det.Count(), c.itensLidos) << c.xml;
        // The reader's document is the whole text again.
        EXPECT_EQ(r.Leitor.Arquivo, c.xml);
    }
}

// The CST text alone does not decide the situation; the group around it does. "10" gives cstPart10
// inside ICMSPart but cst10 inside ICMS10, and "60" gives cstRep60 inside ICMSST but cst60 inside
// ICMS60.
TEST(NFeR, IcmsSituationIsRefinedByItsGroup) {
    struct Caso {
        std::string icms;
        TpcnCSTIcms esperado;
    } casos[] = {
        {"<ICMS><ICMSPart><orig>0</orig><CST>10</CST><pBCOp>50.00</pBCOp><UFST>RJ</UFST></ICMSPart></ICMS>",
         cstPart10},
        {"<ICMS><ICMSPart><orig>0</orig><CST>90</CST></ICMSPart></ICMS>", cstPart90},
        {"<ICMS><ICMSST><orig>0</orig><CST>60</CST></ICMSST></ICMS>", cstRep60},
        {"<ICMS><ICMSST><orig>0</orig><CST>41</CST></ICMSST></ICMS>", cstRep41},
        {"<ICMS><ICMS10><orig>0</orig><CST>10</CST></ICMS10></ICMS>", cst10},
        {"<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", cst60},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        Carregar(nfe, Nota("<tpNF>1</tpNF>", Item(1, c.icms)));
        ASSERT_EQ(nfe.Det.Count(), 1);
        EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, c.esperado) << c.icms;
    }
}

// With no IPINT or IPITrib group the situation follows tpNF: "1" gives ipi03 and "0" gives ipi53.
// A CST that is present wins over that preset, as with 52 in a note whose tpNF is "1". This relies
// on ide being read before the items.
TEST(NFeR, IpiSituationIsPresetFromTheNoteKind) {
    struct Caso {
        std::string tpNF;
        std::string ipi;
        TpcnCstIpi esperado;
    } casos[] = {
        {"1", "<IPI><cEnq>999</cEnq></IPI>", ipi03},
        {"0", "<IPI><cEnq>999</cEnq></IPI>", ipi53},
        {"1", "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", ipi52},
        {"1",
         "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC><pIPI>5.00</pIPI><vIPI>0.50</vIPI></"
         "IPITrib></IPI>",
         ipi50},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        Carregar(nfe, Nota("<tpNF>" + c.tpNF + "</tpNF>", Item(1, c.ipi)));
        ASSERT_EQ(nfe.Det.Count(), 1);
        EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, c.esperado) << c.ipi;
        EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999");
    }
    TNFe nfe;
    Carregar(nfe, Nota("<tpNF>1</tpNF>", Item(1, "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC>"
                                                 "<pIPI>5.00</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>")));
    // 5% of 10.00. The loop above looks at the codes; this looks at an amount from the same group.
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.vIPI, Cur(0.5));
}

TEST(NFeR, DocumentDefaultsAndReferences) {
    TNFe nfe;
    // One reference of each of three kinds, in the order the indexes below expect. The empty itens
    // argument makes a note without items.
    Carregar(nfe,
             Nota("<cNF>12</cNF><NFref><refNFP><cUF>35</cUF><AAMM>2612</AAMM><CPF>12345678909</CPF>"
                  "<IE>ISENTO</IE><mod>04</mod><serie>0</serie><nNF>77</nNF></refNFP></NFref>"
                  "<NFref><refNF><cUF>35</cUF><AAMM>2611</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                  "<serie>2</serie><nNF>5</nNF></refNF></NFref>"
                  "<NFref><refNFe>35261211222333000181550010000000011000000010</refNFe></NFref>",
                  "",
                  "<retirada><CNPJ>11222333000181</CNPJ><xLgr>RUA A</xLgr><cMun>3550308</cMun></retirada>"));
    ASSERT_EQ(nfe.Ide.NFref.Count(), 3);
    // The model is text in this kind of reference, so "04" losing its zero is a deliberate step of
    // the reading. In RefNF below it is a number.
    EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.modelo, "4");
    // CPF and CNPJ share one field, and here the CPF element filled it.
    EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.nNF, 77);
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.modelo, 1);
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.AAMM, "2611");
    EXPECT_EQ(nfe.Ide.NFref[2].refNFe, "35261211222333000181550010000000011000000010");
    // No items: the note holds no det, and the pick-up place has no country default.
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.Retirada.xLgr, "RUA A");
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Retirada.xPais, "");
    // Nota writes no address for the emitter, yet its country code reads as 1058, unlike the
    // pick-up place just above.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);

    // Without "<total" no item is taken.
    TNFe semTotal;
    // Carregar still expects LerXml to return true: a missing total costs the items, not the whole
    // load.
    Carregar(semTotal, "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\">" + Item(1, "") + "</infNFe></NFe>");
    EXPECT_EQ(semTotal.Det.Count(), 0);

    // A dest without indIEDest in 4.00 takes the table's fallback; indTot and CSOSN missing read code "0".
    TNFe semCodigos;
    // The dest travels in the itens argument, ahead of the item. The ICMS00 group is empty, so
    // both CST and CSOSN are absent from it.
    Carregar(semCodigos, Nota("", "<dest><CPF>12345678909</CPF></dest>" + Item(1, "<ICMS><ICMS00/></ICMS>")));
    bool ok;
    // The expected value comes from the same conversion table, given the empty text, so the test
    // follows the table's fallback instead of fixing one here. The ok argument is required by the
    // converters and is not checked.
    EXPECT_EQ(semCodigos.Dest.indIEDest, TextoParaIndIEDest(ok, ""));
    EXPECT_EQ(semCodigos.Det[0].Prod.IndTot, itNaoSomaTotalNFe);
    EXPECT_EQ(semCodigos.Det[0].Imposto.ICMS.CSOSN, TextoParaCSOSNIcms(ok, "0"));
}

TEST(NFeR, PaymentsFollowTheLayoutVersion) {
    // In this form each payment is a pag group of its own, so two groups in a row must become two
    // entries of the list.
    const std::string pag310 =
        "<pag><tPag>01</tPag><vPag>5.00</vPag></pag><pag><tPag>04</tPag><vPag>6.00</vPag>"
        "<card><CNPJ>01027058000191</CNPJ><tBand>02</tBand><cAut>X</cAut></card></pag>";
    TNFe nfe310;
    Carregar(nfe310, Nota("<dhEmi>2020-01-31T10:20:30-03:00</dhEmi>", Item(1, ""), pag310, "3.10"));
    ASSERT_EQ(nfe310.pag.Count(), 2);
    EXPECT_EQ(nfe310.pag[1].tPag, fpCartaoDebito);
    EXPECT_EQ(nfe310.pag[1].tBand, bcMasterCard);
    EXPECT_EQ(nfe310.pag[1].vPag, Cur(6));
    // The offset is ignored: local time as written.
    EXPECT_DOUBLE_EQ(nfe310.Ide.dEmi, CodificarDataHora(2020, 1, 31, 10, 20, 30));

    // 2.00 reads no payment and keeps the list as it was.
    TNFe nfe200;
    // One entry placed beforehand tells the outcomes apart: an untouched list counts 1, an emptied
    // one 0, and a list read from pag310 would count 2. In 4.00 a note without payments empties
    // the list instead.
    nfe200.pag.New();
    Carregar(nfe200, Nota("<dEmi>2010-05-04</dEmi><hSaiEnt>08:09:10</hSaiEnt>", Item(1, ""), pag310, "2.00"));
    EXPECT_EQ(nfe200.pag.Count(), 1);
    // A date with no time reads as midnight of that day.
    EXPECT_DOUBLE_EQ(nfe200.Ide.dEmi, CodificarDataHora(2010, 5, 4));
    // A time alone is a fraction of a day: 08:09:10 is 29350 seconds, about 0.3397. The tolerance
    // of 1e-9 days is below a tenth of a millisecond.
    EXPECT_NEAR(nfe200.Ide.hSaiEnt, (8 * 3600 + 9 * 60 + 10) / 86400.0, 1e-9);
}
