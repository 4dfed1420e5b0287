// The exchange voucher as money on a receipt-only till, by the cashier's keys: TROCA pays only as the
// voucher read with Ctrl+Shift+Y and for its value, the voucher stays with its coupon through a stop, and
// cancelling a sale gives back the vouchers it took and voids those its exchange issued (or is refused
// when such a voucher has paid another sale since).

#include "sale/screen/CaixaCancelamento.h"

#include "backoffice/ResumoFechamento.h"
#include "orders/frmvenda_troca.h"
#include "platform/report/Report.h"

#include <QComboBox>
#include <QTableWidget>

#include <cmath>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;

// Catalogue prices of the test products, in cents.
constexpr long long kArroz = 2590, kCafe = 1500, kAcucar = 450;

// An amount field of the panel, in cents, whatever decimals the till shows.
long long centavos(const QLineEdit *ed) {
    return std::llround(ed->text().replace('.', "").replace(',', '.').toDouble() * 100);
}

std::string reais(long long centavos) {
    return QString::number(static_cast<double>(centavos) / 100.0, 'f', 2).replace('.', ',').toStdString();
}

struct CaixaTroca : CaixaCancelamento {
    CaixaTroca() { t.b.modulo().tbForma_Pgto.push_back({"TROCA", 0, 0, 3, 10}); }

    // The items sold and paid in cash for the whole amount, from F3 to CONFIRMAR.
    void vendaDinheiro(std::initializer_list<const char *> itens) {
        registrar(itens);
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return); // no discount
        tecla(Qt::Key_Return); // DINHEIRO
        tecla(Qt::Key_Return); // the whole amount
        ASSERT_EQ(foco(), static_cast<QWidget *>(pf->bt_confirmar_fechamento));
        tecla(Qt::Key_Return);
        ASSERT_FALSE(s().cupom.Aberto());
    }
    // The items sold in cash with a coupon discount or surcharge typed at F3 (`f6` presses of F6 from
    // "Desconto - %:" to its mode), the whole amount paid.
    void vendaComDescAcre(std::initializer_list<const char *> itens, int f6, const char *digitado) {
        t.b.v().DescAcres = "1111";
        t.b.v().AutorizaDescAcres = false;
        registrar(itens);
        tecla(Qt::Key_F3);
        for (int i = 0; i < f6; ++i)
            tecla(Qt::Key_F6);
        digita(digitado);
        tecla(Qt::Key_Return);
        ASSERT_EQ(foco(), static_cast<QWidget *>(pf->cb_forma[0]));
        tecla(Qt::Key_Return); // DINHEIRO
        tecla(Qt::Key_Return); // the amount to pay
        tecla(Qt::Key_Return);
    }
    // The exchange window over a finished coupon: the rows ticked go back for a voucher, whose number is
    // returned.
    std::string trocar(const std::string &numero, std::initializer_list<int> linhas) {
        orders::Tfrmvenda_troca j(s());
        j.Destino = [](const platform::report::Report &) {};
        j.Carregar(numero);
        for (int l : linhas)
            j.Marcar(l, true);
        j.Finalizar1Click();
        frm->ed_barra->setFocus();
        return j.Voucher();
    }
    // The same with a part of a line: `unidades` of the row going back (F3 and the number typed).
    std::string trocarUnidades(const std::string &numero, std::initializer_list<int> linhas, int linha,
                               const std::string &unidades) {
        orders::Tfrmvenda_troca j(s());
        j.Destino = [](const platform::report::Report &) {};
        j.Carregar(numero);
        for (int l : linhas)
            j.Marcar(l, true);
        j.grid_venda->setCurrentCell(linha, 1);
        t.dialogos->entradas = {unidades};
        j.Quantidade1Click();
        j.Finalizar1Click();
        frm->ed_barra->setFocus();
        return j.Voucher();
    }
    long long valor(const std::string &ident) {
        return n("select cast(VALOR * 100 as integer) from TROCA where IDENT = '" + ident + "'");
    }
    // Ctrl+Shift+Y and the voucher's number, with a coupon open.
    void voucher(const std::string &ident) {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        digita(QString::fromStdString(ident));
        tecla(Qt::Key_Return);
    }
    // Form 2 takes the rest in cash and the sale is confirmed.
    void restoEmDinheiro() {
        ASSERT_EQ(foco(), static_cast<QWidget *>(pf->cb_forma[1]));
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        ASSERT_EQ(foco(), static_cast<QWidget *>(pf->bt_confirmar_fechamento));
        tecla(Qt::Key_Return);
    }
    std::string situacao(const std::string &ident) {
        return texto(
            "select coalesce(CUPOM_RESGATE, '-') || '|' || coalesce(cast(VALOR_FINAL * 100 as "
            "integer), -1) || '|' || trim(iif(DATA_RESGATE is null, 'aberto', 'fechado')) from TROCA "
            "where IDENT = '" +
            ident + "'");
    }
    std::string chave(const std::string &numero) {
        return texto("select CODIGO from CUPOM where NUMERO = '" + numero + "'");
    }
    // The closing's cash (Ctrl+F) of every sale recorded, in cents.
    long long dinheiroNaGaveta() {
        backoffice::ParametrosFechamento p;
        p.InicioPeriodo = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        p.FimPeriodo = QDateTime(QDate(2100, 1, 1), QTime(23, 59, 59));
        return backoffice::ResumoFechamento(*t.b.conexao, p).TotalTipoFechamento[0].Raw() / 100;
    }
    bool dialogo(const std::string &trecho) const {
        for (const auto &v : t.dialogos->vistos)
            if (v.texto.find(trecho) != std::string::npos)
                return true;
        return false;
    }
};

