// The closing and payment panel on the sale screen, driven by the keys a cashier presses.

#include "sale/FakesVenda.h"

#include "app/Senha.h"
#include "app/frmmodulo.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zv::sale;
using zv::test::SessaoTeste;

namespace {

// A sale screen with an open coupon of a given total and the till's payment forms.
struct TelaFechamento {
    SessaoTeste t;
    std::unique_ptr<TfrmVenda> frm;
    PainelFechamento *p = nullptr;

    explicit TelaFechamento(double total, const std::string &sql = "") {
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1");
        if (!sql.empty())
            t.b.Sql(sql);
        auto &formas = t.b.modulo().tbForma_Pgto;
        formas.clear();
        for (const char *nome : {"DINHEIRO", "CHEQUE", "CARTAO CREDITO", "TEF", "TROCA"})
            formas.push_back({nome, 0, 0, static_cast<int>(formas.size()) + 1, 0});
        t.b.v().FormasCartaoCredito = {"CARTAO CREDITO"};
        t.b.v().DescAcres = "1111";
        frm = std::make_unique<TfrmVenda>(*t.b.contexto, t.NovaSessao());
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        auto &s = frm->sessao();
        s.cupom.FlagsAbertura();
        s.cupomAberto.total = zv::base::Currency::FromDouble(total);
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    ~TelaFechamento() {
        frm->sessao().cupom.ZerarFlags();
        frm->close();
    }
    SaleSession &s() { return frm->sessao(); }
    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), k, m); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    bool exibiu(const std::string &texto) { return t.DisplayLog().find(texto) != std::string::npos; }
    // As a cashier types: each key goes to whichever field has the focus at that moment.
    void teclaATecla(const QString &texto) {
        for (const QChar c : texto)
            QTest::keyClick(foco(), c.toLatin1());
    }
};

// The share of a widget's pixels in the panel's focus colour (yellow).
double fracaoAmarela(QWidget *w) {
    const QImage img = w->grab().toImage();
    int amarelos = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            amarelos += img.pixelColor(x, y) == QColor(255, 255, 0);
    return img.isNull() ? 0 : double(amarelos) / (img.width() * img.height());
}

} // namespace

TEST(PainelFechamento, F3AbreComOTotalNaForma1) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    ASSERT_TRUE(f.p->isVisible());
    EXPECT_FALSE(f.frm->pn_principal->isEnabled());
    EXPECT_EQ(f.frm->MenuAtivo(), "pop_fechamento");
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00");
    EXPECT_EQ(f.p->ed_forma[0]->text(), "100,00");
    EXPECT_EQ(f.p->cb_forma[0]->currentText(), "DINHEIRO");
    EXPECT_EQ(f.p->cb_desc_acre->currentText(), "Desconto - %:");
    EXPECT_FALSE(f.p->cb_forma[1]->isVisible());
    EXPECT_EQ(f.foco(), f.p->ED_DESC_ACRE);
    EXPECT_EQ(f.frm->lb_produto->text().toStdString(), kMsgInformeDesconto);

    // Esc leaves with the coupon still open.
    f.tecla(Qt::Key_Escape);
    EXPECT_FALSE(f.p->isVisible());
    EXPECT_TRUE(f.frm->pn_principal->isEnabled());
    EXPECT_EQ(f.foco(), f.frm->ed_barra);
    EXPECT_EQ(f.frm->lb_produto->text().toStdString(), kMsgInformeProduto);
    EXPECT_TRUE(f.s().cupom.Aberto());
}

TEST(PainelFechamento, SemCupomOuZerado) {
    TelaFechamento f(0);
    f.tecla(Qt::Key_F3);
    EXPECT_FALSE(f.p->isVisible());
    EXPECT_TRUE(f.exibiu(kMsgCupomZerado));
    f.s().cupom.ZerarFlags();
    f.frm->ed_barra->setFocus();
    f.tecla(Qt::Key_F3);
    EXPECT_FALSE(f.p->isVisible());
    EXPECT_TRUE(f.exibiu(kMsgSemCupomAberto));
    EXPECT_EQ(f.t.pausa->pausas, (std::vector<int>{1000, 1000}));
}

