#pragma once

// The sale screen as the keyboard tests drive it: the raw printer never waiting, the window shown and
// active with the focus on the item field.

#include "printing/raw/Impressao.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zv::test {

// The raw printer's routines created, without their pauses between lines.
inline void ImpressoraSemPausa(sale::SaleSession &s) {
    auto &rotinas = dynamic_cast<sale::ReceiptPrinterRaw &>(s.impressora()).rotinas();
    rotinas.CriaImpressao();
    rotinas.Impressao->Pausa = nullptr;
}

// The screen shown and active, the item field taking the keys.
inline void MostrarTelaVenda(sale::TfrmVenda &frm) {
    frm.show();
    QApplication::setActiveWindow(&frm);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
    frm.ed_barra->setFocus();
    QCoreApplication::processEvents();
}

} // namespace zv::test
