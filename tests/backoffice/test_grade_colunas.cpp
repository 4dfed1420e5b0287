// A grid whose columns fit their contents, filled row by row while shown, as the till's lists and the
// closing window fill theirs.

#include "backoffice/JanelaConsulta.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace zv::backoffice {
namespace {

struct DelegadoContado : QStyledItemDelegate {
    mutable int medidas = 0;
    QSize sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override {
        ++medidas;
        return QStyledItemDelegate::sizeHint(opcao, indice);
    }
};

TEST(ColunasNaLargura, AShownGridFilledIsMeasuredOnceAndFitsItsWidestTextAnywhere) {
    // The closing window adds its rows one by one; the documents lists size the grid, then set its cells.
    for (const bool linhaALinha : {true, false}) {
        SCOPED_TRACE(linhaALinha ? "row by row" : "rows first");
        QTableWidget grade;
        grade.setColumnCount(3);
        grade.setHorizontalHeaderLabels({"Forma", "Valor", "Nome"});
        ColunasNaLargura(&grade, 2);
        DelegadoContado delegado;
        grade.setItemDelegate(&delegado);
        grade.resize(600, 400);
        grade.show();
        QApplication::processEvents();

        // The widest texts sit past the first thousand rows. The list is then set again on the same rows, as
        // a list reloaded after an action is.
        constexpr int kLinhas = 1200, kLarga = 1100;
        const auto preencher = [&](bool inserir) {
            for (int r = 0; r < kLinhas; ++r) {
                if (inserir)
                    grade.insertRow(r);
                grade.setItem(r, 0,
                              new QTableWidgetItem(r == kLarga ? "DINHEIRO E CARTAO DE CREDITO" : "PIX"));
                grade.setItem(r, 1, new QTableWidgetItem(r == kLarga ? "1.234.567,89" : "1,00"));
                grade.setItem(r, 2, new QTableWidgetItem("CLIENTE"));
            }
        };
        if (!linhaALinha)
            grade.setRowCount(kLinhas);
        preencher(linhaALinha);
        QApplication::processEvents();
        preencher(false);
        QApplication::processEvents();
        EXPECT_LT(delegado.medidas, 50);
        for (const int c : {0, 1})
            EXPECT_GE(grade.columnWidth(c), grade.sizeHintForIndex(grade.model()->index(kLarga, c)).width())
                << c;
        EXPECT_EQ(grade.horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);

        // Emptied, a column comes back to its head's width.
        grade.setRowCount(0);
        QApplication::processEvents();
        const QHeaderView *h = grade.horizontalHeader();
        EXPECT_EQ(grade.columnWidth(1),
                  std::clamp(h->sectionSizeHint(1), h->minimumSectionSize(), h->maximumSectionSize()));
    }
}

} // namespace
} // namespace zv::backoffice
