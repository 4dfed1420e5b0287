/*
 * Drives the payment panel without a screen, by setting its public fields and calling the handlers
 * that run when a field is left. Abrir must come first, as it sets the total and resets the three
 * forms. SairValor then recomputes the sum and the change, opens or closes the later forms and
 * returns the field that takes the focus. AplicaDescAcre changes the amount to pay and puts all of
 * it back in form 1, so a split typed earlier is lost.
 */
#include "sale/PainelPagamento.h"

#include "tests/sale/Dinheiro.h"

#include <gtest/gtest.h>

using namespace zv::sale;
using zv::sale::teste::R;

namespace {

// Order matters: the tests select by position through Indice, which counts from 0 (2 is CARTAO
// CREDITO, 3 is TEF, 4 is TROCA), and the panel proposes the next item of this list for the next
// form.
const std::vector<std::string> kFormas = {"DINHEIRO", "CHEQUE", "CARTAO CREDITO", "TEF", "TROCA"};

} // namespace

TEST(PainelPagamento, AbreComOTotalNaForma1) {
    PainelPagamento p(kFormas);
    // Leftovers of an earlier sale: Abrir must hide form 2, clear its 7 and set its Indice to -1,
    // which means no item chosen.
    p.Forma(2).Visivel = true;
    p.Forma(2).Valor = 7;
    p.Abrir(100);
    EXPECT_EQ(p.TotalPagar, R(100));
    EXPECT_EQ(p.Totalizador, R(100));
    EXPECT_EQ(p.Forma(1).Valor, R(100));
    EXPECT_EQ(p.NomeForma(1), "DINHEIRO");
    EXPECT_EQ(p.Troco, R(0));
    EXPECT_FALSE(p.Forma(2).Visivel);
    EXPECT_EQ(p.Forma(2).Indice, -1);
    EXPECT_EQ(p.Forma(2).Valor, R(0));
    EXPECT_EQ(p.ModoDescAcre, mdaDescontoPercentual);
}

TEST(PainelPagamento, ProximaFormaPropoeORestante) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.Forma(1).Valor = 60;
    // 60 of 100 leaves 40, proposed in form 2. The sum stays at 60, since a proposed amount is not
    // counted until its own field is left.
    EXPECT_EQ(p.SairValor(1), CampoPainel::cb_forma2);
    EXPECT_TRUE(p.Forma(2).Visivel);
    EXPECT_EQ(p.NomeForma(2), "CHEQUE"); // the item after form 1's
    EXPECT_EQ(p.Forma(2).Valor, R(40));
    EXPECT_EQ(p.Totalizador, R(60));

    p.Forma(2).Valor = 30;
    EXPECT_EQ(p.SairValor(2), CampoPainel::cb_forma3);
    EXPECT_EQ(p.NomeForma(3), "CARTAO CREDITO");
    EXPECT_EQ(p.Forma(3).Valor, R(10));

    p.Forma(3).Valor = 15;
    // Form 3 is the last, so leaving it leads to the confirm button. 60 + 30 + 15 = 105, hence 5
    // of change.
    EXPECT_EQ(p.SairValor(3), CampoPainel::bt_confirmar_fechamento);
    EXPECT_EQ(p.Totalizador, R(105));
    EXPECT_EQ(p.Troco, R(5));
    EXPECT_EQ(p.TextoConfirmar(), "Troco: R$ 5,00  - [ENTER] Confirmar");

    // Form 2 now covering the rest closes form 3.
    p.Forma(2).Valor = 40;
    EXPECT_EQ(p.SairValor(2), CampoPainel::bt_confirmar_fechamento);
    EXPECT_FALSE(p.Forma(3).Visivel);
    EXPECT_EQ(p.Forma(3).Valor, R(0));
    EXPECT_EQ(p.Troco, R(0));
    EXPECT_EQ(p.TextoConfirmar(), kMsgConfirmaFechamento);
}

