/*
 * Fills a grid with one row per account and lets typed text move the current row. Rows keep the
 * order of contas_, so an index found in the vector is also the row to select. The caller reads
 * the choice from Atual(), since accept() itself reports no row.
 */
#include "orders/frmloc_contacorrente.h"

#include "backoffice/JanelaConsulta.h"
#include "platform/ui/EnterBotoes.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

using backoffice::Q;

// The vector is held by reference and the grid is filled from it just once, here, so the caller's
// vector has to outlive the dialog and stay unchanged while it is open.
Tfrmloc_contacorrente::Tfrmloc_contacorrente(const std::vector<ContaCorrente> &contas, int atual,
                                             QWidget *pai)
    : QDialog(pai), contas_(contas) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmloc_contacorrente"));
    setWindowTitle(QStringLiteral("CONTA CORRENTE | Localizar"));
    resize(640, 320);
    loc = backoffice::Campo(this, "loc");
    // textEdited fires for the user's edits only, so the setText inside does not call this again.
    connect(loc, &QLineEdit::textEdited, this, [this](const QString &t) {
        loc->setText(t.toUpper());
        localizar(loc->text());
    });
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    backoffice::PrepararGrade(DBGrid1, {QStringLiteral("Conta"), QStringLiteral("Banco"),
                                        QStringLiteral("Agência"), QStringLiteral("Titular")});
    DBGrid1->setRowCount(static_cast<int>(contas.size()));
    for (int i = 0; i < DBGrid1->rowCount(); ++i) {
        const auto &c = contas[static_cast<size_t>(i)];
        const QStringList t = {Q(c.CONTA), Q(c.banco), Q(c.AGENCIA), Q(c.TITULAR)};
        for (int j = 0; j < t.size(); ++j)
            DBGrid1->setItem(i, j, new QTableWidgetItem(t[j]));
    }
    // An atual outside the rows falls back to row 0: with 3 rows, both -1 and 5 select the first.
    if (!contas.empty())
        DBGrid1->setCurrentCell(atual >= 0 && atual < DBGrid1->rowCount() ? atual : 0, 0);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Localizar:"), loc);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(DBGrid1);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    auto *filtro = new backoffice::FiltroTeclas(this, [this](QObject *, QKeyEvent *e) {
        if (backoffice::TeclaEnter(e->key()) || e->key() == Qt::Key_Escape) {
            accept();
            return true;
        }
        return false;
    });
    filtro->Observar(loc);
    filtro->Observar(DBGrid1);
    loc->setFocus();
}

int Tfrmloc_contacorrente::Atual() const {
    return DBGrid1->currentRow();
}

void Tfrmloc_contacorrente::localizar(const QString &texto) {
    // Returns at the first match in list order; with no match the current row stays where it was.
    for (int i = 0; i < static_cast<int>(contas_.size()); ++i)
        if (Q(contas_[static_cast<size_t>(i)].CONTA).toUpper().startsWith(texto)) {
            DBGrid1->setCurrentCell(i, 0);
            return;
        }
}

} // namespace zv::orders