// TROCA chosen by hand, with no voucher, is refused in the combo and at the finishing key; the voucher read
// by Ctrl+Shift+Y pays its own value only: 30,00 typed over a 15,00 voucher goes back to 15,00, and the
// sale records TROCA 15,00 and the rest in cash, redeeming that voucher.
TEST(VoucherTroca, TrocaSoComOVoucherEPeloSeuValor) {
    CaixaTroca c;
    c.vendaDinheiro({"7000000000006", "555"});
    const std::string v = c.trocar("000001", {0});
    ASSERT_EQ(v.size(), 12u);

    c.registrar({"7891000100103"});
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // no discount
    ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->cb_forma[0]));
    c.tecla(Qt::Key_Down);
    c.tecla(Qt::Key_Down);
    ASSERT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("TROCA somente com o voucher de troca (Ctrl+Shift+Y)"));
    // Refused, nothing is left as TROCA: the form shows again the one it had, with its amount.
    const QString primeira = QString::fromStdString(c.s().fechamento.painel.Formas().at(0));
    auto nadaComoTroca = [&](const char *como) {
        EXPECT_EQ(c.foco(), static_cast<QWidget *>(c.pf->cb_forma[0])) << como;
        EXPECT_EQ(c.pf->cb_forma[0]->currentText().toStdString(), primeira.toStdString()) << como;
        EXPECT_EQ(centavos(c.pf->ed_forma[0]), kArroz) << como;
        EXPECT_EQ(c.s().cupomAberto.pagamentos[0].forma, primeira.toStdString()) << como;
    };
    nadaComoTroca("Enter na forma");
    // The same with TROCA left by Tab and an amount typed over it.
    c.tecla(Qt::Key_Down);
    c.tecla(Qt::Key_Down);
    ASSERT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.pf->ed_forma[0]->setFocus();
    c.digita("10,00");
    c.tecla(Qt::Key_Return);
    nadaComoTroca("valor digitado");
    // F3 of the panel finishes with its third form, TROCA, for the whole amount: refused, nothing recorded.
    c.t.dialogos->vistos.clear();
    c.tecla(Qt::Key_F3);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_TRUE(c.s().cupom.Aberto());
    c.tecla(Qt::Key_Escape);

    c.voucher(v);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    EXPECT_EQ(centavos(c.pf->ed_forma[0]), kCafe);
    EXPECT_EQ(centavos(c.pf->ed_forma[1]), kArroz - kCafe);
    c.pf->ed_forma[0]->setFocus();
    c.digita("30,00");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("Valor da TROCA: R$ " + reais(kCafe) + " (o do voucher)"));
    EXPECT_EQ(centavos(c.pf->ed_forma[0]), kCafe);
    c.restoEmDinheiro();
    ASSERT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.texto("select list(FORMA || ' ' || cast(VALOR * 100 as integer), ', ') from (select FORMA, "
                      "VALOR from CUPOM_FORMA where COD_CUPOM = '" +
                      c.chave("000002") + "' order by PRESTACAO)"),
              "TROCA " + std::to_string(kCafe) + ", DINHEIRO " + std::to_string(kArroz - kCafe));
    EXPECT_EQ(c.situacao(v), c.chave("000002") + "|" + std::to_string(kArroz) + "|fechado");
}