// Forms 2 and 3 both repeating form 1: the cashier leaving form 3 for form 2 is refused on form 3, which
// keeps the focus; the two refusals never send the focus back and forth.
TEST(PainelFechamento, DuasFormasRepetidasNaoDisputamOFoco) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_Return); // no discount
    f.tecla(Qt::Key_Return); // DINHEIRO
    f.digita("30,00");
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), f.p->cb_forma[1]);
    f.tecla(Qt::Key_Return); // CHEQUE
    f.digita("30,00");
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), f.p->cb_forma[2]);
    f.p->cb_forma[1]->setCurrentIndex(0);
    f.p->cb_forma[2]->setCurrentIndex(0);
    f.p->cb_forma[1]->setFocus();
    EXPECT_TRUE(f.exibiu(kMsgFormaJaUtilizada));
    EXPECT_EQ(f.foco(), f.p->cb_forma[2]);
}

TEST(PainelFechamento, FormasRestanteRepetidaETroco) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_Return); // no discount: on to form 1
    EXPECT_EQ(f.foco(), f.p->cb_forma[0]);
    EXPECT_EQ(f.frm->lb_produto->text(), "Escolha a Forma de Pagamento...(F11 Retorna)");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->ed_forma[0]);
    EXPECT_EQ(f.frm->lb_produto->text(), "Informe o valor para DINHEIRO...(F11 Retorna)");
    f.digita("60,00");
    f.tecla(Qt::Key_Return);
    ASSERT_TRUE(f.p->cb_forma[1]->isVisible());
    EXPECT_EQ(f.foco(), f.p->cb_forma[1]);
    EXPECT_EQ(f.p->cb_forma[1]->currentText(), "CHEQUE");
    EXPECT_EQ(f.p->ed_forma[1]->text(), "40,00");
    EXPECT_EQ(f.p->ed_totalizador->text(), "60,00");
    // 40,00 still owed: no change, never a negative one.
    EXPECT_EQ(f.p->ed_troco->text(), "0,00");

    // Form 1's form chosen again in form 2: refused, the combo keeps the focus.
    f.p->cb_forma[1]->setCurrentIndex(0);
    f.tecla(Qt::Key_Return);
    EXPECT_TRUE(f.exibiu(kMsgFormaJaUtilizada));
    EXPECT_EQ(f.foco(), f.p->cb_forma[1]);

    // F11 goes back to form 1's amount; 120,00 there closes form 2 and shows the change in red.
    f.tecla(Qt::Key_F11);
    EXPECT_EQ(f.foco(), f.p->ed_forma[0]);
    f.digita("120,00");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->bt_confirmar_fechamento);
    EXPECT_FALSE(f.p->cb_forma[1]->isVisible());
    EXPECT_EQ(f.p->ed_troco->text(), "20,00");
    EXPECT_EQ(f.p->ed_troco->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(f.frm->lb_produto->text(), "Troco: R$ 20,00  - [ENTER] Confirmar");

    // What the confirmation reads.
    f.s().fechamento.LerPainel();
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].forma, "DINHEIRO");
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].valor, zv::base::Currency::FromDouble(120));
    EXPECT_EQ(f.s().cupomAberto.pagamentos[1].forma, "");
    EXPECT_EQ(f.s().fechamento.painel.Troco, zv::base::Currency::FromDouble(20));
    // A hidden form's field still showing an amount pays nothing.
    f.p->ed_forma[1]->setText("40,00");
    f.s().fechamento.LerPainel();
    EXPECT_EQ(f.s().fechamento.painel.Forma(2).Valor, zv::base::Currency::FromDouble(0));
    EXPECT_EQ(f.s().cupomAberto.pagamentos[1].valor, zv::base::Currency::FromDouble(0));
}