TEST(PainelPagamento, ValorIgualOuMaiorFechaAsOutrasFormas) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    // Paying 50 first opens form 2, so that the 120 typed next has a form to close.
    p.Forma(1).Valor = 50;
    p.SairValor(1);
    p.Forma(1).Valor = 120;
    EXPECT_EQ(p.SairValor(1), CampoPainel::bt_confirmar_fechamento);
    EXPECT_FALSE(p.Forma(2).Visivel);
    EXPECT_EQ(p.Totalizador, R(120));
    EXPECT_EQ(p.Troco, R(20));
    p.Forma(1).Valor = 100;
    p.SairValor(1);
    EXPECT_EQ(p.Troco, R(0));
}

// Forms the panel hid (the discount field put the whole amount back in form 1) pay nothing, whatever their
// fields still show: the sum and the change are those of the forms the sale records.
TEST(PainelPagamento, FormasEscondidasNaoSomam) {
    PainelPagamento p(kFormas);
    p.Abrir(R(6.50));
    p.Forma(1).Valor = R(5.98);
    p.SairValor(1);
    p.Forma(2).Valor = R(0.24);
    p.SairValor(2);
    p.Forma(3).Valor = R(0.03);
    // 5.98 + 0.24 + 0.03 = 6.25, which is 0.25 short of 6.50. With no fourth form to open, the
    // panel still goes to the confirm button and shows the shortfall as negative change.
    EXPECT_EQ(p.SairValor(3), CampoPainel::bt_confirmar_fechamento);
    EXPECT_EQ(p.Troco, R(-0.25));

    // No discount was typed, yet the call still puts the whole 6.50 in form 1 and hides the other
    // two.
    p.AplicaDescAcre();
    ASSERT_FALSE(p.Forma(2).Visivel);
    p.Forma(2).Valor = R(0.24); // read back from the hidden fields
    p.Forma(3).Valor = R(0.03);
    // Counting the hidden forms would give 6.77 and a change of 0.27.
    p.SairValor(3);
    EXPECT_EQ(p.Totalizador, R(6.50));
    EXPECT_EQ(p.Troco, R(0));
}

TEST(PainelPagamento, ProximaFormaVoltaAoInicioDaLista) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.Forma(1).Indice = 4; // the last item
    p.Forma(1).Valor = 10;
    p.SairValor(1);
    EXPECT_EQ(p.NomeForma(2), "DINHEIRO");
}

TEST(PainelPagamento, FormaJaUtilizadaExcetoTEF) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.Forma(1).Valor = 10;
    p.SairValor(1);
    // Form 2 opened with CHEQUE, the item after DINHEIRO, so nothing repeats yet.
    EXPECT_FALSE(p.FormaRepetida(2));
    p.Forma(2).Indice = 0; // DINHEIRO, as form 1
    EXPECT_TRUE(p.FormaRepetida(2));
    p.Forma(1).Indice = 3;
    p.Forma(2).Indice = 3; // TEF may repeat
    EXPECT_FALSE(p.FormaRepetida(2));
}

TEST(PainelPagamento, CartaoDeCreditoSemTEFPedeParcelas) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    // Written in another case than the panel's item on purpose: the match must ignore case.
    const std::vector<std::string> credito = {"Cartao Credito"};
    p.Forma(1).Indice = 2;
    EXPECT_EQ(p.EnterForma(1, credito, false), CampoPainel::cb_forma_parcela1);
    EXPECT_TRUE(p.Forma(1).ParcelasVisivel);
    PainelPagamento q(kFormas);
    q.Abrir(100);
    q.Forma(1).Indice = 2;
    // The same card with the last argument true goes straight to its amount, and no instalments
    // field is shown. A fresh panel is used because p already shows that field.
    EXPECT_EQ(q.EnterForma(1, credito, true), CampoPainel::ed_forma1);
    EXPECT_FALSE(q.Forma(1).ParcelasVisivel);
    q.Forma(1).Indice = 0;
    EXPECT_EQ(q.EnterForma(1, credito, false), CampoPainel::ed_forma1);
}

TEST(PainelPagamento, FinalizarComUmaFormaUsaOValorAPagar) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.ModoDescAcre = mdaAcrescimoValor;
    p.ValorDescAcre = 5;
    p.AplicaDescAcre();
    // The argument counts from 1, unlike Indice: 2 selects CHEQUE, and 6 is refused below because
    // the list has five items.
    ASSERT_TRUE(p.FinalizarComForma(2));
    EXPECT_EQ(p.NomeForma(1), "CHEQUE");
    EXPECT_EQ(p.Forma(1).Valor, R(105)); // the surcharge included
    EXPECT_EQ(p.Troco, R(0));
    EXPECT_FALSE(p.FinalizarComForma(6));
}

