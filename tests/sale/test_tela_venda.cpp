// The sale screen: what it shows, its keys and its close check.

#include "FakesVenda.h"

#include "sale/frmVenda.h"

#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace zv::sale;
using zv::test::SessaoTeste;

// The labels are set through findChild, which goes by object name, and read back through the
// form's members after the pending events have run, so showing the form must not overwrite them.
TEST(TelaVenda, MostraCaixaLivreEOsRotulosDoPrincipal) {
    SessaoTeste t;
    TfrmVenda frm(*t.b.contexto, t.NovaSessao());
    // As the main window does before showing it.
    frm.findChild<QLabel *>("lb_numero_serie")->setText("CX001");
    frm.findChild<QLabel *>("lb_ecf_caixa")->setText("01");
    frm.findChild<QLabel *>("lb_operador")->setText("MARIA DA S");
    frm.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(frm.lb_produto->text().contains("C A I X A    L I V R E"));
    EXPECT_EQ(frm.lb_numero_serie->text(), "CX001");
    EXPECT_EQ(frm.lb_ecf_caixa->text(), "01");
    EXPECT_EQ(frm.lb_operador->text(), "MARIA DA S");
    EXPECT_EQ(frm.lb_total->text(), "R$ 0,00");
    // The exact time can be compared only because the test session supplies a fixed clock.
    EXPECT_EQ(frm.lblHoraAtual->text(), "Data: 14/12/2026 ---- 10:30:05 hrs");
    EXPECT_EQ(frm.grid->model()->columnCount(), 22);
    // The coupon's flags are reset first because closing the form goes through its close check.
    frm.sessao().cupom.ZerarFlags();
    frm.close();
}
