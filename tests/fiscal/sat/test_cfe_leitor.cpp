/*
 * Reads sale documents in several layouts and checks the fields, the stored text and the errors.
 * LoadFromFile and SetXMLString both fill the model and keep the text received, and that text is
 * what saving writes back; a changed field reaches the output only through GerarXML. A CF-e from
 * the equipment replaces the document's contents, while sale data is added to them. The last case
 * also covers the cancellation.
 */
#include "ExemploCFe.h"

#include "fiscal/sat/CFeCanc.h"
#include "fiscal/sat/CFeR.h"
#include "fiscal/sat/CFeW.h"

#include "TempDir.h"
#include "fiscal/base/texto.h"

#include <gtest/gtest.h>

using namespace zv::sat;
using namespace zv::base;
using exemplo::Valor;
using zv::test::TempDir;

TEST(CFeLeitor, CFeDoEquipamentoCarregaComChaveDe44Digitos) {
    const std::string caminho = std::string(ZV_TEST_DATA) + "/cfe-sat-assinado.xml";
    TCFe cfe;
    cfe.Det.New(); // left over from the sale: an equipment CF-e replaces the document
    cfe.Emit.xNome = "da venda";
    ASSERT_TRUE(cfe.LoadFromFile(caminho));
    EXPECT_EQ(cfe.NomeArquivo, caminho);

    // The key without its prefix is made of fields checked below: 35 (cUF), 2403 (year and month),
    // 61099008000141 (issuer's CNPJ), 59 (modelo), 900002631 (nserieSAT), 000010 (nCFe), 050029
    // (cNF) and 7 (cDV), 44 digits in total. As numbers, nCFe and cNF lose their leading zeros.
    EXPECT_EQ(cfe.infCFe.ID, "35240361099008000141599000026310000100500297");
    EXPECT_EQ(cfe.infCFe.versao, Valor("0.08"));
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Valor("0.08"));
    EXPECT_EQ(cfe.infCFe.versaoSB, 10100);

    const Tide &ide = cfe.ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 50029);
    EXPECT_EQ(ide.modelo, 59);
    EXPECT_EQ(ide.nserieSAT, 900002631);
    EXPECT_EQ(ide.nCFe, 10);
    EXPECT_DOUBLE_EQ(ide.dEmi(), 45371);                                 // 2024-03-20
    EXPECT_NEAR(ide.hEmi(), (18 * 3600 + 32 * 60 + 45) / 86400.0, 1e-9); // 18:32:45
    EXPECT_EQ(ide.cDV, 7);
    EXPECT_EQ(ide.tpAmb, taProducao);
    EXPECT_EQ(ide.CNPJ, "16716114000172");
    EXPECT_EQ(ide.numeroCaixa, 1);
    EXPECT_EQ(ide.assinaturaQRCODE.size(), 344u);

    EXPECT_EQ(cfe.Emit.CNPJ, "61099008000141");
    EXPECT_EQ(cfe.Emit.xNome, "DIMAS DE MELO PIMENTA SISTEMAS DE PONTO E ACESSO LTDA");
    EXPECT_EQ(cfe.Emit.EnderEmit.xCpl, "908");
    // The postal code is kept as a number, so its leading zero is lost.
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 5311000);
    EXPECT_EQ(cfe.Emit.IM, "123123");
    EXPECT_EQ(cfe.Emit.cRegTrib, RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, RTISSMicroempresaMunicipal);
    EXPECT_EQ(cfe.Emit.indRatISSQN, irNao);
    EXPECT_EQ(cfe.Dest.CNPJCPF, "52998224725");
    EXPECT_EQ(cfe.Dest.xNome, "Maria & Filhos");

    // Three items, not four: the one added before loading is gone.
    ASSERT_EQ(cfe.Det.Count(), 3);
    const auto &d1 = cfe.Det[0];
    EXPECT_EQ(d1.nItem, 1);
    EXPECT_EQ(d1.Prod.cProd, "0020");
    EXPECT_EQ(d1.Prod.CEST, "1700100");
    EXPECT_EQ(d1.Prod.CFOP, "5001");
    EXPECT_EQ(d1.Prod.qCom, Currency(1));
    EXPECT_DOUBLE_EQ(d1.Prod.vUnCom, 3.51);
    EXPECT_EQ(d1.Prod.vDesc, Valor("0.01"));
    EXPECT_EQ(d1.Prod.vRatDesc, Valor("0.10"));
    // The note just below names an ANP product code, yet the item is not taken for fuel, so such a
    // note alone does not set the flag.
    EXPECT_FALSE(d1.Prod.EhCombustivel);
    ASSERT_EQ(d1.Prod.obsFiscoDet.Count(), 1);
    EXPECT_EQ(d1.Prod.obsFiscoDet[0].xCampoDet, "Cod. Produto ANP");
    EXPECT_EQ(d1.Prod.obsFiscoDet[0].xTextoDet, "210203001");
    // The angle brackets come out decoded, while the numeric character references stay as plain
    // text.
    EXPECT_EQ(d1.infAdProd, "Informa&#231;&#245;es <adicionais>");
    EXPECT_EQ(d1.Imposto.vItem12741, Valor("0.30"));
    EXPECT_EQ(d1.Imposto.ICMS.orig, oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(d1.Imposto.ICMS.CST, cst00);
    EXPECT_EQ(d1.Imposto.ICMS.pICMS, Currency(10));
    EXPECT_EQ(d1.Imposto.ICMS.vICMS, Valor("0.34"));
    EXPECT_EQ(d1.Imposto.PIS.CST, pis01);
    EXPECT_EQ(d1.Imposto.PIS.pPIS, Valor("0.0278"));
    // PISST is read by base and rate and COFINSST by quantity, so both shapes are covered.
    EXPECT_EQ(d1.Imposto.PISST.vBc, Valor("1.50"));
    EXPECT_EQ(d1.Imposto.PISST.pPis, Valor("0.03"));
    EXPECT_EQ(d1.Imposto.PISST.vPIS, Valor("0.05"));
    EXPECT_EQ(d1.Imposto.COFINS.vCOFINS, Valor("0.46"));
    EXPECT_EQ(d1.Imposto.COFINSST.qBCProd, Currency(2));
    EXPECT_EQ(d1.Imposto.COFINSST.vCOFINS, Valor("0.20"));

    const auto &d2 = cfe.Det[1];
    EXPECT_TRUE(d2.Prod.EhCombustivel);
    EXPECT_EQ(d2.Prod.indRegra, irTruncamento);
    EXPECT_DOUBLE_EQ(d2.Prod.vUnCom, 5.899);
    EXPECT_EQ(d2.Imposto.ICMS.CSOSN, csosn900);
    EXPECT_EQ(d2.Imposto.PIS.CST, pis04);

    const auto &d3 = cfe.Det[2];
    EXPECT_EQ(d3.Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(d3.Imposto.ISSQN.vAliq, Currency(5));
    EXPECT_EQ(d3.Imposto.ISSQN.cMunFG, 3550308);
    EXPECT_EQ(d3.Imposto.ISSQN.cServTribMun, "12345678901234567890");
    EXPECT_EQ(d3.Imposto.ISSQN.indIncFisc, iiNao);

    EXPECT_EQ(cfe.Total.vCFe, Valor("95.34"));
    EXPECT_EQ(cfe.Total.ICMSTot.vCOFINSST, Valor("0.20"));
    // Four different amounts, so that two fields read into each other's place would show.
    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Valor("0.11"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Valor("0.33"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINS, Valor("0.22"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINSST, Valor("0.44"));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Valor("0.10"));
    EXPECT_EQ(cfe.Total.vCFeLei12741, Valor("0.30"));

    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[1].cMP, mpCartaodeDebito);
    EXPECT_EQ(cfe.Pagto[1].cAdmC, 5);
    EXPECT_EQ(cfe.Pagto.vTroco, Valor("4.66"));
    EXPECT_EQ(cfe.InfAdic.infCpl, "Trib aprox R$ 0,30 Fonte IBPT");
    ASSERT_EQ(cfe.obsFisco.Count(), 2);
    EXPECT_EQ(cfe.obsFisco[1].xCampo, "xCampo2");
    EXPECT_EQ(cfe.obsFisco[1].xTexto, "xTexto2");
    // At layout 0.08 the notes go to the document's own list and the one in InfAdic stays empty.
    EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);

    // The URI is kept as received, with "#CFe" in front, although infCFe.ID loses its prefix.
    EXPECT_EQ(cfe.signature.URI, "#CFe35240361099008000141599000026310000100500297");
    EXPECT_EQ(cfe.signature.DigestValue, "pePcOYfIU+b59qGayJiJj492D9fTVhqbHEqFLDUi1Wc=");
    EXPECT_TRUE(cfe.signature.X509Certificate.starts_with("MIIG8jCC"));
}

