/*
 * Drives the closing of a receipt against scripted ports, checking what is printed, marked and
 * mirrored on screen. ImprimeRecibo goes through subtotal, payments and footer in that order,
 * skips the steps whose flag is already set in the caller's status array, and sets a flag once its
 * step succeeds. That array outlives the FechamentoCupom object, so a later run over the same
 * flags carries on from the step that failed. The static line builders are tested apart from it,
 * as plain text for discounts, surcharges, sellers and customers.
 */
#include "sale/FechamentoCupom.h"

#include <gtest/gtest.h>

#include <deque>

namespace zv::sale {
namespace {

// The receipt printer, screen and coupon record as the closing steps see them: printer answers are
// scripted per call ("OK" when the script is empty), questions answered from a list.
struct PortasTeste : PortasFechamento {
    // Answers are used front first, one per printer call of whatever kind, so a script must follow
    // the print order: subtotal, payments, footer.
    std::deque<std::string> respostasImpressora;
    std::deque<bool> respostasPergunta;
    std::vector<std::string> impressos, grid, passos, perguntas, display;

    // The call is recorded before its answer is picked, so failed attempts show up in impressos
    // too and a retried payment appears twice.
    std::string responder(const std::string &o) {
        impressos.push_back(o);
        if (respostasImpressora.empty())
            return "OK";
        auto r = respostasImpressora.front();
        respostasImpressora.pop_front();
        return r;
    }
    std::string ImprimeSubtotalCupom(const std::string &t, const std::string &m, double) override {
        return responder("subtotal " + t + m);
    }
    std::string ImprimeFormaPagamento(const std::string &forma, base::Currency) override {
        return responder(forma);
    }
    std::string ImprimeRodapeCupom(const std::string &, base::Currency, base::Currency) override {
        return responder("rodape");
    }
    // With no scripted answer the reply is No, which ends the retry loop; a default of Yes could
    // repeat for as long as the printer kept failing.
    bool PerguntaErro(const std::string &texto, const std::string &) override {
        perguntas.push_back(texto);
        if (respostasPergunta.empty())
            return false;
        bool r = respostasPergunta.front();
        respostasPergunta.pop_front();
        return r;
    }
    void Display(const std::string &texto, CorDisplay) override { display.push_back(texto); }
    void LinhaGrid(const std::string &texto) override { grid.push_back(texto); }
    void MarcaPasso(const std::string &passo) override { passos.push_back(passo); }
};

// Cheque 30 plus cash 80 makes 110 against a total of 100, hence the change of 10. The third
// payment slot stays empty, so no PAGO3 is expected from this sale.
DadosFechamento venda() {
    DadosFechamento d;
    d.totalCupom = 100;
    d.valores.totalPagar = 100;
    d.valores.pagamentos = {{{"CHEQUE", 30}, {"DINHEIRO", 80}}};
    d.valores.totalizador = 110;
    d.valores.troco = 10;
    return d;
}

using Linhas = std::vector<std::string>;

TEST(FechamentoCupom, PrintsMarksAndMirrorsEveryStep) {
    PortasTeste p;
    // Index 0 is already set when closing starts, 1 stands for the subtotal, 2 to 4 for payments
    // one to three and 5 for the footer.
    std::array<bool, 6> status{true, false, false, false, false, false};
    FechamentoCupom f(p, status);
    ASSERT_EQ(f.ImprimeRecibo(venda()), ResultadoRecibo::Concluido);
    EXPECT_EQ(p.impressos, (Linhas{"subtotal D%", "CHEQUE", "DINHEIRO", "rodape"}));
    EXPECT_EQ(p.passos, (Linhas{"TOTALIZADO", "PAGO1", "PAGO2", "FINALIZADO"}));
    // Index 4 stays false because an unused payment slot is neither printed nor marked.
    EXPECT_EQ(status, (std::array<bool, 6>{true, true, true, true, false, true}));
    ASSERT_GE(p.grid.size(), 5u);
    // No discount: straight from the dashes to the total.
    EXPECT_EQ(p.grid[0], std::string(62, '-'));
    EXPECT_EQ(p.grid[1], "<b></i>T O T A L   D O   C U P O M   R$                 100,00</b>");
    EXPECT_EQ(p.grid[2], "</b></i>CHEQUE                                            30,00</b></i>");
    EXPECT_EQ(p.grid[4], "</b></i><FONT color=\"#FF0000\">T R O C O   R$                                    "
                         "10,00</b></i></FONT>");
    EXPECT_EQ(p.grid.back(), "              Obrigado!!! Volte Sempre!!!               ");
    EXPECT_EQ(p.display.front(), "Iniciando o fechamento do Cupom...");
}

TEST(FechamentoCupom, AResumedSalePrintsOnlyWhatIsNotMarked) {
    PortasTeste p;
    // Subtotal and first payment count as printed, so CHEQUE must not reach the printer again.
    std::array<bool, 6> status{true, true, true, false, false, false};
    auto d = venda();
    d.valores.pagamentos[2] = {"CARTAO", 5};
    FechamentoCupom f(p, status);
    ASSERT_EQ(f.ImprimeRecibo(d), ResultadoRecibo::Concluido);
    EXPECT_EQ(p.impressos, (Linhas{"DINHEIRO", "CARTAO", "rodape"}));
    EXPECT_EQ(p.passos, (Linhas{"PAGO2", "PAGO3", "FINALIZADO"}));
}

TEST(FechamentoCupom, PrinterFailuresAskAndNoKeepsTheCouponOpen) {
    PortasTeste p;
    std::array<bool, 6> status{true, false, false, false, false, false};
    // Payment 2 fails, Yes prints again, fails again, No stops.
    p.respostasImpressora = {"OK", "OK", "SEM PAPEL", "SEM PAPEL"};
    // The first answer repeats the cash payment and the second gives up, which uses both SEM PAPEL
    // replies.
    p.respostasPergunta = {true, false};
    FechamentoCupom f(p, status);
    EXPECT_EQ(f.ImprimeRecibo(venda()), ResultadoRecibo::Interrompido);
    EXPECT_EQ(p.impressos, (Linhas{"subtotal D%", "CHEQUE", "DINHEIRO", "DINHEIRO"}));
    EXPECT_EQ(p.perguntas.front(),
              "Erro ao lançar o DINHEIRO!\rMensagem: SEM PAPEL\rDeseja tentar outra vez?");
    EXPECT_EQ(p.passos, (Linhas{"TOTALIZADO", "PAGO1"}));
    EXPECT_EQ(p.display.back(), "SEM PAPEL");
    // The failed payment keeps its flag clear; the next run relies on this to find where to
    // resume.
    EXPECT_FALSE(status[3]);

    // Confirming again continues where it stopped.
    PortasTeste p2;
    // New ports and a new object share only the status array with the first run, which shows that
    // progress lives in the flags alone.
    FechamentoCupom f2(p2, status);
    EXPECT_EQ(f2.ImprimeRecibo(venda()), ResultadoRecibo::Concluido);
    EXPECT_EQ(p2.impressos, (Linhas{"DINHEIRO", "rodape"}));

    // A failed subtotal clears its flag; a refused footer retry reports where it stopped.
    PortasTeste p3;
    std::array<bool, 6> s3{true, false, false, false, false, false};
    // No question is scripted here, so the default No stops the run right after the subtotal
    // fails.
    p3.respostasImpressora = {"ERRO"};
    FechamentoCupom f3(p3, s3);
    EXPECT_EQ(f3.ImprimeRecibo(venda()), ResultadoRecibo::Interrompido);
    EXPECT_FALSE(s3[1]);
    EXPECT_EQ(p3.display.back(), "ERRO");

    PortasTeste p4;
    // Only the footer is left to print: index 4 is false, but the sale has no third payment.
    std::array<bool, 6> s4{true, true, true, true, false, false};
    p4.respostasImpressora = {"ERRO"};
    FechamentoCupom f4(p4, s4);
    EXPECT_EQ(f4.ImprimeRecibo(venda()), ResultadoRecibo::Interrompido);
    EXPECT_TRUE(f4.ParouNoRodape());
    EXPECT_EQ(p4.perguntas.front(), "Erro no ECF!\rMensagem: ERRO\rDeseja tentar outra vez?");
    EXPECT_FALSE(s4[5]);
}

TEST(FechamentoCupom, DiscountAndSurchargeLines) {
    auto d = venda();
    d.valores.descAcre = 10;
    // Type 0 reads descAcre as a percentage: 10 % of 100,00 gives the -10,00 line and leaves 90 to
    // pay.
    d.tipoDescAcre = 0; // 10 %
    d.valores.totalPagar = 90;
    auto l = FechamentoCupom::LinhasSubtotal(d);
    // An adjustment adds three lines to the plain dashes and total: the products' total, the
    // discount or surcharge, and a short rule.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "</i><b>TOTAL DOS PRODUTOS R$                            100,00</b>");
    EXPECT_EQ(l[2], "</b></i><FONT color=\"#FF0000\">DESCONTO R$                                      -10,00"
                    "</FONT></b></i>");
    EXPECT_EQ(l[3], "                                        ----------------");
    // Type 3 takes descAcre as an amount to add, shown without a minus sign and without the red
    // font.
    d.tipoDescAcre = 3; // R$ 10 surcharge
    d.valores.totalPagar = 110;
    l = FechamentoCupom::LinhasSubtotal(d);
    EXPECT_EQ(l[2], "</b></i>ACRÉSCIMO R$                                      10,00</b></i>");
}

TEST(FechamentoCupom, FooterByConsumer) {
    const std::string tracos(48, '-');
    auto d = venda();
    d.refPreVenda = "PV1 ";
    EXPECT_EQ(FechamentoCupom::MensagemRodape(d), "PV1 " + tracos + "\n"); // anonymous
    d.identificaVendedor = true;
    d.codVendedor = 7;
    d.nomeVendedor = "ANA";
    // The seller's code is zero-filled to three digits and the line padded to 37 characters: 18 of
    // text plus 19 spaces.
    EXPECT_EQ(FechamentoCupom::MensagemRodape(d),
              "PV1 " + tracos + "\nVendedor 007 - ANA" + std::string(19, ' ') + "\n");
    d.identificaVendedor = false;
    d.destinatario.nome = "JOSE";
    d.destinatario.endereco = "RUA A";
    d.destinatario.cidade = "RIO";
    d.destinatario.uf = "RJ";
    d.destinatario.cpf = "123";
    const std::string m = FechamentoCupom::MensagemRodape(d);
    // Each customer line is padded to the same 37 characters, for example 13 of "Cliente: JOSE"
    // plus 24 spaces, and the last one has no line break after it.
    EXPECT_EQ(m, "PV1 \n" + tracos + "\n" + "Cliente: JOSE" + std::string(24, ' ') + "\nEnderec: RUA A" +
                     std::string(23, ' ') + "\nCida/UF: RIO RJ" + std::string(22, ' ') + "\nCPF....: 123" +
                     std::string(25, ' '));
    // With the consumer's own CPF and name filled in, the customer block drops out of the footer,
    // while the line break before the dashes stays.
    d.consumidorCPF = "123";
    d.consumidorNome = "JOSE";
    EXPECT_EQ(FechamentoCupom::MensagemRodape(d), "PV1 \n" + tracos + "\n");

    const auto fim = FechamentoCupom::LinhasEncerramento(d);
    ASSERT_EQ(fim.size(), 7u);
    // The closing lines still carry the customer's city although the footer now omits it, in their
    // own format: a slash before the state and a width of 55.
    EXPECT_EQ(fim[3], "Cid/UF: RIO/RJ " + std::string(40, ' '));
}

} // namespace
} // namespace zv::sale