// The voucher read before a stop is the resumed coupon's TROCA payment at F3, and the sale redeems it.
TEST(VoucherTroca, VoucherDigitadoAntesDaParadaFicaComOCupomRetomado) {
    CaixaTroca c;
    c.vendaDinheiro({"7000000000006", "555"});
    const std::string v = c.trocar("000001", {0});
    c.registrar({"7891000100103"});
    c.voucher(v);
    ASSERT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.queda();
    c.abrir({true});
    ASSERT_TRUE(c.s().cupom.Aberto());
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    EXPECT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    EXPECT_EQ(centavos(c.pf->ed_forma[0]), kCafe);
    EXPECT_EQ(c.s().cupomAberto.voucherTroca, v);
    c.restoEmDinheiro();
    ASSERT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.situacao(v), c.chave("000002") + "|" + std::to_string(kArroz) + "|fechado");
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'TROCA'"), 1);
}

// A sale exchanged for a voucher that then paid another sale cannot be cancelled (the goods would go back
// twice); cancelling the paying sale gives the voucher back to the customer; then the exchanged sale is
// cancelled whole and its voucher voided, so it pays nothing more.
TEST(VoucherTroca, CancelamentoDevolveOVoucherPagoEAnulaOEmitido) {
    CaixaTroca c;
    c.vendaDinheiro({"7000000000006", "555"});
    const std::string v = c.trocar("000001", {0});
    c.registrar({"7891000100103"});
    c.voucher(v);
    c.restoEmDinheiro();
    ASSERT_EQ(c.situacao(v), c.chave("000002") + "|" + std::to_string(kArroz) + "|fechado");

    EXPECT_FALSE(c.s().cancelamento.Cancela_cupom_fechado("000001"));
    EXPECT_TRUE(c.dialogo("O voucher de troca " + v + " deste cupom já foi usado em outra venda (000002)"));
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000001'"), 0);

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4); // the latest sale, the one the voucher paid
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000002'"), 1);
    EXPECT_EQ(c.situacao(v), "-|-1|aberto");
    EXPECT_TRUE(
        c.dialogo("Voucher de troca " + v + " (R$ " + reais(kCafe) + ") volta a valer para o cliente."));

    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado("000001"));
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000001'"), 1);
    EXPECT_EQ(c.situacao(v), c.chave("000001") + "|0|fechado");
    EXPECT_TRUE(c.dialogo("Voucher de troca " + v + " (R$ " + reais(kCafe) + ") anulado com o cancelamento"));

    c.registrar({"555"});
    c.voucher(v);
    EXPECT_TRUE(c.exibiu("Voucher não encontrado ou já resgatado."));
    EXPECT_FALSE(c.pf->isVisible());
}

