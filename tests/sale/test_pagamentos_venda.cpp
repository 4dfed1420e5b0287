#include "sale/PagamentosVenda.h"

#include "app/VariaveisModulo.h"
#include "tests/sale/Dinheiro.h"

#include <gtest/gtest.h>

namespace zv::sale {
namespace {

using teste::R;

app::TVariaveisModulo listas() {
    app::TVariaveisModulo m;
    m.FormasDinheiro = {"DINHEIRO"};
    m.FormasCartaoDebito = {"CARTAO DEBITO", "DEBITO ELO"};
    m.FormasCartaoCredito = {"CARTAO CREDITO"};
    m.FormasCheque = {"CHEQUE"};
    return m;
}

struct Pago {
    const char *forma = "";
    double valor = 0;
};

ValoresFechamento valores(std::array<Pago, 3> pagamentos, double totalPagar) {
    ValoresFechamento v;
    for (size_t n = 0; n < pagamentos.size(); ++n)
        v.pagamentos[n] = {pagamentos[n].forma, R(pagamentos[n].valor), 1};
    v.totalPagar = R(totalPagar);
    for (const auto &p : v.pagamentos)
        v.totalizador += p.valor;
    v.troco = v.totalizador - v.totalPagar;
    return v;
}

TEST(PagamentosVenda, RefusalTextsOfTheChecks) {
    struct Case {
        const char *nome;
        ValoresFechamento v;
        const char *recusa;
    };
    auto comDesconto = valores({{{"DINHEIRO", 10}}}, 10);
    comDesconto.descAcre = -1;
    auto totalNegativo = valores({{{"DINHEIRO", 0}}}, -5);
    totalNegativo.troco = R(0);
    auto centavo = valores({{{"DINHEIRO", 23.89}}}, 23.9);
    centavo.troco = R(0); // the panel shows no change while the amount falls short
    auto trocoNegativo = valores({{{"DINHEIRO", 10}}}, 10);
    trocoNegativo.troco = R(-0.01);
    const Case cases[] = {
        {"exact cash", valores({{{"dinheiro", 23.9}}}, 23.9), ""},
        {"cash with change", valores({{{"DINHEIRO", 50}}}, 23.9), ""},
        {"card and cash with change", valores({{{"CARTAO DEBITO", 20}, {"DINHEIRO", 10}}}, 23.9), ""},
        {"change with a card only", valores({{{"CARTAO CREDITO", 30}}}, 23.9),
         "Troco somente com formas em dinheiro"},
        {"voucher with change", valores({{{"TROCA", 30}}}, 23.9), ""},
        {"voucher in payment 2 is no cash", valores({{{"CHEQUE", 10}, {"TROCA", 20}}}, 23.9),
         "Troco somente com formas em dinheiro"},
        {"cash equal to the change", valores({{{"CHEQUE", 20}, {"DINHEIRO", 5}}}, 20),
         "Valor em dinheiro menor que o troco"},
        {"negative change", trocoNegativo, "Troco não pode ser negativo!"},
        {"negative payment", valores({{{"DINHEIRO", 30}, {"CHEQUE", -1}}}, 29),
         "Pagamento não pode ser negativo!"},
        {"negative discount", comDesconto, "Existe valor negativo!"},
        {"negative amount to pay", totalNegativo, "Existe valor negativo!"},
        {"one cent short", centavo, "Valor lançado é inferior ao total do cupom!"},
        {"sums with binary noise", valores({{{"DINHEIRO", 0.1}, {"CHEQUE", 0.2}}}, 0.3), ""},
    };
    const auto m = listas();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(VerificaPagamentos(c.v, m), c.recusa);
    }
}

TEST(PagamentosVenda, CardArraysInTheOrderDebitCreditWallet) {
    const auto m = listas();
    const auto v = valores({{{"CARTEIRA DIGITAL", 5}, {"CARTAO CREDITO", 10}, {"DEBITO ELO", 8}}}, 23);
    const auto c = MontaCartoes(v, m);
    EXPECT_EQ(c.tipos, (std::vector<std::string>{"04", "03", "05"}));
    EXPECT_EQ(c.valores, (std::vector<base::Currency>{8, 10, 5}));
    EXPECT_EQ(c.totalCartoes, R(18)); // the wallet is no card amount
    EXPECT_EQ(VerificaCartoes(v, c), "");

    // Within a kind, list order first: "CARTAO DEBITO" comes before "DEBITO ELO".
    const auto dois = MontaCartoes(valores({{{"DEBITO ELO", 3}, {"CARTAO DEBITO", 4}}}, 7), m);
    EXPECT_EQ(dois.valores, (std::vector<base::Currency>{4, 3}));

    const auto demais = valores({{{"CARTAO CREDITO", 30}}}, 23.9);
    EXPECT_EQ(VerificaCartoes(demais, MontaCartoes(demais, m)), "Valor em Cartão maior que o cupom!");
    const auto carteira = valores({{{"CARTEIRA DIGITAL", 30}}}, 23.9);
    EXPECT_EQ(VerificaCartoes(carteira, MontaCartoes(carteira, m)), "");
}

TEST(PagamentosVenda, OneDocumentPerSale) {
    EXPECT_EQ(EscolheDocumento(true, false), TipoDocumento::NFCe);
    EXPECT_EQ(EscolheDocumento(true, true), TipoDocumento::SAT); // never an NFC-e and a CF-e together
    EXPECT_EQ(EscolheDocumento(false, false), TipoDocumento::Comprovante);
    EXPECT_EQ(EscolheDocumento(false, true), TipoDocumento::Comprovante);
    EXPECT_TRUE(EscolheuTef(valores({{{"DINHEIRO", 1}, {"TEF", 2}}}, 3)));
    EXPECT_FALSE(EscolheuTef(valores({{{"DINHEIRO", 1}}}, 1)));
}

// A voucher pays for goods, never cash: its TROCA above the amount to pay (a coupon discount given after
// the voucher was read) is refused; change that comes out of the cash paid beside it is not.
TEST(PagamentosVenda, TrocaNaoDaTroco) {
    struct Case {
        const char *nome;
        std::array<Pago, 3> pagamentos;
        double totalPagar;
        bool recusa;
    };
    const Case casos[] = {
        {"voucher above the discounted total", {{{"TROCA", 25.90}}}, 23.31, true},
        {"voucher above the total, cash beside it", {{{"TROCA", 25.90}, {"DINHEIRO", 5}}}, 23.31, true},
        {"voucher equal to the total", {{{"TROCA", 25.90}}}, 25.90, false},
        {"change out of the cash", {{{"TROCA", 25.90}, {"DINHEIRO", 20}}}, 40.90, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string r = VerificaTroca(valores(c.pagamentos, c.totalPagar), "123456789012", R(25.90),
                                            listas().FormasDinheiro);
        EXPECT_EQ(r.empty(), !c.recusa) << r;
        if (c.recusa) {
            EXPECT_EQ(r, "Voucher de troca de R$ 25,90 maior que o total da venda (R$ 23,31): o voucher não "
                         "dá troco.");
        }
    }
}

// Change leaves the drawer in cash: beside a voucher it never exceeds the cash paid, or a card (or cheque)
// paid over the rest would turn the voucher into cash. The voucher counts as no cash, even when the store
// lists TROCA among its cash forms.
TEST(PagamentosVenda, TrocoDaVendaComVoucherSoDoDinheiro) {
    struct Case {
        const char *nome;
        std::array<Pago, 3> pagamentos;
        double totalPagar;
        bool recusa;
    };
    const Case casos[] = {
        {"card over the rest", {{{"TROCA", 20}, {"CARTAO CREDITO", 10}}}, 23.90, true},
        {"cheque over the rest", {{{"TROCA", 20}, {"CHEQUE", 5}}}, 23.90, true},
        {"card and too little cash", {{{"TROCA", 20}, {"CARTAO DEBITO", 5}, {"DINHEIRO", 1}}}, 23.90, true},
        {"card exact, cash with change",
         {{{"TROCA", 20}, {"CARTAO DEBITO", 2}, {"DINHEIRO", 5}}},
         23.90,
         false},
        {"cash with change", {{{"TROCA", 20}, {"DINHEIRO", 10}}}, 23.90, false},
        {"no change", {{{"TROCA", 20}, {"CARTAO CREDITO", 3.90}}}, 23.90, false},
    };
    auto m = listas();
    m.FormasDinheiro.push_back("TROCA");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto v = valores(c.pagamentos, c.totalPagar);
        // What the legacy checks let through is refused by the voucher's own.
        const std::string r = VerificaPagamentos(v, listas()).empty()
                                  ? VerificaTroca(v, "123456789012", R(20), m.FormasDinheiro)
                                  : VerificaPagamentos(v, listas());
        EXPECT_EQ(r, c.recusa ? "Troco somente com formas em dinheiro" : "");
    }
}

} // namespace
} // namespace zv::sale