TEST(PainelPagamento, DescontoOuAcrescimoDoCupom) {
    struct Case {
        int modo;
        double valor;
        double desconto, acrescimo, pagar;
    };
    // Percentages apply to the coupon total of 100, so 12.5 % adds 12.5. A 150 % discount would be
    // 150 and is cut to 100, which leaves 0 to pay and never a negative amount.
    const Case cases[] = {
        {mdaDescontoPercentual, 10, 10, 0, 90},
        {mdaDescontoValor, 7.5, 7.5, 0, 92.5},
        {mdaAcrescimoPercentual, 12.5, 0, 12.5, 112.5},
        {mdaAcrescimoValor, 3, 0, 3, 103},
        {mdaDescontoPercentual, 0, 0, 0, 100},
        // A discount above the coupon takes the whole of it and no more.
        {mdaDescontoValor, 130, 100, 0, 0},
        {mdaDescontoPercentual, 150, 100, 0, 0},
        {mdaDescontoValor, 100, 100, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.modo);
        PainelPagamento p(kFormas);
        p.Abrir(100);
        // Splits the payment into 40 and a proposed 60, so the checks below prove that applying
        // the discount or surcharge undoes the split.
        p.Forma(1).Valor = 40;
        p.SairValor(1);
        p.ModoDescAcre = c.modo;
        p.ValorDescAcre = c.valor;
        p.AplicaDescAcre();
        EXPECT_EQ(p.DescontoCupom, R(c.desconto));
        EXPECT_EQ(p.AcrescimoCupom, R(c.acrescimo));
        EXPECT_EQ(p.TotalPagar, R(c.pagar));
        EXPECT_EQ(p.Forma(1).Valor, R(c.pagar));
        EXPECT_EQ(p.Totalizador, R(c.pagar));
        EXPECT_EQ(p.Troco, R(0));
        EXPECT_FALSE(p.Forma(2).Visivel);
    }
}

TEST(PainelPagamento, PermissoesDosModos) {
    struct Case {
        const char *descAcres;
        int modo;
        double valor;
        SituacaoDescAcre situacao;
    };
    // Each character of the permission text belongs to one mode, in the order percentage discount,
    // value discount, percentage surcharge, value surcharge, and "1" allows it. A text too short
    // for the mode forbids it. An amount of zero is reported as Zero even where the mode is
    // forbidden.
    const Case cases[] = {
        {"1010", mdaDescontoPercentual, 10, SituacaoDescAcre::Permitido},
        {"1010", mdaDescontoValor, 10, SituacaoDescAcre::Proibido},
        {"1010", mdaAcrescimoPercentual, 10, SituacaoDescAcre::Permitido},
        {"1010", mdaAcrescimoValor, 10, SituacaoDescAcre::Proibido},
        {"11", mdaAcrescimoPercentual, 10, SituacaoDescAcre::Proibido}, // missing character
        {"0000", mdaDescontoValor, 0, SituacaoDescAcre::Zero},
        {"1111", mdaDescontoValor, -1, SituacaoDescAcre::Negativo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descAcres) + " " + std::to_string(c.modo));
        PainelPagamento p(kFormas);
        p.Abrir(100);
        p.ModoDescAcre = c.modo;
        p.ValorDescAcre = c.valor;
        EXPECT_EQ(p.AvaliaDescAcre(c.descAcres), c.situacao);
    }
    // Only the first flag set, with no promotion discount and outside the order module, asks for a
    // supervisor. Each line below changes one of these conditions and turns the answer to false.
    EXPECT_TRUE(DescAcrePedeSupervisor(true, 0, false));
    EXPECT_FALSE(DescAcrePedeSupervisor(true, 0.01, false)); // a promotion discount lets it pass
    EXPECT_FALSE(DescAcrePedeSupervisor(true, 0, true));     // order module
    EXPECT_FALSE(DescAcrePedeSupervisor(false, 0, false));
    // Percentage modes replace the caller's mask with their own, while value modes return it
    // unchanged, with its three decimals.
    EXPECT_EQ(MascaraModoDescAcre(mdaAcrescimoPercentual, "###,###,##0.00"), "##0.00%");
    EXPECT_EQ(MascaraModoDescAcre(mdaDescontoValor, "###,###,##0.000"), "###,###,##0.000");
    EXPECT_EQ(PromptModoDescAcre(mdaAcrescimoValor), "Informe o valor do Acréscimo em R$... (F6 Altera)");
}