// A returned item is worth what the customer paid for it: the coupon's 10 % discount (or its surcharge) is
// shared out per item as the note shares it, equal shares in cents (half a cent to the even one) and the
// remainder on the first item. The café at 15,00 of a 40,90 coupon returns 15,00 - 2,04 = 12,96 after the
// discount of 4,09, or 15,00 + 1,00 after a surcharge of 2,01.
TEST(VoucherTroca, VoucherValeOQueOClientePagouPeloItem) {
    struct Caso {
        const char *nome;
        int f6; // F6 presses from "Desconto - %:" to the mode
        const char *digitado;
        long long ajuste; // cents: a discount negative, a surcharge positive
    };
    const Caso casos[] = {{"10 % discount", 0, "10", -(kArroz + kCafe) * 10 / 100},
                          {"surcharge of 2,01", 3, "2,01", 201}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaTroca c;
        c.vendaComDescAcre({"7891000100103", "7000000000006"}, caso.f6, caso.digitado);
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1);
        ASSERT_EQ(c.n("select cast(VALOR_TOTAL * 100 as integer) from CUPOM"), kArroz + kCafe + caso.ajuste);

        const long long total = caso.ajuste < 0 ? -caso.ajuste : caso.ajuste;
        long long parte = total / 2;
        if (total % 2 != 0 && parte % 2 != 0)
            ++parte;
        const long long cafe = kCafe + (caso.ajuste < 0 ? -parte : parte);
        const std::string v = c.trocar("000001", {1});
        EXPECT_EQ(c.n("select cast(VALOR * 100 as integer) from TROCA where IDENT = '" + v + "'"), cafe);
    }
}

// The café line of 3 units (45,00) after the coupon's discount of 1,00 (or a surcharge of 2,01), its share
// as the note gives it: the rice and one café go back first, then the two cafés left. Each voucher is
// worth those units' part of the line's paid value (a unit rounded to the cent), so the line's two vouchers
// sum to what was paid for it and the coupon's to its total; the drawer keeps the sale's cash.
TEST(VoucherTroca, UnidadesDeUmaLinhaEmDuasTrocasSomamOQueFoiPago) {
    struct Caso {
        const char *nome;
        int f6; // F6 presses from "Desconto - %:" to the mode
        const char *digitado;
        long long ajuste; // cents: a discount negative, a surcharge positive
    };
    const Caso casos[] = {{"discount of 1,00", 1, "1,00", -100}, {"surcharge of 2,01", 3, "2,01", 201}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaTroca c;
        c.vendaComDescAcre({"7891000100103", "3X7000000000006"}, caso.f6, caso.digitado);
        const long long total = kArroz + 3 * kCafe + caso.ajuste;
        ASSERT_EQ(c.n("select cast(VALOR_TOTAL * 100 as integer) from CUPOM"), total);

        const long long ajuste = caso.ajuste < 0 ? -caso.ajuste : caso.ajuste;
        long long parte = ajuste / 2;
        if (ajuste % 2 != 0 && parte % 2 != 0)
            ++parte;
        const long long cafes = 3 * kCafe + (caso.ajuste < 0 ? -parte : parte);
        const long long umCafe = (2 * cafes + 3) / 6; // a third, half up
        const std::string v1 = c.trocarUnidades("000001", {0}, 1, "1");
        EXPECT_EQ(c.valor(v1), total - cafes + umCafe);
        const std::string v2 = c.trocar("000001", {0});
        ASSERT_EQ(v2.size(), 12u);
        EXPECT_EQ(c.valor(v2), cafes - umCafe);
        EXPECT_EQ(c.valor(v1) + c.valor(v2), total);
        EXPECT_EQ(c.trocar("000001", {0}), ""); // nothing left to take back
        EXPECT_EQ(c.n("select count(*) from TROCA"), 2);
        EXPECT_EQ(c.dinheiroNaGaveta(), total);
    }
}

