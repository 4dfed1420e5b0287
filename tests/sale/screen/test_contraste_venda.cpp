// The sale screen at 1024 x 768 in each state that changes what is enabled: the payment panel open
// (the item area disabled), after an item discount or a promotion (the coupon discount disabled), with a
// cancelled line selected. Every label, field, button and item line reads at 4.5:1 or more, measured on
// the screen's own pixels.

#include "CaixaCancelamento.h"

#include "ContrasteTela.h"

#include <QDate>
#include <QTableView>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;
using test::TextosIlegiveis;

struct CaixaContraste : CaixaCancelamento {
    CaixaContraste() {
        frm->resize(1024, 768);
        QCoreApplication::processEvents();
    }
    void legivel(const char *estado) {
        SCOPED_TRACE(estado);
        QTest::qWait(20);
        EXPECT_EQ(TextosIlegiveis(*frm), std::vector<std::string>{});
    }
    void f3() {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F3);
        ASSERT_TRUE(pf->isVisible());
    }
};

TEST(ContrasteVenda, EveryStateOfTheSaleScreenReads) {
    {
        CaixaContraste c;
        c.legivel("caixa livre");
        c.registrar({"7891000100103", "555"});
        c.legivel("itens registrados");
        c.f3();
        c.legivel("painel de pagamento");
        c.tecla(Qt::Key_Escape);
    }
    {
        // Ctrl+F5 on item 2: 10 %; the coupon discount is then closed to the cashier.
        CaixaContraste c;
        c.registrar({"7891000100103", "555"});
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F5, Qt::ControlModifier);
        c.digita("2");
        c.tecla(Qt::Key_Return);
        c.digita("0");
        c.tecla(Qt::Key_Return);
        c.digita("10");
        c.tecla(Qt::Key_Return);
        c.tecla(Qt::Key_Return); // SIM
        ASSERT_GT(c.s().cupomAberto.desconto.ToDouble(), 0);
        c.legivel("desconto no item");
        c.f3();
        c.legivel("painel de pagamento após desconto no item");
        c.tecla(Qt::Key_Escape);
    }
    {
        // A promotion on the product sold: the coupon discount closed as well.
        CaixaContraste c;
        platform::db::Query q(*c.t.b.conexao,
                              "INSERT INTO PROMOCAO (CODIGO, ATIVO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, "
                              "TIPO_DESC, DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES "
                              "('1', 1, 0, '5', 1, 0, 1, :INI, :FIM, 0, 0)");
        q.bind(":INI", QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)))
            .bind(":FIM", QDateTime(QDate::currentDate().addDays(1), QTime(23, 59)))
            .exec();
        c.registrar({"555"});
        c.legivel("promoção");
        c.f3();
        c.legivel("painel de pagamento com promoção");
        c.tecla(Qt::Key_Escape);
    }
    {
        // Item 1 cancelled: the cancellation's red line is the one selected.
        CaixaContraste c;
        c.registrar({"7891000100103", "555"});
        c.pedirCancelamento("1");
        c.tecla(Qt::Key_Return);
        ASSERT_EQ(c.s().grid.RowCount(), 3);
        c.frm->grid->selectRow(2);
        c.legivel("linha cancelada selecionada");
        c.f3();
        c.frm->grid->selectRow(2);
        c.legivel("linha cancelada selecionada com o painel de pagamento");
        c.tecla(Qt::Key_Escape);
    }
}

} // namespace
} // namespace zv::sale