TEST(CFeLeitor, SalvarGravaOsBytesRecebidos) {
    for (const char *nome : {"cfe-sat-assinado.xml", "cfe-sat-aspas-simples.xml"}) {
        SCOPED_TRACE(nome);
        const std::string original = exemplo::Dados(nome);
        TempDir dir;
        const std::string destino = dir.path() + "/saida.xml";
        {
            TCFe cfe;
            cfe.LoadFromFile(std::string(ZV_TEST_DATA) + "/" + nome);
            cfe.Emit.xNome = "alterado depois de ler"; // reaches the file only through GerarXML
            EXPECT_EQ(cfe.AsXMLString(), original);
            ASSERT_TRUE(cfe.SaveToFile(destino));
            // Saving also moves NomeArquivo from the file read to the file written.
            EXPECT_EQ(cfe.NomeArquivo, destino);
        }
        EXPECT_EQ(exemplo::LerArquivo(destino), original);
        // And the same through the text the equipment hands back.
        TCFe cfe;
        cfe.SetXMLString(original);
        EXPECT_EQ(cfe.XMLOriginal(), original);
        // The destination already exists from the first half, so this save must replace its
        // contents for the comparison to hold.
        cfe.SaveToFile(destino);
        EXPECT_EQ(exemplo::LerArquivo(destino), original);
    }
}

