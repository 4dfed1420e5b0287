#include "sale/EntradaItem.h"

#include "fiscal/base/texto.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zv::sale;
using zv::base::Currency;

namespace {

// Cents as a Currency.
Currency Centavos(int64_t centavos) {
    return Currency::FromRaw(centavos * 100);
}

} // namespace

TEST(EntradaItem, TeclasDoCampoDeBarras) {
    struct Case {
        char32_t c;
        bool aceito;
    };
    const Case cases[] = {{U'0', true},   {U'9', true},  {U'A', true},  {U'z', true},   {U'*', true},
                          {U',', true},   {U'\b', true}, {U' ', true},  {U'\a', true},  {U'.', false},
                          {U'\'', false}, {U'-', false}, {U'ç', false}, {U'\r', false}, {U';', false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(CaractereAceitoBarra(c.c), c.aceito);
    }
}

TEST(EntradaItem, QuandoOItemEPesado) {
    struct Case {
        const char *entrada;
        bool puxaPeso;
        const char *unidade;
        bool pesado;
    };
    const Case cases[] = {
        {"123", true, "KG", true},
        {"123", true, "kg", true},   // the unit is upper-cased
        {"123", true, "PCKG", true}, // ends with KG
        {"123", true, "UN", false},
        {"123", false, "KG", false},  // BALANCA_PUXA_PESO 1
        {"2X123", true, "KG", false}, // typed quantity
        {"2x123", true, "KG", false},
        {"1,5*123", true, "KG", false},
        {"2000123001234", true, "KG", false},  // a scale label
        {"12345678901234", true, "KG", false}, // more than 13 characters
        {"1234567890123", true, "KG", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(EntradaPesavel(c.entrada, c.puxaPeso, c.unidade), c.pesado);
    }
    EXPECT_EQ(TextoPeso(0.35), "Peso: 0,350");
    EXPECT_EQ(TextoPeso(1234.5), "Peso: 1.234,500");
}

TEST(EntradaItem, LimitesDoCaixa) {
    struct Case {
        int limite;
        bool bloqueia;
        double total, qtde, estoque;
        const char *texto;
    };
    const Case cases[] = {
        {-1, false, 99999, 1, 0, ""},
        {0, false, 0.01, 1, 0, kMsgValorMaximo}, // 0 refuses every positive total
        {100, false, 100, 1, 0, ""},
        {100, false, 100.01, 1, 0, kMsgValorMaximo},
        {-1, true, 10, 2, 2, ""},
        {-1, true, 10, 2.001, 2, kMsgEstoqueNegativo},
        {-1, false, 10, 5, 0, ""},             // stock not blocked
        {50, true, 60, 5, 0, kMsgValorMaximo}, // the price limit comes first
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        const auto r = VerificaLimites({c.limite, c.bloqueia}, c.total, c.qtde, c.estoque);
        EXPECT_EQ(r.Texto, c.texto);
        EXPECT_EQ(r.Pausa, r ? 2 : 0);
    }
    EXPECT_FALSE(VerificaFracionado(1.5, "un")); // compared with "UN" exactly
    EXPECT_FALSE(VerificaFracionado(2, "UN"));
    EXPECT_EQ(VerificaFracionado(1.5, "UN").Texto, kMsgUnFracionado);
    EXPECT_EQ(VerificaValores(1, 0, 1).Texto, kMsgTotalZerado);
    EXPECT_EQ(VerificaValores(0, 1, 1).Texto, kMsgTotalZerado);
    EXPECT_EQ(VerificaValores(1, 1, -1).Texto, kMsgTotalZerado);
    EXPECT_FALSE(VerificaValores(1, 1, 1));
}

TEST(EntradaItem, QuantidadeETotalArredondados) {
    // Weighed: the weight rounded to the till's decimals.
    auto r = CalculaQtdeTotal(1, Currency(10), true, 0.3456, 2);
    EXPECT_DOUBLE_EQ(r.Qtde, 0.35);
    EXPECT_EQ(r.Total, Centavos(350));
    r = CalculaQtdeTotal(1, Currency(10), true, 0.3456, 3);
    EXPECT_DOUBLE_EQ(r.Qtde, 0.346);
    EXPECT_EQ(r.Total, Centavos(346));
    // Not weighed: the quantity to 3 decimals, the total to the till's.
    r = CalculaQtdeTotal(1.23456, Centavos(299), false, 0.5, 2);
    EXPECT_DOUBLE_EQ(r.Qtde, 1.235);
    EXPECT_EQ(r.Total, Centavos(369));
    // Half a cent exactly keeps the even cent: 1,235 x 0,50 = 0,6175 and 0,125 x 1,00 = 0,125.
    EXPECT_EQ(CalculaQtdeTotal(1.235, Centavos(50), false, 0, 3).Total, Currency::FromRaw(6180));
    EXPECT_EQ(CalculaQtdeTotal(0.125, Currency(1), false, 0, 2).Total, Centavos(12));
    EXPECT_EQ(CalculaQtdeTotal(0.135, Currency(1), false, 0, 2).Total, Centavos(14));
}

TEST(EntradaItem, TotalDigitado) {
    // 3 x 3.333 rounds to the typed 10.00: no stepping.
    auto r = QtdePorTotalDigitado(10.0, 3.0, 2, "########0.00");
    EXPECT_DOUBLE_EQ(r.Qtde, 3.333);
    EXPECT_EQ(r.Total, Currency(10));
    r = QtdePorTotalDigitado(5.0, 2.5, 2, "########0.00");
    EXPECT_DOUBLE_EQ(r.Qtde, 2.0);
    EXPECT_EQ(r.Total, Currency(5));
    EXPECT_DOUBLE_EQ(QtdePorTotalDigitado(5.0, 0, 2, "########0.00").Qtde, 0);
}

// A typed total that rounds to nothing still gives the smallest quantity, never zero; one beyond any
// quantity the till holds (or past the integer's range, which wrapped into a negative quantity) gives
// none, which the item edit refuses.
TEST(EntradaItem, TotalDigitadoForaDoAlcance) {
    struct Caso {
        double digitado, unitario, qtde;
        int64_t total; // cents
    };
    const Caso casos[] = {
        {0.004, 1000.0, 0.001, 100},      {0.001, 1.0, 0.001, 0}, {1e300, 1.0, 0, 0},
        {999999999999999.0, 0.001, 0, 0}, {1e9 * 5.0, 5.0, 0, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.digitado) + " / " + std::to_string(c.unitario));
        const auto r = QtdePorTotalDigitado(c.digitado, c.unitario, 2, "########0.00");
        EXPECT_DOUBLE_EQ(r.Qtde, c.qtde);
        EXPECT_EQ(r.Total, Centavos(c.total));
    }
}

TEST(EntradaItem, TotalDigitadoSempreTermina) {
    // Above 10.00 a step of 0.001 moves the total by more than a cent, so many typed totals cannot be
    // met: the search stops at the first quantity past the typed total, within one step of it.
    for (double unitario : {10.01, 12.34, 49.9, 99.99, 1234.56, 0.07, 3.0}) {
        for (double digitado : {0.01, 1.0, 10.0, 25.37, 50.0, 333.33, 999.99}) {
            SCOPED_TRACE(std::to_string(unitario) + " " + std::to_string(digitado));
            const auto r = QtdePorTotalDigitado(digitado, unitario, 2, "########0.00");
            EXPECT_GE(r.Qtde, 0.001);
            // Thousandths times cents, in hundred-thousandths; half a cent keeps the even cent.
            const int64_t exato = std::llround(r.Qtde * 1000) * std::llround(unitario * 100);
            int64_t centavos = exato / 1000;
            if (exato % 1000 > 500 || (exato % 1000 == 500 && centavos % 2 != 0))
                ++centavos;
            EXPECT_EQ(r.Total, Centavos(centavos));
            if (digitado >= unitario * 0.001) {
                EXPECT_LE(std::fabs(r.Total.ToDouble() - digitado), unitario * 0.001 + 0.01);
            }
        }
    }
}

TEST(EntradaItem, PrecoDigitadoDescontoOuAcrescimo) {
    auto d = DiferencaUnitario(8.0, 10.0);
    EXPECT_DOUBLE_EQ(d.Desconto, 2.0);
    EXPECT_DOUBLE_EQ(d.Acrescimo, 0);
    d = DiferencaUnitario(10.5, 10.0);
    EXPECT_DOUBLE_EQ(d.Acrescimo, 0.5);
    d = DiferencaUnitario(9.999, 10.0); // equal with two decimals
    EXPECT_DOUBLE_EQ(d.Desconto, 0);
    EXPECT_DOUBLE_EQ(d.Acrescimo, 0);

    struct Case {
        double desconto, unitario;
        int senha;
        double maximo;
        bool supervisor;
    };
    const Case cases[] = {
        {2.0, 10.0, 1, 10, true},  // 20 % above 10 %
        {2.0, 10.0, 1, 25, false}, // 20 % within 25 %
        {2.0, 10.0, 1, 20, false}, // exactly the maximum
        {2.0, 10.0, 1, 0, true},   // no maximum: always asked
        {2.0, 10.0, 0, 10, false}, // SenhaDesconto off
        {0, 10.0, 1, 0, false},    // no discount
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maximo);
        EXPECT_EQ(DescontoPedeSupervisor(c.desconto, c.unitario, c.senha, c.maximo), c.supervisor);
    }
}
