/*
 * Turns response files made of "field-index = value" lines into typed responses and compares the
 * results. Most tests go through lerResposta, which writes the text to a temporary file and reads
 * it with LeArquivo; they then check amounts, dates, receipts, card type and approval. One test
 * goes on to change a response through its setters and copies it with Assign, which has to carry
 * the raw content and the fields derived from it. The last test reads no file: it builds responses
 * by hand and checks the sums of the pending list.
 */
#include "tef/FscTEFDResp.h"

#include <fstream>

#include <gtest/gtest.h>

#include "TempDir.h"

using namespace zv::tef;

namespace {

// A response read from the given lines, as the file-exchange managers write them.
TFscTEFDRespTXT lerResposta(const std::string &linhas) {
    zv::test::TempDir dir;
    const std::string nome = dir / "IntPos.001";
    {
        // The inner block closes the stream, so the text is on disk before LeArquivo opens it.
        // Binary mode keeps the line ends as given; the tests use both CR LF and plain LF.
        std::ofstream out(nome, std::ios::binary);
        out << linhas;
    }
    TFscTEFDRespTXT r;
    r.LeArquivo(nome);
    return r;
}

// A credit sale of 15050 cents in two instalments of 7525. Fields 019, 020 and 021 hold due date,
// amount and NSU, with the instalment number as index. Field 028 announces three receipt lines, so
// 029-001 to 029-003 form the first copy and the rest the second.
const char *kCredito = "000-000 = CRT\r\n"
                       "001-000 = 41001\r\n"
                       "002-000 = 123\r\n"
                       "003-000 = 15050\r\n"
                       "009-000 = 0\r\n"
                       "010-000 = REDECARD\r\n"
                       "010-004 = 516292\r\n"
                       "010-005 = 1234\r\n"
                       "011-000 = 11\r\n"
                       "012-000 = 987654\r\n"
                       "013-000 = A1B2C3\r\n"
                       "017-000 = 0\r\n"
                       "018-000 = 2\r\n"
                       "019-001 = 15032025\r\n"
                       "020-001 = 7525\r\n"
                       "021-001 = 111\r\n"
                       "019-002 = 15042025\r\n"
                       "020-002 = 7525\r\n"
                       "021-002 = 222\r\n"
                       "022-000 = 14022025\r\n"
                       "023-000 = 101112\r\n"
                       "027-000 = FIN01\r\n"
                       "028-000 = 3\r\n"
                       "029-001 = \"  VIA LOJA  \"\r\n"
                       "029-002 = \"VALOR 150,50\"\r\n"
                       "029-003 = \"\"\r\n"
                       "029-004 = \"VIA CLIENTE\"\r\n"
                       "029-005 = \"  REDUZIDA \"\r\n"
                       "030-000 = APROVADA\r\n"
                       "300-001 = 1227\r\n"
                       "300-002 = FULANO\r\n"
                       "600-000 = 01425787000104\r\n"
                       "601-000 = 2\r\n"
                       "602-000 = A1B2C3\r\n"
                       "603-000 = 025\r\n"
                       "899-001 = s\r\n"
                       "899-002 = 03\r\n"
                       "899-003 = 1\r\n"
                       "999-999 = 0\r\n";

} // namespace