TEST(CFeLeitor, AspasSimplesLeiaute007) {
    TCFe cfe;
    cfe.LoadFromFile(std::string(ZV_TEST_DATA) + "/cfe-sat-aspas-simples.xml");
    EXPECT_EQ(cfe.infCFe.ID, "35231261099008000141599000026310000091234561"); // "cfe" in lower case too
    EXPECT_EQ(cfe.infCFe.versao, Valor("0.07"));
    EXPECT_EQ(cfe.ide.numeroCaixa, 2);
    EXPECT_EQ(cfe.Emit.EnderEmit.nro, "S/N");
    EXPECT_EQ(cfe.Emit.cRegTrib, RTSimplesNacional);
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det[0].nItem, 1);
    EXPECT_EQ(cfe.Det[1].nItem, 2);
    EXPECT_EQ(cfe.Det[0].Prod.CEST, ""); // not read before layout 0.08
    EXPECT_EQ(cfe.Det[0].Imposto.ICMS.CSOSN, csosn102);
    EXPECT_EQ(cfe.Det[1].Imposto.ICMS.CSOSN, csosn500);
    EXPECT_EQ(cfe.Det[1].Prod.qCom, Currency(1));
    EXPECT_EQ(cfe.Pagto.Count(), 1);
    // Layout 0.07: the notes inside infAdic, copied to the document's list.
    ASSERT_EQ(cfe.InfAdic.obsFisco.Count(), 1);
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xCampo, "xCampoA");
    ASSERT_EQ(cfe.obsFisco.Count(), 1);
    EXPECT_EQ(cfe.obsFisco[0].xTexto, "TextoA");
}