TEST(PainelPagamento, DescontoAnuladoVoltaAoTotal) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.ModoDescAcre = mdaDescontoValor;
    p.ValorDescAcre = 20;
    p.AplicaDescAcre();
    EXPECT_EQ(p.TotalPagar, R(80));
    // Cancelling restores the opening state: percentage mode, no amount, and the full 100 back in
    // form 1, not just in the amount to pay.
    p.AnulaDescAcre();
    EXPECT_EQ(p.ModoDescAcre, mdaDescontoPercentual);
    EXPECT_DOUBLE_EQ(p.ValorDescAcre, 0);
    EXPECT_EQ(p.DescontoCupom, R(0));
    EXPECT_EQ(p.TotalPagar, R(100));
    EXPECT_EQ(p.Forma(1).Valor, R(100));
}

// Amounts whose sums drift in binary floating point (0,10 + 0,20, 4,35, a total split in three, a total
// with a third decimal): the rest each form proposes, the sum and the change come out to the cent.
TEST(PainelPagamento, SomasETrocoAoCentavo) {
    struct Case {
        const char *nome;
        double total;
        std::vector<double> pagos;     // forms 1, 2, 3 as typed
        std::vector<double> propostos; // what forms 2 and 3 proposed when they opened
        double pagar, totalizador, troco;
    };
    // In "a total in three", 10.05 less 3.35 proposes 6.70, and less another 3.35 proposes 3.35.
    // Typing 3.36 instead brings the sum to 10.06 and the change to 0.01.
    const Case cases[] = {
        {"0,10 + 0,20", 0.30, {0.10, 0.20}, {0.20}, 0.30, 0.30, 0},
        {"4,35 in one form", 4.35, {4.35}, {}, 4.35, 4.35, 0},
        {"a total in three", 10.05, {3.35, 3.35, 3.36}, {6.70, 3.35}, 10.05, 10.06, 0.01},
        {"0,70 + 0,45 with change", 1.10, {0.70, 0.45}, {0.40}, 1.10, 1.15, 0.05},
        {"one cent of change", 99.99, {100}, {}, 99.99, 100, 0.01},
        {"cent by cent", 0.03, {0.01, 0.01, 0.01}, {0.02, 0.01}, 0.03, 0.03, 0},
        {"a third decimal in the total", 25.125, {30}, {}, 25.13, 30, 4.87},
        {"many small amounts", 1.01, {0.33, 0.33, 0.36}, {0.68, 0.35}, 1.01, 1.02, 0.01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        PainelPagamento p(kFormas);
        p.Abrir(R(c.total));
        // The amount to pay is already rounded to the cent here: 25.125 becomes 25.13, so 30 paid
        // gives 4.87 of change and not 4.875.
        EXPECT_EQ(p.TotalPagar, R(c.pagar));
        for (size_t i = 0; i < c.pagos.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            // The proposal must be read before the typed amount replaces it. Form 1 has none, so
            // form 2 uses entry 0 of propostos.
            if (n > 1) {
                EXPECT_EQ(p.Forma(n).Valor, R(c.propostos[i - 1]));
            }
            p.Forma(n).Valor = R(c.pagos[i]);
            const CampoPainel proximo = p.SairValor(n);
            // Every amount but the last must leave something to pay and open the next form. The
            // last one must lead to the confirm button.
            EXPECT_EQ(proximo,
                      i + 1 == c.pagos.size() ? CampoPainel::bt_confirmar_fechamento : CampoForma(n + 1));
        }
        EXPECT_EQ(p.Totalizador, R(c.totalizador));
        EXPECT_EQ(p.Troco, R(c.troco));
        EXPECT_EQ(p.Totalizador - p.TotalPagar, p.Troco);
    }
}