// The payments typed again from form 1 while forms 2 and 3 still show the amounts typed before: form 2's box
// given the form form 3 holds is refused there, as a repeated form is, and keeps the focus. Its old amount
// is not taken as paid: form 3 stays, the panel does not jump to CONFIRMAR with a change the cashier never
// typed.
TEST(PainelFechamento, FormaRepetidaAoRefazerOsPagamentosFicaNaCaixa) {
    TelaFechamento f(268.81);
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_Return); // no discount
    const std::pair<int, const char *> antes[] = {{1, "64,39"}, {3, "156,57"}, {0, "47,85"}};
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(f.foco(), f.p->cb_forma[n]);
        f.p->cb_forma[n]->setCurrentIndex(antes[n].first);
        f.tecla(Qt::Key_Return);
        f.digita(antes[n].second);
        f.tecla(Qt::Key_Return);
    }
    ASSERT_EQ(f.foco(), f.p->bt_confirmar_fechamento);

    f.p->cb_forma[0]->setFocus();
    f.p->cb_forma[0]->setCurrentIndex(3); // TEF, as form 2 (TEF may repeat)
    f.tecla(Qt::Key_Return);
    f.digita("182,14");
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), f.p->cb_forma[1]);
    f.tecla(Qt::Key_Home); // DINHEIRO, which form 3 holds
    f.tecla(Qt::Key_Return);
    EXPECT_TRUE(f.exibiu(kMsgFormaJaUtilizada));
    EXPECT_EQ(f.foco(), f.p->cb_forma[1]);
    EXPECT_TRUE(f.p->cb_forma[2]->isVisible());
    EXPECT_EQ(f.frm->lb_produto->text().toStdString(), PainelPagamento::PromptForma(2));

    // Another form there goes on to its amount, as typed now.
    f.p->cb_forma[1]->setCurrentIndex(1); // CHEQUE
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), f.p->ed_forma[1]);
    f.digita("86,67");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->bt_confirmar_fechamento);
    EXPECT_FALSE(f.p->cb_forma[2]->isVisible());
    f.s().fechamento.LerPainel();
    EXPECT_EQ(f.s().cupomAberto.pagamentos[1].forma, "CHEQUE");
    EXPECT_EQ(f.s().fechamento.painel.Totalizador, zv::base::Currency::FromDouble(268.81));
}

// After the discount's Enter the keys are on the payment form's box: it shows so, and the amount typed
// there (the cash the customer hands over) is the form's amount, with its change; never lost, leaving
// the total to be confirmed as paid exactly.
TEST(PainelFechamento, ValorDigitadoNaFormaVaiParaOValorComFocoVisivel) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_Return); // no discount
    ASSERT_EQ(f.foco(), f.p->cb_forma[0]);
    EXPECT_GT(fracaoAmarela(f.p->cb_forma[0]), 0.5);
    EXPECT_LT(fracaoAmarela(f.p->ed_forma[0]), 0.1);

    f.teclaATecla("150");
    EXPECT_EQ(f.foco(), f.p->ed_forma[0]);
    EXPECT_EQ(f.p->ed_forma[0]->text(), "150");
    EXPECT_EQ(f.p->cb_forma[0]->currentText(), "DINHEIRO");
    EXPECT_GT(fracaoAmarela(f.p->ed_forma[0]), 0.5);
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->bt_confirmar_fechamento);
    EXPECT_EQ(f.p->ed_totalizador->text(), "150,00");
    EXPECT_EQ(f.p->ed_troco->text(), "50,00");
    EXPECT_EQ(f.frm->lb_produto->text(), "Troco: R$ 50,00  - [ENTER] Confirmar");

    // Another form chosen first, then its amount with decimals, straight from the box.
    f.p->cb_forma[0]->setFocus();
    ASSERT_EQ(f.foco(), f.p->cb_forma[0]);
    f.tecla(Qt::Key_Down);
    EXPECT_EQ(f.p->cb_forma[0]->currentText(), "CHEQUE");
    f.teclaATecla("40,5");
    EXPECT_EQ(f.p->ed_forma[0]->text(), "40,5");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->cb_forma[1]);
    EXPECT_EQ(f.p->ed_forma[1]->text(), "59,50");
    f.s().fechamento.LerPainel();
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].forma, "CHEQUE");
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].valor, zv::base::Currency::FromDouble(40.5));
}

TEST(PainelFechamento, CartaoDeCreditoSemTEFPedeParcelas) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_Return);
    f.p->cb_forma[0]->setCurrentIndex(2);
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), f.p->cb_forma_parcela[0]);
    f.p->cb_forma_parcela[0]->setCurrentIndex(2);
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.foco(), f.p->ed_forma[0]);
    f.tecla(Qt::Key_Return);
    f.s().fechamento.LerPainel();
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].forma, "CARTAO CREDITO");
    EXPECT_EQ(f.s().cupomAberto.pagamentos[0].parcelas, 3);
}