TEST(CFeLeitor, DadosDaVendaSeSomamAoDocumento) {
    const std::string venda = exemplo::Dados("cfe-dados-venda.xml");
    TCFe cfe;
    cfe.Emit.xNome = "Loja do till";
    cfe.SetXMLString(venda);
    EXPECT_EQ(cfe.Emit.xNome, "Loja do till"); // absent in the sale data: kept
    EXPECT_EQ(cfe.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(cfe.Dest.xNome, "Jose <Cliente>");
    // The lists started empty and the sale has two items and two payments; reading the same text
    // again below doubles them to four.
    EXPECT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    // The double blank inside the text is kept by the reader.
    EXPECT_EQ(cfe.InfAdic.infCpl, "Obrigado  pela preferencia");
    EXPECT_EQ(cfe.Det[1].Imposto.ISSQN.cNatOp, 1);
    cfe.SetXMLString(venda);
    EXPECT_EQ(cfe.Det.Count(), 4);
    EXPECT_EQ(cfe.Pagto.Count(), 4);
    // An equipment CF-e never accumulates.
    const std::string sat = exemplo::Dados("cfe-sat-assinado.xml");
    cfe.SetXMLString(sat);
    cfe.SetXMLString(sat);
    // Four items were there and the text was read twice, yet three remain: each reading of an
    // equipment CF-e starts the lists afresh.
    EXPECT_EQ(cfe.Det.Count(), 3);
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.obsFisco.Count(), 2);
}

TEST(CFeLeitor, CompletoGeradoVoltaIgual) {
    TCFe origem;
    exemplo::PreencherCFe(origem);
    // The example's ID is stored without the prefix. It is added for the generated text, and the
    // reader takes it off again.
    origem.infCFe.ID = "CFe" + origem.infCFe.ID;
    const std::string xml = origem.GerarXML(false);
    TCFe lido;
    lido.SetXMLString(xml);
    EXPECT_EQ(lido.infCFe.ID, "35240311222333000181599000040190000010123457");
    EXPECT_EQ(lido.ide.nCFe, 1);
    EXPECT_DOUBLE_EQ(lido.ide.dEmi(), origem.ide.dEmi());
    // The time passes through text and back to a fraction of a day, hence the tolerance.
    EXPECT_NEAR(lido.ide.hEmi(), origem.ide.hEmi(), 1e-9);
    // Accents dropped and the number padded by the writer do not come back, so these values differ
    // from what a user typed.
    EXPECT_EQ(lido.Emit.xNome, "Mercadinho Sao Joao & Filhos");
    EXPECT_EQ(lido.Emit.EnderEmit.nro, "007");
    EXPECT_EQ(lido.Det[0].Imposto.COFINS.pCOFINS, Valor("0.076"));
    EXPECT_EQ(lido.Det[1].Imposto.ISSQN.vISSQN, Valor("2.50"));
    EXPECT_EQ(lido.Total.ISSQNtot.vISS, Valor("2.50"));
    EXPECT_EQ(lido.Pagto[1].cAdmC, 999);
    EXPECT_EQ(lido.Pagto.vTroco, Valor("8"));
    ASSERT_EQ(lido.obsFisco.Count(), 1);
    EXPECT_EQ(lido.obsFisco[0].xTexto, "Texto do fisco");
    // A second generation gives the same text.
    lido.infCFe.ID = "CFe" + lido.infCFe.ID;
    // The prefix has to be restored first because reading removed it. The texts then match, since
    // names without accents and padded numbers pass through the writer unchanged.
    EXPECT_EQ(lido.GerarXML(false), xml);
}

TEST(CFeLeitor, NumeroDeItemInvalidoFalhaALeitura) {
    TCFe cfe;
    // A number that does not convert stops the reading with an exception instead of becoming zero.
    EXPECT_THROW(cfe.SetXMLString("<CFe><infCFe versao=\"0.08\"><det nItem=\"x1\"><prod></prod></det>"
                                  "<total></total></infCFe></CFe>"),
                 EConvertError);
    // The same holds for a date that cannot exist: 20241340 would be day 40 of month 13.
    EXPECT_THROW(cfe.SetXMLString("<CFe><infCFe><ide><nserieSAT>1</nserieSAT><dEmi>20241340</dEmi></ide>"
                                  "</infCFe></CFe>"),
                 EConvertError);
}

