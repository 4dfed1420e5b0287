#pragma once

// "Mesas": the open tables with their consumption, refreshed every second. F2 hands the selected table to
// the sale screen, F5 prints its conference sheet on the receipt printer (a PDF without one), F8 opens
// the fiscal menu, Esc closes; there is no cancellation here (F4 does nothing). With `mesa_consumida` set
// (a table whose order does not wait) the window hands that table over by itself.
//
// "Comanda/Mesa" (TFComanda): a comanda typed by number and handed over with Enter; Esc closes.

#include "orders/Mesas.h"
#include "sale/Ports.h"

#include <QDialog>
#include <QTimer>

#include <string>

class QLineEdit;
class QTableWidget;

namespace zv::app {
class TContexto;
}

namespace zv::orders {

class TfrmMesas : public QDialog {
    Q_OBJECT
public:
    TfrmMesas(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QTableWidget *grid_venda;
    QTimer tm_Atualiza;
    std::string mesa_consumida;

    void CarregaMesas();
    void Finalizar1Click();  // F2
    void Imprimir1Click();   // F5
    void MenuFiscal1Click(); // F8
    void Retornar1Click() { reject(); }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    int numero(int linha) const;

    sale::ControleImportacao &importacao_;
};

class TFComanda : public QDialog {
    Q_OBJECT
public:
    TFComanda(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QLineEdit *editComanda;

    void FechaComanda();

private:
    sale::ControleImportacao &importacao_;
};

// Registers both windows with the program's sale screens ("Mesas", Ctrl+E; "Comandas", Ctrl+C) and the
// kitchen print of the tables' new orders.
void RegistrarJanelasMesa();

// The kitchen print of one new table order (`modelo` with its variables) on `impressora`, without a print
// dialog. Without a printer, or when the printer refuses it, the order is kept as a PDF in the PDF folder
// and the operator told where (with the printer's error): it is never left unprinted to hold back the
// next orders. Throws only when even the PDF cannot be made.
void ImprimePedidoMesa(app::TContexto &contexto, const std::string &modelo,
                       const sale::Windows::Variaveis &variaveis, const std::string &impressora);

} // namespace zv::orders
