#pragma once

#include "orders/ContaCorrente.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QTableWidget;

namespace zv::orders {

// "CONTA CORRENTE | Localizar": the store's bank accounts; typing moves to the first account whose number
// starts with the text. Enter, Esc or a double click close it, and the account the grid points at is the
// choice (Esc does not undo it).
class Tfrmloc_contacorrente : public QDialog {
    Q_OBJECT
public:
    Tfrmloc_contacorrente(const std::vector<ContaCorrente> &contas, int atual, QWidget *pai = nullptr);

    QLineEdit *loc;
    QTableWidget *DBGrid1;

    // The row the grid points at (-1 with no accounts).
    int Atual() const;

protected:
    void reject() override { accept(); }

private:
    void localizar(const QString &texto);
    const std::vector<ContaCorrente> &contas_;
};

} // namespace zv::orders