TEST(CFeLeitor, ArquivoComMarcaDeOrdemDeBytes) {
    TempDir dir;
    const std::string caminho = dir.path() + "/bom.xml";
    const std::string xml = exemplo::Dados("cfe-sat-assinado.xml");
    {
        // The inner block closes the stream, so the bytes are on disk before the document loads
        // them.
        std::ofstream out(caminho, std::ios::binary);
        out << "\xEF\xBB\xBF" << xml;
    }
    TCFe cfe;
    cfe.LoadFromFile(caminho);
    // The three bytes of the mark are not part of the stored text, so saving would not write them
    // back.
    EXPECT_EQ(cfe.XMLOriginal(), xml);
    EXPECT_EQ(cfe.Det.Count(), 3);
    // A missing file raises an exception; callers cannot rely on a false result for it.
    EXPECT_THROW(cfe.LoadFromFile(dir.path() + "/nao-existe.xml"), std::runtime_error);
}

namespace {

// Every start tag "<tag " of the text with the blank after the name replaced by other XML white space.
std::string EspacoAposONome(std::string xml, const std::string &tag, const std::string &espaco) {
    const std::string de = "<" + tag + " ";
    size_t n = 0;
    // The blank sits right after "<" and the name: for infCFe, with six letters, at p + 7. Once
    // replaced, that tag no longer matches the search, so continuing from p + 1 does not find it
    // twice.
    for (size_t p = xml.find(de); p != std::string::npos; p = xml.find(de, p + 1), ++n)
        xml.replace(p + 1 + tag.size(), 1, espaco);
    // Without a replacement the comparison would be between two equal texts and prove nothing.
    EXPECT_GT(n, 0u) << tag;
    return xml;
}

// Rebuilds the text from the fields that were read. The stored text would not do for comparing two
// documents, as it repeats the white space received.
template <class Documento> std::string Regerado(const std::string &xml) {
    Documento d;
    d.SetXMLString(xml);
    return d.GerarXML(false);
}

} // namespace

// A signed document whose attributes begin on the next line reads as the same document on one line.
TEST(CFeLeitor, AberturaSeguidaDeQualquerEspacoXml) {
    // A line feed, a tab, and a CRLF followed by indentation; the last also shows that more than
    // one character may separate the name from its attributes.
    for (const char *espaco : {"\n", "\t", "\r\n   "}) {
        SCOPED_TRACE(std::string("[") + espaco + "]");
        const std::string venda = exemplo::Dados("cfe-sat-assinado.xml");
        const std::string vendaComEspacos =
            EspacoAposONome(EspacoAposONome(venda, "infCFe", espaco), "obsFisco", espaco);
        TCFe cfe;
        cfe.SetXMLString(vendaComEspacos);
        EXPECT_EQ(cfe.infCFe.ID, "35240361099008000141599000026310000100500297");
        EXPECT_EQ(cfe.infCFe.versaoSB, 10100);
        EXPECT_EQ(Regerado<TCFe>(vendaComEspacos), Regerado<TCFe>(venda));

        const std::string cancelamento = exemplo::Dados("cfecanc-sat.xml");
        const std::string cancComEspacos =
            EspacoAposONome(EspacoAposONome(cancelamento, "infCFe", espaco), "obsFisco", espaco);
        TCFeCanc canc;
        canc.SetXMLString(cancComEspacos);
        EXPECT_EQ(canc.infCFe.ID, "35240361099008000141599000026310000110500301");
        EXPECT_EQ(canc.infCFe.chCanc, "CFe35240361099008000141599000026310000100500297");
        // A search for "<obsFisco" followed by a blank would find none of these notes, and the
        // count would be zero.
        EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 2);
        EXPECT_EQ(Regerado<TCFeCanc>(cancComEspacos), Regerado<TCFeCanc>(cancelamento));
    }
}