// Two exchanges of one sale, each with its voucher: while the second one pays another sale the sale
// cannot be cancelled; once that sale is cancelled, the cancellation voids both vouchers.
TEST(VoucherTroca, CancelamentoAnulaOsVouchersDeCadaTroca) {
    CaixaTroca c;
    c.vendaDinheiro({"7891000100103", "7000000000006"});
    const std::string v1 = c.trocar("000001", {0}); // the rice
    const std::string v2 = c.trocar("000001", {0}); // the café, left alone in the list
    ASSERT_EQ(v1.size(), 12u);
    ASSERT_EQ(v2.size(), 12u);
    EXPECT_EQ(c.valor(v1), kArroz);
    EXPECT_EQ(c.valor(v2), kCafe);
    c.registrar({"7891000100103"});
    c.voucher(v2);
    c.restoEmDinheiro();
    ASSERT_EQ(c.situacao(v2), c.chave("000002") + "|" + std::to_string(kArroz) + "|fechado");

    EXPECT_FALSE(c.s().cancelamento.Cancela_cupom_fechado("000001"));
    EXPECT_TRUE(c.dialogo("O voucher de troca " + v2 + " deste cupom já foi usado em outra venda (000002)"));
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000001'"), 0);
    EXPECT_EQ(c.situacao(v1), "-|-1|aberto");

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4); // the sale the second voucher paid
    ASSERT_EQ(c.situacao(v2), "-|-1|aberto");
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado("000001"));
    for (const auto &[v, centavos] : {std::pair{v1, kArroz}, std::pair{v2, kCafe}}) {
        EXPECT_EQ(c.situacao(v), c.chave("000001") + "|0|fechado");
        EXPECT_TRUE(
            c.dialogo("Voucher de troca " + v + " (R$ " + reais(centavos) + ") anulado com o cancelamento"));
    }
}

// A scale label's line with its own discount is no price lowered at entry, though the label's total
// (31,91 for 0,800 kg at 39,87) is a cent away from quantity times price (31,90): the coffee sold with it
// is worth its price, with nothing of the label's discount taken from it.
TEST(VoucherTroca, EtiquetaComDescontoNoItemNaoMudaOValorDosOutros) {
    CaixaTroca c;
    test::InserirProduto(*c.t.b.conexao, {"124", "124", "QUEIJO PRATO", "KG", 39.87});
    c.t.b.Sql("UPDATE PARAMETROS SET BALANCA_NDIGITOS = 4");
    c.t.b.v().BalancaDigitos = 4;
    c.t.b.v().DescAcres = "1111";
    c.t.b.v().AutorizaDescAcres = false;
    c.registrar({"2012400031919", "7000000000006"}); // the label of 31,91; a coffee
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F5, Qt::ControlModifier);
    c.digita("1");
    c.tecla(Qt::Key_Return);
    c.digita("2,02");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return); // SIM
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // no discount
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.tecla(Qt::Key_Return); // the whole amount
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.n("select cast(VALOR_TOTAL * 100 as integer) from CUPOM"), 3191 - 202 + kCafe);
    const std::string v = c.trocar("000001", {1}); // the coffee's row
    EXPECT_EQ(c.n("select cast(VALOR * 100 as integer) from TROCA where IDENT = '" + v + "'"), kCafe);
}