TEST(TEFResposta, CreditoParceladoComVias) {
    const auto r = lerResposta(kCredito);
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.ID, 41001);
    EXPECT_DOUBLE_EQ(r.ValorTotal, 150.50);
    EXPECT_EQ(r.Rede, "REDECARD");
    EXPECT_EQ(r.BIN, "516292");
    EXPECT_EQ(r.NSU, "987654");
    EXPECT_EQ(r.Finalizacao, "FIN01");
    EXPECT_TRUE(r.TransacaoAprovada());
    EXPECT_TRUE(r.Sucesso);
    EXPECT_TRUE(r.Confirmar);
    EXPECT_TRUE(r.TrailerOk());

    // First copy: the announced lines as they stand, without their quotes; second: trimmed, to the end.
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"  VIA LOJA  ", "VALOR 150,50", ""}));
    EXPECT_EQ(r.ImagemComprovante2aVia, (std::vector<std::string>{"VIA CLIENTE", "  REDUZIDA "}));

    ASSERT_EQ(r.Parcelas.size(), 2u);
    // The vector counts from zero, so element 1 comes from the lines with index 002.
    EXPECT_EQ(r.Parcelas[1].Vencimento, zv::base::CodificarDataHora(2025, 4, 15));
    EXPECT_DOUBLE_EQ(r.Parcelas[0].Valor + r.Parcelas[1].Valor, r.ValorTotal);
    EXPECT_EQ(r.Parcelas[1].NSUParcela, "222");

    EXPECT_TRUE(r.Credito);
    EXPECT_FALSE(r.Debito);
    EXPECT_EQ(r.TipoOperacao, opParcelado);
    // Field 017 is 0 here, which for a card of type 11 means instalments by the shop.
    EXPECT_EQ(r.ParceladoPor, parcLoja);
    // Fields 022 and 023 join into one moment: 14022025 and 101112 give 14 February 2025,
    // 10:11:12. The result is a floating-point number, hence the tolerance.
    EXPECT_NEAR(r.DataHoraTransacaoComprovante, zv::base::CodificarDataHora(2025, 2, 14, 10, 11, 12), 1e-9);

    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1234");
    EXPECT_EQ(r.NFCeSAT.DataExpiracao, "1227");
    EXPECT_EQ(r.NFCeSAT.DonoCartao, "FULANO");
    EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01425787000104");
    EXPECT_EQ(r.NFCeSAT.Bandeira, "2");
    EXPECT_EQ(r.NFCeSAT.Autorizacao, "A1B2C3");
    EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "025");

    // The file has a small "s" in 899-001, while SetCNFEnviado writes a capital one; both count as
    // sent.
    EXPECT_TRUE(r.CNFEnviado());
    EXPECT_EQ(r.IndiceFPG_ECF(), "03");
    EXPECT_EQ(r.OrdemPagamento(), 1);
}

