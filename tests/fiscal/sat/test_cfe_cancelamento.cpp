/*
 * Generates, saves, reads and clears a cancellation document and compares the results with
 * reference texts. PreencherCancelamento supplies what the application knows and
 * CompletarCancelamento what the equipment adds, in that order, because the first one clears the
 * document. The document also keeps a stored text: generating or reading sets it, and SaveToFile
 * and AsXMLString use it when present. Otherwise they use the complete form, generated from the
 * fields.
 */
#include "ExemploCFeCanc.h"

#include "fiscal/sat/CFeCancR.h"
#include "fiscal/sat/CFeCancW.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace zv::sat;
using exemplo::Valor;
using zv::test::TempDir;

TEST(CFeCancelamento, DadosDoCancelamentoPorVersaoDoLeiaute) {
    struct Caso {
        double versao;
        const char *referencia;
        bool levaConsumidor;
    };
    // Layouts 0.07 and 0.08 give the same text, so they share a reference; at 0.06 the consumer is
    // written too.
    const Caso casos[] = {
        {0.08, "cancelamento-dados-0.08.xml", false},
        {0.07, "cancelamento-dados-0.08.xml", false},
        {0.06, "cancelamento-dados-0.06.xml", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.versao);
        TCFeCanc canc;
        exemplo::PreencherCancelamento(canc, c.versao);
        const std::string xml = canc.GerarXML(true);
        EXPECT_EQ(xml, exemplo::Dados(c.referencia));
        EXPECT_EQ(canc.XMLOriginal(), xml);
        EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"));
        EXPECT_EQ(xml.find("<dest><CPF>52998224725</CPF></dest>") != std::string::npos, c.levaConsumidor);
    }
}

TEST(CFeCancelamento, CompletoComONomeDeArquivoDoCancelamento) {
    // The name is the ID without its "CFe" prefix, followed by "-can-cfe.xml"; the reference file
    // bears the same name.
    const std::string nome = "35240311222333000181599000040190000020123459-can-cfe.xml";
    TCFeCanc canc;
    exemplo::PreencherCancelamento(canc, 0.08);
    exemplo::CompletarCancelamento(canc);
    TCFeCancW w(canc);
    EXPECT_EQ(w.ObterNomeArquivo(), nome);
    TempDir dir;
    // No text was generated before this call, so the complete form is what reaches the disk.
    ASSERT_TRUE(canc.SaveToFile(dir.path() + "/" + w.ObterNomeArquivo()));
    EXPECT_EQ(exemplo::LerArquivo(dir.path() + "/" + nome), exemplo::Dados(nome));
    // The last six digits of a number longer than its field.
    EXPECT_NE(exemplo::Dados(nome).find("<cNF>123459</cNF>"), std::string::npos);
}