// A voucher pays for goods and gives no change in cash: worth more than the coupon when it is read, or
// more than what is left after an item is cancelled, it is not taken (the coupon lets go of it, it stays
// open for the customer) and the sale is paid otherwise; the record and the drawer show no TROCA and no
// change.
TEST(VoucherTroca, VoucherMaiorQueAVendaNaoDaTroco) {
    struct Caso {
        const char *nome;
        std::initializer_list<const char *> itens;
        const char *itemCancelado; // after the voucher was read; nullptr: none
    };
    const Caso casos[] = {{"read on a smaller sale", {"7000000000006"}, nullptr},
                          {"an item cancelled after it was read", {"7891000100103", "7000000000006"}, "1"}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaTroca c;
        c.vendaDinheiro({"7891000100103", "555"});
        const std::string v = c.trocar("000001", {0}); // the rice, 25,90
        ASSERT_EQ(c.n("select cast(VALOR * 100 as integer) from TROCA where IDENT = '" + v + "'"), kArroz);
        const std::string recusa = "Voucher de troca de R$ " + reais(kArroz) +
                                   " maior que o total da venda (R$ " + reais(kCafe) +
                                   "): o voucher não dá troco.";

        c.registrar(caso.itens);
        c.voucher(v);
        if (caso.itemCancelado) {
            ASSERT_TRUE(c.pf->isVisible());
            c.tecla(Qt::Key_Escape);
            c.frm->ed_barra->setFocus();
            c.pedirCancelamento(caso.itemCancelado);
            c.tecla(Qt::Key_Return);
            c.frm->ed_barra->setFocus();
            c.tecla(Qt::Key_F3);
            ASSERT_TRUE(c.pf->isVisible());
        }
        EXPECT_TRUE(c.exibiu(recusa));
        EXPECT_EQ(c.s().cupomAberto.voucherTroca, "");
        if (!c.pf->isVisible()) {
            c.frm->ed_barra->setFocus();
            c.tecla(Qt::Key_F3);
        }
        EXPECT_NE(c.pf->cb_forma[0]->currentText(), "TROCA");
        c.tecla(Qt::Key_Return); // no discount
        c.tecla(Qt::Key_Return); // DINHEIRO
        c.tecla(Qt::Key_Return); // the whole amount
        ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->bt_confirmar_fechamento));
        c.tecla(Qt::Key_Return);
        ASSERT_FALSE(c.s().cupom.Aberto());
        const std::string cupom = "COD_CUPOM = '" + c.chave("000002") + "'";
        EXPECT_EQ(c.texto("select list(FORMA || ' ' || cast(VALOR * 100 as integer), ', ') from CUPOM_FORMA "
                          "where " +
                          cupom),
                  "DINHEIRO " + std::to_string(kCafe));
        EXPECT_EQ(c.n("select cast(VALOR_TROCO * 100 as integer) from CUPOM where NUMERO = '000002'"), 0);
        EXPECT_EQ(c.situacao(v), "-|-1|aberto");
        // The drawer (Ctrl+F): the first sale's cash and the second's, nothing out as change.
        EXPECT_EQ(c.dinheiroNaGaveta(), kArroz + kAcucar + kCafe);
    }
}

// A coupon discount given after the voucher was read brings the amount to pay below the voucher:
// CONFIRMAR refuses the TROCA that would hand its rest out as change; nothing is recorded and the voucher
// stays open.
TEST(VoucherTroca, DescontoDepoisDoVoucherNaoViraTroco) {
    CaixaTroca c;
    c.t.b.v().DescAcres = "1111";
    c.t.b.v().AutorizaDescAcres = false;
    c.vendaDinheiro({"7891000100103", "555"});
    const std::string v = c.trocar("000001", {0}); // the rice, 25,90
    c.registrar({"7891000100103"});
    c.voucher(v);
    ASSERT_TRUE(c.pf->isVisible());
    ASSERT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.pf->ED_DESC_ACRE->setFocus();
    c.digita("10");
    c.tecla(Qt::Key_Return);
    const long long pagar = kArroz - kArroz * 10 / 100 - (kArroz * 10 % 100 >= 50 ? 1 : 0);
    ASSERT_EQ(centavos(c.pf->ed_total_pagar), pagar);
    c.pf->cb_forma[0]->setCurrentText("TROCA");
    c.pf->ed_forma[0]->setFocus();
    c.digita(QString::fromStdString(reais(kArroz)));
    c.tecla(Qt::Key_Return);
    c.pf->bt_confirmar_fechamento->setFocus();
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.dialogo("Voucher de troca de R$ " + reais(kArroz) + " maior que o total da venda (R$ " +
                          reais(pagar) + "): o voucher não dá troco.") ||
                c.exibiu("Voucher de troca de R$ " + reais(kArroz) + " maior que o total da venda (R$ " +
                         reais(pagar) + "): o voucher não dá troco."));
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.situacao(v), "-|-1|aberto");
}