TEST(PainelFechamento, DescontoDoCupomEModos) {
    TelaFechamento f(100);
    f.tecla(Qt::Key_F3);
    f.digita("10");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "90,00");
    EXPECT_EQ(f.p->ed_forma[0]->text(), "90,00");
    EXPECT_DOUBLE_EQ(f.s().cupomAberto.desconto.ToDouble(), 10);

    // Back to 0: the whole total again, forms 2 and 3 hidden.
    f.p->ED_DESC_ACRE->setFocus();
    f.digita("0");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00");
    EXPECT_DOUBLE_EQ(f.s().cupomAberto.desconto.ToDouble(), 0);

    // F6 while in the field: the next mode; a surcharge in R$.
    f.p->ED_DESC_ACRE->setFocus();
    f.tecla(Qt::Key_F6);
    f.tecla(Qt::Key_F6);
    f.tecla(Qt::Key_F6);
    EXPECT_EQ(f.p->cb_desc_acre->currentText(), "Acréscimo - R$:");
    EXPECT_EQ(f.frm->lb_produto->text(), "Informe o valor do Acréscimo em R$... (F6 Altera)");
    f.digita("5,50");
    f.tecla(Qt::Key_Return);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "105,50");
    EXPECT_DOUBLE_EQ(f.s().cupomAberto.acrescimo.ToDouble(), 5.5);

    // A negative value is refused and the field keeps the focus.
    f.p->ED_DESC_ACRE->setFocus();
    f.digita("-5");
    f.tecla(Qt::Key_Return);
    EXPECT_TRUE(f.exibiu(kMsgValorNegativo));
    EXPECT_EQ(f.foco(), f.p->ED_DESC_ACRE);
}

TEST(PainelFechamento, ModoProibidoPeloCaixa) {
    TelaFechamento f(100);
    f.t.b.v().DescAcres = "1010";
    f.tecla(Qt::Key_F3);
    f.tecla(Qt::Key_F6); // "Desconto - R$:" is forbidden
    ASSERT_FALSE(f.t.dialogos->vistos.empty());
    EXPECT_EQ(f.t.dialogos->vistos.back().texto, "Sistema não é permitido a dar Desconto - R$:");
    EXPECT_EQ(f.t.dialogos->vistos.back().titulo, "Zorvanatec");
    EXPECT_EQ(f.p->cb_desc_acre->currentIndex(), mdaDescontoPercentual);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00");
}

