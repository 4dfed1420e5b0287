/*
 * Checks the XML a sale document produces in its two forms: the sale data the application prepares
 * (true) and the complete CF-e (false). VendaMinima fills a short sale that generates without
 * alerts, cases change a few of its fields, and Gerar runs a writer and returns text, result and
 * alerts together. An alert makes the result false but does not stop the writing, so several cases
 * check both the text and the alerts. Tax amounts such as vICMS and vPIS belong to the complete
 * form and are left out of the sale data.
 */
#include "ExemploCFe.h"

#include "fiscal/sat/CFeW.h"

#include <gtest/gtest.h>

using namespace zv::sat;
using namespace zv::base;
using exemplo::Valor;

namespace {

// A minimal sale with one item and the issuer's data, for the field cases below.
void VendaMinima(TCFe &cfe) {
    cfe.infCFe.versaoDadosEnt = Valor("0.08");
    cfe.ide.CNPJ = "16716114000172";
    cfe.ide.signAC = "AC";
    cfe.ide.cUF = 35;
    cfe.ide.numeroCaixa = 1;
    cfe.Emit.CNPJ = "11222333000181";
    cfe.Emit.IE = "111111111111";
    auto &d = cfe.Det.New();
    d.nItem = 1;
    d.Prod.cProd = "1";
    d.Prod.xProd = "Item";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = Currency(1);
    d.Prod.vUnCom = 1;
    d.Imposto.ICMS.CSOSN = csosn102; // a group of the issuer's regime (Simples Nacional by default)
    d.Imposto.PIS.CST = pis49;
    d.Imposto.COFINS.CST = cof49;
}

// What one generation gave. The tests expect ok to be false when there are alerts, while xml still
// holds the whole text, so both can be checked after a single run.
struct Resultado {
    bool ok;
    std::string xml;
    std::vector<std::string> alertas;
};

// Uses the writer directly instead of TCFe::GerarXML, to read the text and alerts from its
// Gerador. Generating can change the document passed in: a fuel item gets its indRegra this way. A
// new writer on each call keeps the alerts of one run out of the next.
Resultado Gerar(TCFe &cfe, bool apenasAplicacao) {
    TCFeW w(cfe);
    const bool ok = w.GerarXml(apenasAplicacao);
    return {ok, w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

bool Contem(const std::string &texto, const std::string &trecho) {
    return texto.find(trecho) != std::string::npos;
}

// Joins the alerts one per line, for the message of a failed expectation.
std::string Alertas(const Resultado &r) {
    std::string s;
    for (const auto &a : r.alertas)
        s += a + "\n";
    return s;
}

} // namespace

TEST(CFeEscritor, DadosDaVendaIguaisAoArquivoDeReferencia) {
    TCFe cfe;
    exemplo::PreencherCFe(cfe);
    cfe.IdentarXML = true;
    EXPECT_EQ(cfe.GerarXML(true), exemplo::Dados("cfe-dados-venda.xml"));
    // The generated text also stays in the document as its stored text, byte for byte.
    EXPECT_EQ(cfe.XMLOriginal(), exemplo::Dados("cfe-dados-venda.xml"));
}

TEST(CFeEscritor, CFeCompletoIgualAoArquivoDeReferencia) {
    TCFe cfe;
    exemplo::PreencherCFe(cfe);
    EXPECT_EQ(cfe.GerarXML(false), exemplo::Dados("cfe-completo.xml"));
    // Without a stored text, the document's text is the complete form.
    TCFe outro;
    exemplo::PreencherCFe(outro);
    EXPECT_EQ(outro.AsXMLString(), exemplo::Dados("cfe-completo.xml"));
}

TEST(CFeEscritor, SoOAlertaDaAliquotaDoISSQNNoExemplo) {
    // vAliq has room for exactly five digits: "5.00" is short and says so, yet is written as it is.
    TCFe cfe;
    exemplo::PreencherCFe(cfe);
    const auto r = Gerar(cfe, true);
    ASSERT_EQ(r.alertas.size(), 1u) << Alertas(r);
    EXPECT_EQ(r.alertas[0], "TAG:<CFe><det nItem=\"2\"><imposto><ISSQN> ID:U04/vAliq(Alíquota do ISSQN) - "
                            "Tamanho menor que o mínimo permitido [5].");
    // One short field is enough for a false result, although the element was written.
    EXPECT_FALSE(r.ok);
    // The document keeps them for the log.
    cfe.GerarXML(true);
    EXPECT_EQ(cfe.AlertasGeracao(), r.alertas);
}

TEST(CFeEscritor, GruposVaziosDePagamentoEConsumidor) {
    TCFe cfe;
    VendaMinima(cfe);
    for (bool apenas : {true, false}) {
        SCOPED_TRACE(apenas);
        const auto r = Gerar(cfe, apenas);
        // The consumer group is written even when there is no consumer, whereas entrega and
        // infAdic disappear when they are empty.
        EXPECT_TRUE(Contem(r.xml, "<dest></dest>"));
        // The change is written in the complete form even at zero; the sale data leaves the
        // payment group empty.
        EXPECT_TRUE(Contem(r.xml, apenas ? "<pgto></pgto>" : "<pgto><vTroco>0.00</vTroco></pgto>"));
        EXPECT_FALSE(Contem(r.xml, "<entrega>"));
        EXPECT_FALSE(Contem(r.xml, "<infAdic>"));
    }
    const auto r = Gerar(cfe, true);
    EXPECT_TRUE(r.ok) << Alertas(r);
    // vCFeLei12741 is written even when it is zero, and here it is the whole total group of the
    // sale data.
    EXPECT_TRUE(Contem(r.xml, "<total><vCFeLei12741>0.00</vCFeLei12741></total>"));
    // In the sale data infCFe opens with versaoDadosEnt as its sole attribute.
    EXPECT_TRUE(Contem(r.xml, "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide>"));
}

TEST(CFeEscritor, GrupoICMSPorRegimeESituacao) {
    struct Caso {
        TpcnRegTrib regime;
        TpcnCSTIcms cst;
        TpcnCSOSNIcms csosn;
        const char *dadosVenda;
        const char *completo;
    };
    // The regime picks the field that counts: CST under RTRegimeNormal, CSOSN under
    // RTSimplesNacional. Situations share groups: 00, 20 and 90 go to ICMS00; 40, 41, 50 and 60 to
    // ICMS40; 102, 300, 400 and 500 to ICMSSN102; 900 has ICMSSN900. CST 10 and CSOSN 101 have no
    // group here and leave ICMS empty. The groups with a rate add vICMS in the complete form.
    const Caso casos[] = {
        {RTRegimeNormal, cst00, csosnVazio,
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>",
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMS00></ICMS>"},
        {RTRegimeNormal, cst20, csosnVazio, "<ICMS00><Orig>0</Orig><CST>20</CST>", "<CST>20</CST>"},
        {RTRegimeNormal, cst90, csosnVazio, "<ICMS00><Orig>0</Orig><CST>90</CST>", "<vICMS>1.80</vICMS>"},
        {RTRegimeNormal, cst40, csosnVazio, "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>",
         "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"},
        {RTRegimeNormal, cst41, csosnVazio, "<ICMS40><Orig>0</Orig><CST>41</CST></ICMS40>", "<CST>41</CST>"},
        {RTRegimeNormal, cst50, csosnVazio, "<ICMS40><Orig>0</Orig><CST>50</CST></ICMS40>", "<CST>50</CST>"},
        {RTRegimeNormal, cst60, csosnVazio, "<ICMS40><Orig>0</Orig><CST>60</CST></ICMS40>", "<CST>60</CST>"},
        {RTRegimeNormal, cst10, csosnVazio, "<ICMS></ICMS>", "<ICMS></ICMS>"},
        {RTSimplesNacional, cst00, csosn102,
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>",
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {RTSimplesNacional, cst00, csosn300, "<ICMSSN102><Orig>0</Orig><CSOSN>300</CSOSN></ICMSSN102>", ""},
        {RTSimplesNacional, cst00, csosn400, "<ICMSSN102><Orig>0</Orig><CSOSN>400</CSOSN></ICMSSN102>", ""},
        {RTSimplesNacional, cst00, csosn500, "<ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102>", ""},
        {RTSimplesNacional, cst00, csosn900,
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>18.00</pICMS></ICMSSN900></ICMS>",
         "<ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMSSN900>"},
        {RTSimplesNacional, cst00, csosn101, "<ICMS></ICMS>", "<ICMS></ICMS>"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.dadosVenda));
        TCFe cfe;
        VendaMinima(cfe);
        cfe.Emit.cRegTrib = c.regime;
        auto &icms = cfe.Det[0].Imposto.ICMS;
        icms.CST = c.cst;
        icms.CSOSN = c.csosn;
        // Rate and amount are set for every row, even where the group has no place for them, so
        // the exact texts of ICMS40 and ICMSSN102 prove that they are left out there. Both get two
        // decimals: 18 becomes 18.00 and 1.8 becomes 1.80.
        icms.pICMS = Valor("18");
        icms.vICMS = Valor("1.8");
        EXPECT_TRUE(Contem(Gerar(cfe, true).xml, c.dadosVenda));
        EXPECT_TRUE(Contem(Gerar(cfe, false).xml, c.completo));
    }
}

TEST(CFeEscritor, ItemDeServicoComValoresZeradosNaoTemICMSNemISSQN) {
    TCFe cfe;
    VendaMinima(cfe);
    // A filled cNatOp makes this a service item, so the ICMS group goes away although VendaMinima
    // set a valid CSOSN. The ISSQN group is left out too, as its amounts are zero, and imposto
    // therefore begins with PIS.
    cfe.Det[0].Imposto.ISSQN.cNatOp = 1;
    for (bool apenas : {true, false}) {
        const auto r = Gerar(cfe, apenas);
        EXPECT_TRUE(Contem(r.xml, "<imposto><PIS><PISSN>"));
        EXPECT_FALSE(Contem(r.xml, "<ICMS>"));
        EXPECT_FALSE(Contem(r.xml, "<ISSQN>"));
    }
}

TEST(CFeEscritor, GruposDePISECOFINSPorSituacao) {
    struct Caso {
        TpcnCstPis pis;
        TpcnCstCofins cofins;
        bool porQuantidade;
        const char *pisVenda;
        const char *cofinsCompleto;
    };
    // The situation picks the group: 02 gives Aliq, 03 Qtde, 04 and 06 NT, 49 SN, 50 and 99 Outr.
    // Outr accepts either form: 99 is filled with base and rate, 50 with quantity and rate in
    // reais. The PIS text is checked in the sale data, without its amount, and the COFINS text in
    // the complete form, where vCOFINS follows the rate.
    const Caso casos[] = {
        {pis02, cof02, false,
         "<PIS><PISAliq><CST>02</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>",
         "<COFINS><COFINSAliq><CST>02</CST><vBC>10.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.76</vCOFINS>"
         "</COFINSAliq></COFINS>"},
        {pis03, cof03, true,
         "<PIS><PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISQtde></PIS>",
         "<COFINSQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
         "<vCOFINS>0.76</vCOFINS></COFINSQtde>"},
        {pis04, cof06, false, "<PIS><PISNT><CST>04</CST></PISNT></PIS>",
         "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>"},
        {pis49, cof49, false, "<PIS><PISSN><CST>49</CST></PISSN></PIS>",
         "<COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>"},
        {pis99, cof99, false,
         "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISOutr></PIS>",
         "<COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.76</vCOFINS>"
         "</COFINSOutr>"},
        {pis50, cof50, true,
         "<PISOutr><CST>50</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr>",
         "<COFINSOutr><CST>50</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.pisVenda));
        TCFe cfe;
        VendaMinima(cfe);
        auto &imp = cfe.Det[0].Imposto;
        imp.PIS.CST = c.pis;
        imp.COFINS.CST = c.cofins;
        if (c.porQuantidade) {
            imp.PIS.qBCProd = imp.COFINS.qBCProd = Currency(2);
            imp.PIS.vAliqProd = imp.COFINS.vAliqProd = Valor("0.5");
        } else {
            imp.PIS.vBC = imp.COFINS.vBC = Currency(10);
            // Rates and quantities are written with four decimals, so 0.076 becomes 0.0760 and a
            // quantity of 2 becomes 2.0000, while the base has two: 10.00.
            imp.PIS.pPIS = Valor("0.0165");
            imp.COFINS.pCOFINS = Valor("0.076");
        }
        // The writer copies these amounts and does not work them out. Base 10 at 0.076 does give
        // 0.76, but the row for 03 has 2 times 0.5, or 1.00, and still expects 0.76 in vCOFINS.
        imp.PIS.vPIS = Valor("0.17");
        imp.COFINS.vCOFINS = Valor("0.76");
        EXPECT_TRUE(Contem(Gerar(cfe, true).xml, c.pisVenda));
        EXPECT_TRUE(Contem(Gerar(cfe, false).xml, c.cofinsCompleto));
    }
    // Base and rate together with quantity and rate in reais: an alert, and the quantity form wins.
    TCFe cfe;
    VendaMinima(cfe);
    auto &pis = cfe.Det[0].Imposto.PIS;
    pis.CST = pis99;
    pis.vBC = Currency(10);
    // One field from each side is enough to raise the alert: vBC and qBCProd are set, pPIS and
    // vAliqProd are not.
    pis.qBCProd = Currency(2);
    const auto r = Gerar(cfe, true);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.alertas.size(), 1u);
    EXPECT_TRUE(Contem(r.alertas[0], "ID:Q06/PISOutr"));
    EXPECT_TRUE(Contem(r.alertas[0], "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                                     "<qBCProd> e <vAliqProd>"));
    EXPECT_TRUE(Contem(r.xml, "<PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd>"));
}

TEST(CFeEscritor, SubstituicaoTributariaSoComValores) {
    TCFe cfe;
    VendaMinima(cfe);
    auto &imp = cfe.Det[0].Imposto;
    // While its fields are zero the PISST group is not written, not even in the complete form.
    EXPECT_FALSE(Contem(Gerar(cfe, false).xml, "<PISST>"));
    // PISST is filled by base and rate and COFINSST by quantity, so both shapes are covered. vPIS
    // is set as well, to show that the sale data leaves it out.
    imp.PISST.vBc = Currency(10);
    imp.PISST.pPis = Valor("0.0165");
    imp.PISST.vPIS = Valor("0.17");
    imp.COFINSST.qBCProd = Currency(3);
    imp.COFINSST.vAliqProd = Valor("0.1");
    EXPECT_TRUE(Contem(Gerar(cfe, true).xml, "<PISST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISST>"));
    EXPECT_TRUE(Contem(Gerar(cfe, false).xml,
                       "</PIS><PISST><vBC>10.00</vBC><pPIS>0.0165</pPIS><vPIS>0.17</vPIS></PISST><COFINS>"));
    EXPECT_TRUE(Contem(Gerar(cfe, true).xml,
                       "<COFINSST><qBCProd>3.0000</qBCProd><vAliqProd>0.1000</vAliqProd></COFINSST>"));
    // The complete CF-e: the PIS ST value is always written, the COFINS ST one only when it is set.
    imp.PISST.vPIS = Currency();
    EXPECT_TRUE(Contem(Gerar(cfe, false).xml, "<vPIS>0.00</vPIS></PISST>"));
    EXPECT_TRUE(Contem(Gerar(cfe, false).xml, "<vAliqProd>0.1000</vAliqProd></COFINSST>"));
    imp.COFINSST.vCOFINS = Valor("0.3");
    EXPECT_TRUE(
        Contem(Gerar(cfe, false).xml, "<vAliqProd>0.1000</vAliqProd><vCOFINS>0.30</vCOFINS></COFINSST>"));
}

TEST(CFeEscritor, LimitesDeItensEPagamentosGeramAlertas) {
    {
        TCFe cfe;
        VendaMinima(cfe);
        // VendaMinima already added item 1, so numbers 2 to 501 bring the total to 501, one past
        // the limit of 500.
        for (int i = 2; i <= 501; ++i) {
            auto &d = cfe.Det.New();
            d.nItem = i;
            d.Prod.cProd = "1";
            d.Prod.xProd = "Item";
            d.Prod.CFOP = "5102";
            d.Prod.uCom = "UN";
            d.Imposto.ICMS.CSOSN = csosn102;
            d.Imposto.PIS.CST = pis49;
            d.Imposto.COFINS.CST = cof49;
        }
        const auto r = Gerar(cfe, true);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(Contem(r.xml, "<det nItem=\"501\">"));
        // The excess gives one alert for the whole list, not one per item, and it does not cut the
        // list: item 501 is in the text.
        ASSERT_EQ(r.alertas.size(), 1u);
        EXPECT_EQ(r.alertas[0], "TAG:<CFe> ID:H02/nItem(Número do item) - Número de ocorrências maior que o "
                                "máximo permitido - Máximo 500.");
    }
    {
        TCFe cfe;
        VendaMinima(cfe);
        // Eleven payments, one past the limit of ten. As with the items, they are written in full
        // and raise a single alert.
        for (int i = 0; i < 11; ++i)
            cfe.Pagto.New().vMP = Currency(1);
        const auto r = Gerar(cfe, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(exemplo::Contagem(r.xml, "<MP>"), 11u);
        ASSERT_EQ(r.alertas.size(), 1u);
        EXPECT_TRUE(Contem(r.alertas[0], "ID:WA02/MP"));
        EXPECT_TRUE(Contem(r.alertas[0], "Máximo 10"));
    }
    {
        TCFe cfe;
        VendaMinima(cfe);
        // Notes inside infAdic are written in the complete form and in layouts up to 0.07. With
        // layout 0.08, or in the sale data, none would come out and there would be nothing to
        // count.
        cfe.infCFe.versaoDadosEnt = Valor("0.07");
        for (int i = 0; i < 11; ++i) {
            auto &n = cfe.InfAdic.obsFisco.New();
            // The first note has no name, the second has one that is too long, and the other nine
            // are valid.
            n.xCampo = i == 0 ? "" : i == 1 ? "um nome de campo muito longo" : "c";
            n.xTexto = "t";
        }
        const auto r = Gerar(cfe, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(exemplo::Contagem(r.xml, "<obsFisco "), 11u);
        // One alert for the eleven notes, one for the missing name and one for the long name. The
        // alert about the count comes first, ahead of those about single notes.
        ASSERT_EQ(r.alertas.size(), 3u) << Alertas(r);
        EXPECT_TRUE(Contem(r.alertas[0], "ID:Z03/obsFisco"));
        EXPECT_TRUE(Contem(r.alertas[1], "ID:Z04/xCampo") && Contem(r.alertas[1], "Nenhum valor informado"));
        EXPECT_TRUE(Contem(r.alertas[2], "Tamanho maior que o máximo permitido"));
    }
}

TEST(CFeEscritor, VersoesAnterioresDoLeiaute) {
    struct Caso {
        const char *versao;
        bool cest;
        bool notasEmInfAdic;
        bool notasDoDocumento;
    };
    // 0.075 lies between two layouts to pin down both limits. CEST and the document's own notes
    // begin at 0.08 and the notes inside infAdic end at 0.07, so at 0.075 neither list is written.
    const Caso casos[] = {
        {"0.08", true, false, true},
        {"0.075", false, false, false},
        {"0.07", false, true, false},
        {"0.06", false, true, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.versao);
        TCFe cfe;
        VendaMinima(cfe);
        cfe.infCFe.versaoDadosEnt = Valor(c.versao);
        cfe.Det[0].Prod.CEST = "1700100";
        // Both lists are filled, under different names, so the text shows which of them was used.
        auto &n1 = cfe.InfAdic.obsFisco.New();
        n1.xCampo = "campoAdic";
        n1.xTexto = "a";
        auto &n2 = cfe.obsFisco.New();
        n2.xCampo = "campoDoc";
        n2.xTexto = "b";
        const auto completo = Gerar(cfe, false).xml;
        EXPECT_EQ(Contem(completo, "<CEST>1700100</CEST>"), c.cest);
        EXPECT_EQ(Contem(completo,
                         "<infAdic><obsFisco xCampo=\"campoAdic\"><xTexto>a</xTexto></obsFisco></infAdic>"),
                  c.notasEmInfAdic);
        // The document's notes come after infAdic, as its siblings, and are the last thing before
        // infCFe closes.
        EXPECT_EQ(Contem(completo,
                         "</infAdic><obsFisco xCampo=\"campoDoc\"><xTexto>b</xTexto></obsFisco></infCFe>"),
                  c.notasDoDocumento);
        // The sale data never carries the fiscal notes.
        const auto venda = Gerar(cfe, true).xml;
        EXPECT_FALSE(Contem(venda, "<obsFisco"));
        // With notes in the document the infAdic group is opened even in the sale data, though
        // nothing goes into it. A sale without notes or additional text has no such group.
        EXPECT_TRUE(Contem(venda, "<infAdic></infAdic>"));
    }
}

TEST(CFeEscritor, InscricaoEstadualENumeroDoEndereco) {
    struct Caso {
        const char *ie;
        const char *elemento;
        size_t alertas;
    };
    // Punctuation is removed from the registration, and both an empty value and "ISENTO" give an
    // empty element without an alert. Fifteen digits are too many: they are written uncut, with
    // one alert.
    const Caso casos[] = {
        {"12.345.678", "<IE>12345678</IE>", 0},
        {"", "<IE></IE>", 0},
        {"ISENTO", "<IE></IE>", 0},
        {"123456789012345", "<IE>123456789012345</IE>", 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ie);
        TCFe cfe;
        VendaMinima(cfe);
        cfe.Emit.IE = c.ie;
        const auto r = Gerar(cfe, true);
        EXPECT_TRUE(Contem(r.xml, c.elemento));
        EXPECT_EQ(r.alertas.size(), c.alertas) << Alertas(r);
    }
    TCFe cfe;
    VendaMinima(cfe);
    cfe.Entrega.xLgr = "Rua B";
    cfe.Entrega.nro = "5";
    cfe.Entrega.xBairro = "Centro";
    cfe.Entrega.xMun = "Campinas";
    cfe.Entrega.UF = "SP";
    // By default the house number is padded with zeros to three digits, so "5" becomes "005".
    EXPECT_TRUE(Contem(Gerar(cfe, true).xml, "<nro>005</nro>"));
    cfe.AjustarTagNro = false;
    cfe.Entrega.UF = "XX";
    TCFeW w(cfe);
    // A writer built by hand has its own Opcoes, so the padding is turned off here as well as in
    // the document.
    w.Opcoes.AjustarTagNro = false;
    EXPECT_FALSE(w.GerarXml(true));
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<nro>5</nro>"));
    // The false result above comes from the state "XX", which is not a valid one; the unpadded
    // number is not what the first alert is about.
    EXPECT_TRUE(Contem(w.Gerador.ListaDeAlertas.at(0), "ID:G07/UF"));
}

TEST(CFeEscritor, TextosDeForaSaoEscapados) {
    TCFe cfe;
    VendaMinima(cfe);
    // Written raw, this name would close its own element and add a discount to the item. Escaping
    // keeps the markup as text, and the accent is dropped on the way: "Feijão" becomes "Feijao".
    cfe.Det[0].Prod.xProd = "Feijão </xProd><vDesc>99</vDesc>";
    // The first value goes into the xCampoDet attribute, so its quotes must be escaped too: a raw
    // one would end the attribute early. The second is element text.
    cfe.Det[0].Prod.obsFiscoDet.New() = {"a\"><x y=\"", "t & <b>"};
    cfe.InfAdic.infCpl = "Obs: 5 > 3 & 2 < 4";
    const auto xml = Gerar(cfe, true).xml;
    EXPECT_TRUE(Contem(xml, "<xProd>Feijao &lt;/xProd&gt;&lt;vDesc&gt;99&lt;/vDesc&gt;</xProd>"));
    EXPECT_TRUE(
        Contem(xml, "<obsFiscoDet xCampoDet=\"a&quot;&gt;&lt;x y=&quot;\"><xTextoDet>t &amp; &lt;b&gt;"));
    EXPECT_TRUE(Contem(xml, "<infCpl>Obs: 5 &gt; 3 &amp; 2 &lt; 4</infCpl>"));
    // The sale has no discount, so a vDesc tag here could come only from the product name.
    EXPECT_FALSE(Contem(xml, "<vDesc>"));
}

TEST(CFeEscritor, CombustivelTruncaETemTresDecimais) {
    TCFe cfe;
    VendaMinima(cfe);
    cfe.Det[0].Prod.EhCombustivel = true;
    // A price with three decimals, which a fuel item must keep: 5.899, not 5.90.
    cfe.Det[0].Prod.vUnCom = 5.899;
    const auto xml = Gerar(cfe, true).xml;
    EXPECT_TRUE(Contem(xml, "<vUnCom>5.899</vUnCom><indRegra>T</indRegra>"));
    // The writer stores the rule in the document itself; the test never assigned it.
    EXPECT_EQ(cfe.Det[0].Prod.indRegra, irTruncamento);
}

TEST(CFeEscritor, AssinaturaSoQuandoCompleta) {
    TCFe cfe;
    VendaMinima(cfe);
    cfe.infCFe.ID = "CFe35240311222333000181599000040190000010123457";
    cfe.signature.DigestValue = "ZGln";
    cfe.signature.SignatureValue = "c2ln";
    // The digest and the signature value are not enough: the whole block is left out until the
    // certificate is there as well.
    EXPECT_FALSE(Contem(Gerar(cfe, false).xml, "<Signature"));
    cfe.signature.X509Certificate = "Y2VydA==";
    const auto xml = Gerar(cfe, false).xml;
    EXPECT_TRUE(Contem(xml, "</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"));
    // signature.URI was not filled; the reference carries the document's ID without its "CFe"
    // prefix, the same form the file name below uses.
    EXPECT_TRUE(Contem(xml, "<Reference URI=\"35240311222333000181599000040190000010123457\">"));
    EXPECT_TRUE(Contem(xml, "<DigestValue>ZGln</DigestValue>"));
    EXPECT_TRUE(
        Contem(xml, "<X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></CFe>"));
    TCFeW w(cfe);
    EXPECT_EQ(w.ObterNomeArquivo(), "35240311222333000181599000040190000010123457-cfe.xml");
}

// A situation the issuer's regime has no group for still writes the (empty) group, never in silence: an
// alert names the item and the situation, in both the sale data and the complete CF-e.
TEST(CFeEscritor, SituacaoForaDoRegimeGeraAlertaComItemESituacao) {
    struct Caso {
        TpcnRegTrib regime;
        TpcnCSTIcms cst;
        TpcnCSOSNIcms csosn;
        const char *alerta; // empty: a group is written and no alert about ICMS
    };
    // The alert names the field the regime reads: under RTRegimeNormal the row with CST 70
    // complains about the CST although CSOSN 102 is also set. A CSOSN left empty is reported as
    // "não informado".
    const Caso casos[] = {
        {RTRegimeNormal, cst10, csosnVazio, "Item 2 (produto 789): CST 10 não corresponde"},
        {RTRegimeNormal, cst70, csosn102, "Item 2 (produto 789): CST 70 não corresponde"},
        {RTSimplesNacional, cst00, csosn101, "Item 2 (produto 789): CSOSN 101 não corresponde"},
        {RTSimplesNacional, cst00, csosnVazio, "Item 2 (produto 789): CSOSN não informado não corresponde"},
        {RTRegimeNormal, cst60, csosnVazio, ""},
        {RTSimplesNacional, cst00, csosn500, ""},
    };
    for (const auto &c : casos) {
        for (bool apenas : {true, false}) {
            SCOPED_TRACE(std::string(c.alerta) + (apenas ? " dados da venda" : " completo"));
            TCFe cfe;
            VendaMinima(cfe);
            cfe.Emit.cRegTrib = c.regime;
            // Item 1 must suit the regime of the row, so that item 2 alone can raise the alert and
            // the expected count of one holds.
            cfe.Det[0].Imposto.ICMS.CSOSN = c.regime == RTSimplesNacional ? csosn102 : csosnVazio;
            auto &d = cfe.Det.New();
            d.nItem = 2;
            d.Prod.cProd = "789";
            d.Prod.xProd = "Outro";
            d.Prod.CFOP = "5102";
            d.Prod.uCom = "UN";
            d.Prod.qCom = Currency(1);
            d.Prod.vUnCom = 1;
            d.Imposto.PIS.CST = pis49;
            d.Imposto.COFINS.CST = cof49;
            d.Imposto.ICMS.CST = c.cst;
            d.Imposto.ICMS.CSOSN = c.csosn;
            const auto r = Gerar(cfe, apenas);
            std::vector<std::string> doIcms;
            // Alerts about other fields are set aside, so they cannot disturb the count.
            for (const auto &a : r.alertas)
                if (Contem(a, "ICMS"))
                    doIcms.push_back(a);
            if (*c.alerta == '\0') {
                EXPECT_TRUE(doIcms.empty()) << Alertas(r);
            } else {
                ASSERT_EQ(doIcms.size(), 1u) << Alertas(r);
                EXPECT_TRUE(Contem(doIcms[0], c.alerta)) << doIcms[0];
                EXPECT_TRUE(Contem(doIcms[0], "regime tributário do emitente")) << doIcms[0];
                EXPECT_FALSE(r.ok);
            }
        }
    }
}
