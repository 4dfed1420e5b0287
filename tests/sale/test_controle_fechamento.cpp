// The closing's controller on its own: the payment panel driven over an open coupon, the ports' fakes and
// the steps of a sale played by the test, with no sale session around it (nor a screen: each field's exit
// rule runs as the cashier leaves it).

#include "sale/ServicosFalsos.h"

#include "app/Contexto.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleFechamento.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/NotaPendente.h"
#include "sale/RecoveryStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

using base::Currency;

Currency centavos(long long c) {
    return Currency::FromDouble(static_cast<double>(c) / 100.0);
}

// The sale's steps the closing runs: what it changes is recorded, the confirmation keeps the amounts.
struct VendaDoTeste : test::ServicosFalsos, test::PassosFalsos {
    using ServicosFalsos::ServicosFalsos;
};

// An open coupon of 63,70 and the controller over it.
struct FechamentoSemSessao {
    test::SessaoTeste t;
    app::TContexto &ctx = *t.b.contexto;
    VendaDoTeste venda{ctx};
    Cupom aberto;
    CouponState cupom;
    RecoveryStore temp{*t.b.conexao, ctx.modulo.CodCaixa};
    NotaPendente notaPendente{venda, temp};
    ControleCartoes cartoes{venda, aberto};
    ControleFechamento c{VendaFechamento{venda, venda, aberto, cupom, temp, notaPendente, cartoes}};

    FechamentoSemSessao() {
        cupom.FlagsAbertura();
        aberto.total = centavos(6370);
        ctx.modulo.DescAcres = "1111";
        ctx.modulo.AutorizaDescAcres = false;
    }
    ~FechamentoSemSessao() { cupom.ZerarFlags(); }
    PainelPagamento &p() { return c.painel; }
};

// F3, a discount of 3,70 in R$, part in one form and the rest in cash with change: the confirmation gets
// the two payments and the change the cashier is owed; the same form chosen again in the second combo is
// refused there and nothing moves on.
TEST(FechamentoSemSessao, TwoFormsWithChangeAndARepeatedFormRefused) {
    FechamentoSemSessao f;
    f.c.FecharCupom1Click();
    ASSERT_TRUE(f.c.painelAberto);
    EXPECT_EQ(f.p().TotalPagar, centavos(6370));

    f.p().ModoDescAcre = mdaDescontoValor;
    f.p().ValorDescAcre = 3.70;
    f.c.ED_DESC_ACREKeyPress();
    const long long pagar = 6370 - 370;
    EXPECT_EQ(f.p().TotalPagar, centavos(pagar));
    EXPECT_EQ(f.p().DescontoCupom, centavos(370));

    const int cheque = f.p().IndiceForma("CHEQUE");
    f.p().Forma(1).Indice = cheque;
    f.c.cb_formaKeyPress(1);
    f.p().Forma(1).Valor = centavos(2500);
    f.c.ed_formaKeyPress(1);
    ASSERT_TRUE(f.p().Forma(2).Visivel);
    EXPECT_EQ(f.p().Forma(2).Valor, centavos(pagar - 2500)); // the rest proposed

    f.p().Forma(2).Indice = cheque;
    EXPECT_FALSE(f.c.cb_formaExit(2));
    EXPECT_EQ(f.venda.ultimo, kMsgFormaJaUtilizada);
    EXPECT_EQ(f.p().Forma(2).Indice, cheque); // left for the cashier to change

    f.p().Forma(2).Indice = f.p().IndiceForma("DINHEIRO");
    EXPECT_TRUE(f.c.cb_formaExit(2));
    f.p().Forma(2).Valor = centavos(5000);
    f.c.ed_formaKeyPress(2);
    const long long troco = 2500 + 5000 - pagar;
    EXPECT_EQ(f.p().Troco, centavos(troco));

    f.c.bt_confirmar_fechamentoClick();
    ASSERT_TRUE(f.venda.confirmado);
    const ValoresFechamento &v = *f.venda.confirmado;
    EXPECT_EQ(f.venda.modoConfirmado, mdaDescontoValor);
    EXPECT_EQ(v.totalPagar, centavos(pagar));
    EXPECT_EQ(v.troco, centavos(troco));
    EXPECT_EQ(v.pagamentos[0].forma, "CHEQUE");
    EXPECT_EQ(v.pagamentos[0].valor, centavos(2500));
    EXPECT_EQ(v.pagamentos[1].forma, "DINHEIRO");
    EXPECT_EQ(v.pagamentos[1].valor, centavos(5000));
    EXPECT_TRUE(v.pagamentos[2].forma.empty());
    // The open coupon holds the same payments (its recovery and the cancellations read them there).
    EXPECT_EQ(f.aberto.pagamentos[1].forma, "DINHEIRO");
}

// Esc leaves the panel: the coupon forgets the discount typed there and is told it changed.
TEST(FechamentoSemSessao, CancelLeavesThePanelAndDropsItsDiscount) {
    FechamentoSemSessao f;
    f.c.FecharCupom1Click();
    f.p().ModoDescAcre = mdaDescontoValor;
    f.p().ValorDescAcre = 3.70;
    f.c.ED_DESC_ACREKeyPress();
    f.venda.passos.clear();

    f.c.Cancelar1Click();
    EXPECT_FALSE(f.c.painelAberto);
    EXPECT_EQ(f.venda.passos,
              (std::vector<std::string>{"CupomAlterado", "SomaDescontosItens", "GuardaDescAcre"}));
    EXPECT_EQ(f.aberto.acrescimo, Currency());
    EXPECT_FALSE(f.venda.confirmado);
}

// The card transactions are named by the open coupon's own number and the day and time it opened: a card
// of this sale is never filed under another coupon's number.
TEST(FechamentoSemSessao, CardsNamedByTheOpenCouponNotByTheCounter) {
    FechamentoSemSessao f;
    f.aberto.numero = "000123";
    f.aberto.abertura = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7));
    EXPECT_EQ(f.cartoes.CupomTef(), "000123");
    EXPECT_EQ(f.cartoes.VendaTef(), "000123|20261217|090507");
}

} // namespace
} // namespace zv::sale