TEST(PainelFechamento, DescontoPedeSupervisorNoPainelDeSenha) {
    TelaFechamento f(100);
    f.t.b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (20, 'GERENTE', '" +
              zv::app::GerarHashSenha("4321") + "', '4', 1)");
    f.t.b.v().AutorizaDescAcres = true;
    auto *ed_senha = f.frm->findChild<QLineEdit *>("ed_senha");
    auto *lb_cancelar = f.frm->findChild<QLabel *>("lb_cancelar");
    ASSERT_TRUE(ed_senha && lb_cancelar);
    f.tecla(Qt::Key_F3);
    f.digita("10");
    f.tecla(Qt::Key_Return);
    ASSERT_TRUE(f.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(lb_cancelar->text(), "Desc/Acresc Cupom");
    EXPECT_EQ(f.foco(), ed_senha);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00"); // not counted before the supervisor answers
    f.digita("0000");
    f.tecla(Qt::Key_Return);
    EXPECT_TRUE(f.exibiu(kMsgNaoAutorizado));
    EXPECT_TRUE(f.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00");
    EXPECT_DOUBLE_EQ(f.s().cupomAberto.desconto.ToDouble(), 0);
    f.tecla(Qt::Key_Escape);
    EXPECT_FALSE(f.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(f.foco(), f.p->cb_forma[0]);
    EXPECT_EQ(f.p->ed_total_pagar->text(), "100,00");
    EXPECT_TRUE(f.t.janelas->abertas.empty()); // no separate supervisor box

    f.p->ED_DESC_ACRE->setFocus();
    f.digita("10");
    f.tecla(Qt::Key_Return);
    ASSERT_EQ(f.foco(), ed_senha);
    f.digita("4321");
    f.tecla(Qt::Key_Return);
    EXPECT_FALSE(f.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(f.p->ed_total_pagar->text(), "90,00");
    EXPECT_DOUBLE_EQ(f.s().cupomAberto.desconto.ToDouble(), 10);
    EXPECT_EQ(f.s().modulo().CodSupervisor, 20);
    EXPECT_EQ(f.foco(), f.p->cb_forma[0]);
    EXPECT_EQ(f.frm->MenuAtivo(), "pop_fechamento");
}

// The promotions the coupon earned are no discount the cashier gives: neither the supervisor nor the till's
// choice of the discount modes the cashier may type (none of them, or no amount in R$) takes them away.
TEST(PainelFechamento, DescontoDePromocaoSemSupervisor) {
    for (const char *modos : {"1111", "1010", ""}) {
        SCOPED_TRACE(modos);
        TelaFechamento f(100);
        f.t.b.v().AutorizaDescAcres = true;
        f.t.b.v().DescAcres = modos;
        f.s().cupomAberto.descontoPromocoes = 7.5;
        f.tecla(Qt::Key_F3);
        EXPECT_TRUE(f.t.janelas->abertas.empty());
        EXPECT_TRUE(f.t.dialogos->vistos.empty());
        EXPECT_EQ(f.p->cb_desc_acre->currentText(), "Desconto - R$:");
        EXPECT_EQ(f.p->ed_total_pagar->text(), "92,50");
        EXPECT_EQ(f.s().cupomAberto.desconto, zv::base::Currency::FromDouble(7.5));
        EXPECT_EQ(f.foco(), f.p->cb_forma[0]);
    }
}

// The voucher's bar code is the EAN-13 of its 12-digit number: the 13 scanned digits find it when the
// check digit agrees, and so do the 12 digits printed under the code, typed.
TEST(PainelFechamento, VoucherDeTrocaPeloCodigoDeBarrasOuPelosDozeDigitos) {
    struct Caso {
        const char *lido;
        bool achado;
    };
    const Caso casos[] = {{"7891000100103", true}, {"789100010010", true}, {"7891000100104", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.lido);
        TelaFechamento f(100,
                         "INSERT INTO TROCA (CODIGO, IDENT, COD_CUPOM, VALOR) VALUES (1, '789100010010', "
                         "'000010', 30)");
        f.tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        auto *voucher = f.frm->findChild<QLineEdit *>("rz_voucher_troca");
        ASSERT_NE(voucher, nullptr);
        QTest::keyClicks(voucher, c.lido);
        QTest::keyClick(voucher, Qt::Key_Return);
        EXPECT_EQ(f.p->isVisible(), c.achado);
        EXPECT_EQ(f.exibiu("Voucher não encontrado ou já resgatado."), !c.achado);
        EXPECT_EQ(f.s().cupomAberto.voucherTroca, c.achado ? "789100010010" : "");
    }
}

TEST(PainelFechamento, VoucherDeTrocaReservadoNaoResgatado) {
    TelaFechamento f(100,
                     "INSERT INTO TROCA (CODIGO, IDENT, COD_CUPOM, VALOR) VALUES (1, 'V123', '000010', 30)");
    f.tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    auto *voucher = f.frm->findChild<QLineEdit *>("rz_voucher_troca");
    ASSERT_NE(voucher, nullptr);
    ASSERT_EQ(f.foco(), voucher);
    QTest::keyClicks(voucher, "V999");
    QTest::keyClick(voucher, Qt::Key_Return);
    EXPECT_TRUE(f.exibiu("Voucher não encontrado ou já resgatado."));
    EXPECT_FALSE(f.p->isVisible());

    f.frm->ed_barra->setFocus();
    f.tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(voucher, "V123");
    QTest::keyClick(voucher, Qt::Key_Return);
    ASSERT_TRUE(f.p->isVisible());
    EXPECT_EQ(f.p->cb_forma[0]->currentText(), "TROCA");
    EXPECT_EQ(f.p->ed_forma[0]->text(), "30,00");
    EXPECT_EQ(f.p->ed_forma[1]->text(), "70,00");
    EXPECT_EQ(f.s().cupomAberto.voucherTroca, "V123");
    EXPECT_EQ(f.s().cupomAberto.valorVoucher, zv::base::Currency::FromDouble(30));
    // Typing it uses nothing up: the sale's records redeem it.
    EXPECT_EQ(f.t.Inteiro("SELECT COUNT(*) FROM TROCA WHERE DATA_RESGATE IS NULL"), 1);
}
