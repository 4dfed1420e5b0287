#include "sale/PainelPagamento.h"

#include <gtest/gtest.h>

using namespace zv::sale;

namespace {

const std::vector<std::string> kFormas = {"DINHEIRO", "CHEQUE", "CARTAO CREDITO", "TEF", "TROCA"};

} // namespace

TEST(PainelPagamento, AbreComOTotalNaForma1) {
    PainelPagamento p(kFormas);
    p.Forma(2).Visivel = true;
    p.Forma(2).Valor = 7;
    p.Abrir(100);
    EXPECT_DOUBLE_EQ(p.TotalPagar, 100);
    EXPECT_DOUBLE_EQ(p.Totalizador, 100);
    EXPECT_DOUBLE_EQ(p.Forma(1).Valor, 100);
    EXPECT_EQ(p.NomeForma(1), "DINHEIRO");
    EXPECT_DOUBLE_EQ(p.Troco, 0);
    EXPECT_FALSE(p.Forma(2).Visivel);
    EXPECT_EQ(p.Forma(2).Indice, -1);
    EXPECT_DOUBLE_EQ(p.Forma(2).Valor, 0);
    EXPECT_EQ(p.ModoDescAcre, mdaDescontoPercentual);
}

TEST(PainelPagamento, ProximaFormaPropoeORestante) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.Forma(1).Valor = 60;
    EXPECT_EQ(p.SairValor(1), CampoPainel::cb_forma2);
    EXPECT_TRUE(p.Forma(2).Visivel);
    EXPECT_EQ(p.NomeForma(2), "CHEQUE"); // the item after form 1's
    EXPECT_DOUBLE_EQ(p.Forma(2).Valor, 40);
    EXPECT_DOUBLE_EQ(p.Totalizador, 60);

    p.Forma(2).Valor = 30;
    EXPECT_EQ(p.SairValor(2), CampoPainel::cb_forma3);
    EXPECT_EQ(p.NomeForma(3), "CARTAO CREDITO");
    EXPECT_DOUBLE_EQ(p.Forma(3).Valor, 10);

    p.Forma(3).Valor = 15;
    EXPECT_EQ(p.SairValor(3), CampoPainel::bt_confirmar_fechamento);
    EXPECT_DOUBLE_EQ(p.Totalizador, 105);
    EXPECT_DOUBLE_EQ(p.Troco, 5);
    EXPECT_EQ(p.TextoConfirmar(), "Troco: R$ 5,00  - [ENTER] Confirmar");

    // Form 2 now covering the rest closes form 3.
    p.Forma(2).Valor = 40;
    EXPECT_EQ(p.SairValor(2), CampoPainel::bt_confirmar_fechamento);
    EXPECT_FALSE(p.Forma(3).Visivel);
    EXPECT_DOUBLE_EQ(p.Forma(3).Valor, 0);
    EXPECT_DOUBLE_EQ(p.Troco, 0);
    EXPECT_EQ(p.TextoConfirmar(), kMsgConfirmaFechamento);
}

TEST(PainelPagamento, ValorIgualOuMaiorFechaAsOutrasFormas) {
    PainelPagamento p(kFormas);
    p.Abrir(100);
    p.Forma(1).Valor = 50;
    p.SairValor(1);
    p.Forma(1).Valor = 120;
    EXPECT_EQ(p.SairValor(1), CampoPainel::bt_confirmar_fechamento);
    EXPECT_FALSE(p.Forma(2).Visivel);
    EXPECT_DOUBLE_EQ(p.Totalizador, 120);
    EXPECT_DOUBLE_EQ(p.Troco, 20);
    p.Forma(1).Valor = 100;
    p.SairValor(1);
    EXPECT_DOUBLE_EQ(p.Troco, 0);
}

// Forms the panel hid (the discount field put the whole amount back in form 1) pay nothing, whatever their
// fields still show: the sum and the change are those of the forms the sale records.
TEST(PainelPagamento, FormasEscondidasNaoSomam) {
    PainelPagamento p(kFormas);
    p.Abrir(6.50);
    p.Forma(1).Valor = 5.98;
    p.SairValor(1);
    p.Forma(2).Valor = 0.24;
    p.SairValor(2);
    p.Forma(3).Valor = 0.03;
    EXPECT_EQ(p.SairValor(3), CampoPainel::bt_confirmar_fechamento);
    EXPECT_DOUBLE_EQ(p.Troco, -0.25);

    p.AplicaDescAcre();
    ASSERT_FALSE(p.Forma(2).Visivel);
    p.Forma(2).Valor = 0.24; // read back from the hidden fields
    p.Forma(3).Valor = 0.03;
    p.SairValor(3);
    EXPECT_DOUBLE_EQ(p.Totalizador, 6.50);
    EXPECT_DOUBLE_EQ(p.Troco, 0);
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
    const std::vector<std::string> credito = {"Cartao Credito"};
    p.Forma(1).Indice = 2;
    EXPECT_EQ(p.EnterForma(1, credito, false), CampoPainel::cb_forma_parcela1);
    EXPECT_TRUE(p.Forma(1).ParcelasVisivel);
    PainelPagamento q(kFormas);
    q.Abrir(100);
    q.Forma(1).Indice = 2;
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
    ASSERT_TRUE(p.FinalizarComForma(2));
    EXPECT_EQ(p.NomeForma(1), "CHEQUE");
    EXPECT_DOUBLE_EQ(p.Forma(1).Valor, 105); // the surcharge included
    EXPECT_DOUBLE_EQ(p.Troco, 0);
    EXPECT_FALSE(p.FinalizarComForma(6));
}

TEST(PainelPagamento, DescontoOuAcrescimoDoCupom) {
    struct Case {
        int modo;
        double valor;
        double desconto, acrescimo, pagar;
    };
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
        p.Forma(1).Valor = 40;
        p.SairValor(1);
        p.ModoDescAcre = c.modo;
        p.ValorDescAcre = c.valor;
        p.AplicaDescAcre();
        EXPECT_DOUBLE_EQ(p.DescontoCupom, c.desconto);
        EXPECT_DOUBLE_EQ(p.AcrescimoCupom, c.acrescimo);
        EXPECT_DOUBLE_EQ(p.TotalPagar, c.pagar);
        EXPECT_DOUBLE_EQ(p.Forma(1).Valor, c.pagar);
        EXPECT_DOUBLE_EQ(p.Totalizador, c.pagar);
        EXPECT_DOUBLE_EQ(p.Troco, 0);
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
    EXPECT_TRUE(DescAcrePedeSupervisor(true, 0, false));
    EXPECT_FALSE(DescAcrePedeSupervisor(true, 0.01, false)); // a promotion discount lets it pass
    EXPECT_FALSE(DescAcrePedeSupervisor(true, 0, true));     // order module
    EXPECT_FALSE(DescAcrePedeSupervisor(false, 0, false));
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
    EXPECT_DOUBLE_EQ(p.TotalPagar, 80);
    p.AnulaDescAcre();
    EXPECT_EQ(p.ModoDescAcre, mdaDescontoPercentual);
    EXPECT_DOUBLE_EQ(p.ValorDescAcre, 0);
    EXPECT_DOUBLE_EQ(p.DescontoCupom, 0);
    EXPECT_DOUBLE_EQ(p.TotalPagar, 100);
    EXPECT_DOUBLE_EQ(p.Forma(1).Valor, 100);
}