TEST(CFeCancelamento, IndentadoComQuebraAposADeclaracao) {
    TCFeCanc canc;
    exemplo::PreencherCancelamento(canc, 0.08);
    canc.IdentarXML = true;
    const std::string xml = canc.GerarXML(true);
    EXPECT_TRUE(
        xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFeCanc>\r\n   <infCFe chCanc="));
    // Indentation grows by three blanks a level: infCFe at three, ide at six, CNPJ at nine, with
    // CRLF between the lines.
    EXPECT_NE(xml.find("\r\n      <ide>\r\n         <CNPJ>16716114000172</CNPJ>\r\n"), std::string::npos);
}

TEST(CFeCancelamento, CancelamentoDoEquipamento) {
    const std::string caminho = std::string(ZV_TEST_DATA) + "/cfecanc-sat.xml";
    const std::string original = exemplo::Dados("cfecanc-sat.xml");
    TCFeCanc canc;
    canc.InfAdic.obsFisco.New(); // never accumulates: the reader starts afresh
    ASSERT_TRUE(canc.LoadFromFile(caminho));
    EXPECT_EQ(canc.NomeArquivo, caminho);
    // Reading drops the "CFe" prefix from ID but keeps it in chCanc and, after "#", in the
    // signature's URI.
    EXPECT_EQ(canc.infCFe.ID, "35240361099008000141599000026310000110500301");
    EXPECT_EQ(canc.infCFe.chCanc, "CFe35240361099008000141599000026310000100500297");
    EXPECT_DOUBLE_EQ(canc.infCFe.versao, 0.08);
    EXPECT_DOUBLE_EQ(canc.infCFe.dEmi(), 45371);
    // Times are fractions of a day. infCFe holds the cancelled sale's, 18:32:45 or 66765 / 86400,
    // about 0.7727; ide holds the cancellation's own, 18:40:10.
    EXPECT_NEAR(canc.infCFe.hEmi(), (18 * 3600 + 32 * 60 + 45) / 86400.0, 1e-9);
    EXPECT_NEAR(canc.ide.hEmi(), (18 * 3600 + 40 * 60 + 10) / 86400.0, 1e-9);
    EXPECT_EQ(canc.ide.cNF, 50030);
    EXPECT_EQ(canc.ide.nCFe, 11);
    EXPECT_EQ(canc.ide.nserieSAT, 900002631);
    EXPECT_EQ(canc.ide.numeroCaixa, 1);
    EXPECT_EQ(canc.Emit.CNPJ, "61099008000141");
    EXPECT_EQ(canc.Emit.EnderEmit.CEP, 5311000);
    EXPECT_EQ(canc.Emit.IM, "123123");
    EXPECT_EQ(canc.Dest.CNPJCPF, "52998224725");
    EXPECT_EQ(canc.Total.vCFe, Valor("95.34"));
    ASSERT_EQ(canc.InfAdic.obsFisco.Count(), 2);
    EXPECT_EQ(canc.InfAdic.obsFisco[1].xCampo, "xCampo2");
    EXPECT_EQ(canc.signature.URI, "#CFe35240361099008000141599000026310000110500301");
    EXPECT_EQ(canc.signature.SignatureValue, "U2lnbmF0dXJlVmFsdWVPZlRoZUNhbmNlbGxhdGlvbkZvclRlc3Rz");

    // Reading again over a filled document must leave two notes, not four.
    canc.SetXMLString(original);
    EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 2);

    // Saved with the bytes received, whatever changed in the model since.
    canc.Emit.xNome = "outro";
    TempDir dir;
    TCFeCancW w(canc);
    const std::string destino = dir.path() + "/" + w.ObterNomeArquivo();
    EXPECT_EQ(w.ObterNomeArquivo(), "35240361099008000141599000026310000110500301-can-cfe.xml");
    canc.SaveToFile(destino);
    EXPECT_EQ(exemplo::LerArquivo(destino), original);
    EXPECT_EQ(canc.AsXMLString(), original);
}

TEST(CFeCancelamento, ClearDevolveOsPadroes) {
    TCFeCanc canc;
    exemplo::PreencherCancelamento(canc, 0.08);
    exemplo::CompletarCancelamento(canc);
    // Leaves a stored text behind, so that ClearSessao has one to drop.
    canc.GerarXML(true);
    canc.ClearSessao();
    EXPECT_EQ(canc.XMLOriginal(), "");
    EXPECT_EQ(canc.ide.signAC, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    EXPECT_EQ(canc.ide.numeroCaixa, 1);
    EXPECT_EQ(canc.ide.nCFe, 0);
    // The issuer survives ClearSessao, while Clear further down empties it. The till number
    // differs too: 1 after ClearSessao, 0 after Clear.
    EXPECT_EQ(canc.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(canc.Dest.CNPJCPF, "");
    EXPECT_EQ(canc.Total.vCFe, Valor("0"));
    EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 0);
    canc.Clear();
    EXPECT_EQ(canc.infCFe.chCanc, "");
    EXPECT_EQ(canc.infCFe.dEmi(), 0);
    EXPECT_EQ(canc.Emit.EnderEmit.xLgr, "");
    EXPECT_EQ(canc.ide.numeroCaixa, 0);
    // Without a stored text, the document's text is the complete form generated now.
    exemplo::PreencherCancelamento(canc, 0.08);
    // Id is empty because CompletarCancelamento was not called after the refill. The double blanks
    // between the attributes are part of the expected text.
    EXPECT_NE(canc.AsXMLString().find("<infCFe versao=\"0.08\"  Id=\"\"  chCanc="), std::string::npos);
}