// Field 028 decides how the 029 lines are shared out. With no lines beyond the announced count,
// both copies are the same; an announced line that is missing becomes a single space, so the count
// still holds; and a count of 0 gives no receipt even if a 029 line is there.
TEST(TEFResposta, Vias) {
    struct Case {
        const char *nome;
        std::string linhas;
        std::vector<std::string> via1, via2;
    };
    const Case cases[] = {
        {"uma via",
         "028-000 = 3\n029-001 = \"A\"\n029-002 = \"B\"\n029-003 = \"C\"\n",
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"linha faltando",
         "028-000 = 3\n029-001 = \"A\"\n029-002 = \"B\"\n",
         {"A", "B", " "},
         {"A", "B", " "}},
        {"sem vias", "028-000 = 0\n029-001 = \"A\"\n", {}, {}},
        {"aspas so de um lado", "028-000 = 1\n029-001 = \"A\n029-002 = B\"\n", {"A"}, {"B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        const auto r = lerResposta(c.linhas);
        EXPECT_EQ(r.ImagemComprovante1aVia, c.via1);
        EXPECT_EQ(r.ImagemComprovante2aVia, c.via2);
        // None of these texts has a status line: whether to confirm follows from the presence of a
        // receipt alone.
        EXPECT_EQ(r.Confirmar, !c.via1.empty());
    }
}

TEST(TEFResposta, TipoDoCartao) {
    struct Case {
        int tipo;
        const char *parcelamento; // field 017, "" when absent
        bool debito, credito;
        TFscTEFRespTipoOperacao operacao;
        TFscTEFRespParceladoPor parceladoPor;
    };
    // Field 017 is not read the same way for every type: 0 means the shop for type 12 but the
    // administrator for type 40. Type 30 is neither debit nor credit, and its 7 in field 017 is
    // ignored.
    const Case cases[] = {
        {10, "", false, true, opAvista, parcNenhum},    {11, "1", false, true, opParcelado, parcADM},
        {12, "0", false, true, opParcelado, parcLoja},  {20, "", true, false, opAvista, parcNenhum},
        {22, "", true, false, opParcelado, parcNenhum}, {24, "", true, false, opPreDatado, parcNenhum},
        {40, "0", true, false, opParcelado, parcADM},   {30, "7", false, false, opOutras, parcNenhum},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tipo);
        // The date is in every text, day first, but is compared just for the pre-dated type 24:
        // 01022025 is 1 February 2025.
        std::string linhas = "011-000 = " + std::to_string(c.tipo) + "\n024-000 = 01022025\n";
        if (*c.parcelamento)
            linhas += std::string("017-000 = ") + c.parcelamento + "\n";
        const auto r = lerResposta(linhas);
        EXPECT_EQ(r.Debito, c.debito);
        EXPECT_EQ(r.Credito, c.credito);
        EXPECT_EQ(r.TipoOperacao, c.operacao);
        EXPECT_EQ(r.ParceladoPor, c.parceladoPor);
        if (c.operacao == opPreDatado) {
            EXPECT_EQ(r.DataPreDatado, zv::base::CodificarDataHora(2025, 2, 1));
        }
    }
}

TEST(TEFResposta, Aprovacao) {
    struct Case {
        const char *status; // nullptr: no 009 line
        bool aprovada, sucesso;
    };
    // TransacaoAprovada is the lenient test: it ignores blanks around the value and accepts 0, 00
    // and P1 in either case. Sucesso demands exactly "0", so " 0 " is approved without it. An
    // empty or missing status is a refusal for both.
    const Case cases[] = {
        {"0", true, true},    {" 0 ", true, false}, {"00", true, false},
        {"P1", true, false},  {"p1", true, false},  {"1", false, false},
        {"FF", false, false}, {"", false, false},   {nullptr, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status ? c.status : "(sem)");
        std::string linhas = "000-000 = CRT\n";
        if (c.status)
            linhas += std::string("009-000 = ") + c.status + "\n";
        const auto r = lerResposta(linhas);
        EXPECT_EQ(r.TransacaoAprovada(), c.aprovada);
        EXPECT_EQ(r.Sucesso, c.sucesso);
    }
}

// Fields 899-100 and up fill the same members as the ordinary ones. The repeated 899-103 lines add
// up instead of replacing each other: 1000 + 050 cents is 10.50.
TEST(TEFResposta, CamposInternosSomamEAssignReleConteudo) {
    auto r = lerResposta("899-100 = CRT\n899-101 = 77\n899-103 = 1000\n899-103 = 050\n899-500 = 5\n"
                         "899-502 = SERIAL\n");
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.ID, 77);
    EXPECT_DOUBLE_EQ(r.ValorTotal, 10.50);
    EXPECT_EQ(r.IdPagamento, 5);
    EXPECT_EQ(r.SerialPOS, "SERIAL");
    EXPECT_FALSE(r.CNFEnviado());

    r.SetCNFEnviado(true);
    r.SetOrdemPagamento(999);
    r.SetIndiceFPG_ECF("04");
    r.TipoGP = gpPayGoWeb;
    // The setters write into the raw content too; that is what lets the values survive a copy that
    // reads the content again.
    EXPECT_EQ(r.Conteudo.LeInformacao(899, 1).AsString(), "S");

    TFscTEFDRespTXT copia;
    copia.Assign(lerResposta(kCredito));
    // The second Assign lands on a response already filled with the credit sale. It must clear
    // that first, or the old receipt lines would remain, which the empty first copy below rules
    // out.
    copia.Assign(r);
    EXPECT_EQ(copia.Conteudo.Conteudo(), r.Conteudo.Conteudo());
    EXPECT_TRUE(copia.CNFEnviado());
    EXPECT_EQ(copia.OrdemPagamento(), 999);
    EXPECT_EQ(copia.IndiceFPG_ECF(), "04");
    EXPECT_EQ(copia.TipoGP, gpPayGoWeb);
    EXPECT_TRUE(copia.ImagemComprovante1aVia.empty());

    copia.Clear();
    EXPECT_EQ(copia.Conteudo.Count(), 0);
    // The cleared value is a blank, not a null character.
    EXPECT_EQ(copia.TipoPessoa, ' ');
    EXPECT_EQ(copia.OrdemPagamento(), 0);
    EXPECT_EQ(copia.ValorTotal, 0);
}

TEST(TEFResposta, TotaisDasPendentes) {
    TFscTEFDRespostasPendentes pend;
    // An order of 0 marks a response not yet registered as a payment. The list takes ownership of
    // each one.
    auto nova = [&](double valor, double saque, double desconto, int ordem) {
        auto r = std::make_unique<TFscTEFDRespTXT>();
        r->ValorTotal = valor;
        r->Saque = saque;
        r->Desconto = desconto;
        r->SetOrdemPagamento(ordem);
        pend.Add(std::move(r));
    };
    nova(50.10, 0, 1.00, 0);
    nova(20.20, 5.00, 0.50, 1);
    nova(0.10, 0, 0, 0);
    // Cash withdrawn is taken off the payments: 50.10 + 20.20 + 0.10 - 5.00 = 65.40. Discounts do
    // not enter here; their own total is reported as negative.
    EXPECT_DOUBLE_EQ(pend.TotalPago(), 65.40);
    EXPECT_DOUBLE_EQ(pend.TotalDesconto(), -1.50);
    pend.SaldoAPagar = 100.00;
    // Only the responses not yet registered as payments: 100 - (50.10 + 1.00 + 0.10).
    EXPECT_DOUBLE_EQ(pend.SaldoRestante(), 48.80);
}