// A coupon discount typed while the coupon holds a voucher: form 1 shows the voucher's TROCA and its value
// at once, with the discounted amount to pay, before the cashier touches the forms (it used to show TROCA
// with the whole amount until the amount's field was left).
TEST(VoucherTroca, DescontoComVoucherMostraOValorDoVoucher) {
    CaixaTroca c;
    c.t.b.v().DescAcres = "1111";
    c.t.b.v().AutorizaDescAcres = false;
    c.vendaDinheiro({"7891000100103", "555"});
    const std::string v = c.trocar("000001", {0}); // the rice, 25,90
    c.registrar({"7891000100103", "7891000100103"});
    c.voucher(v);
    ASSERT_TRUE(c.pf->isVisible());
    c.pf->ED_DESC_ACRE->setFocus();
    c.digita("10");
    c.tecla(Qt::Key_Return);
    const long long total = 2 * kArroz, pagar = total - (total * 10 + 50) / 100;
    ASSERT_EQ(centavos(c.pf->ed_total_pagar), pagar);
    EXPECT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    EXPECT_EQ(centavos(c.pf->ed_forma[0]), kArroz);
}

// A voucher read into a coupon that is then cancelled open (F4) stays the customer's: the next coupon does
// not hold it, it pays a later sale once, and the drawer holds the cash of the sales that stand.
TEST(VoucherTroca, CupomAbertoCanceladoDeixaOVoucherComOCliente) {
    CaixaTroca c;
    c.vendaDinheiro({"7000000000006", "555"});
    const std::string v = c.trocar("000001", {0});
    c.registrar({"7891000100103"});
    c.voucher(v);
    ASSERT_TRUE(c.pf->isVisible());
    c.tecla(Qt::Key_Escape);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000002'"), 1);
    EXPECT_EQ(c.situacao(v), "-|-1|aberto");
    c.registrar({"7891000100103"});
    EXPECT_EQ(c.s().cupomAberto.voucherTroca, "");
    c.tecla(Qt::Key_F3);
    EXPECT_NE(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.tecla(Qt::Key_Escape);
    c.voucher(v);
    EXPECT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    c.restoEmDinheiro();
    EXPECT_EQ(c.situacao(v), c.chave("000003") + "|" + std::to_string(kArroz) + "|fechado");
    EXPECT_EQ(c.dinheiroNaGaveta(), kCafe + kAcucar + (kArroz - kCafe));
}

// A voucher beside a cheque paid over the rest would hand the voucher out as change in cash: CONFIRMAR
// refuses it and nothing is recorded. Paid with the voucher, a cheque and cash, the change comes out of
// the cash, and the drawer (Ctrl+F) holds the cash taken less that change.
TEST(VoucherTroca, TrocoAoLadoDoVoucherSoSaiDoDinheiro) {
    CaixaTroca c;
    c.vendaDinheiro({"7000000000006", "555"});
    const std::string v = c.trocar("000001", {0});
    ASSERT_EQ(c.valor(v), kCafe);
    c.registrar({"7891000100103"});
    c.voucher(v);
    ASSERT_EQ(c.pf->cb_forma[0]->currentText(), "TROCA");
    const auto paga = [&](int n, const char *forma, const char *valor) {
        c.pf->cb_forma[n]->setCurrentText(forma);
        c.pf->ed_forma[n]->setFocus();
        c.digita(valor);
        c.tecla(Qt::Key_Return);
    };
    paga(1, "CHEQUE", "20,00"); // 15,00 + 20,00 for 25,90: 9,10 of change
    c.pf->bt_confirmar_fechamento->setFocus();
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("Troco somente com formas em dinheiro") ||
                c.dialogo("Troco somente com formas em dinheiro"));
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.situacao(v), "-|-1|aberto");

    const long long cheque = 500, dinheiro = 1000, troco = kCafe + cheque + dinheiro - kArroz;
    paga(1, "CHEQUE", "5,00");
    paga(2, "DINHEIRO", "10,00");
    ASSERT_EQ(centavos(c.pf->ed_troco), troco);
    c.pf->bt_confirmar_fechamento->setFocus();
    c.tecla(Qt::Key_Return);
    ASSERT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.situacao(v), c.chave("000002") + "|" + std::to_string(kArroz) + "|fechado");
    EXPECT_EQ(c.n("select cast(VALOR_TROCO * 100 as integer) from CUPOM where NUMERO = '000002'"), troco);
    EXPECT_EQ(c.dinheiroNaGaveta(), kCafe + kAcucar + dinheiro - troco);
}

} // namespace
} // namespace zv::sale
