#pragma once

// "Orçamentos": the back office's quotes of a period, of a customer or with a number. F3 hands the
// selected quote to the sale screen, which turns it into a coupon; F8 opens the fiscal menu, Esc closes.
// The quote print ("F2 &Imprimir DAV") is not offered.

#include "orders/PreVendas.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zv::sale {
class ControleImportacao;
}

namespace zv::orders {

class TfrmOrcamento_Abrir : public QDialog {
    Q_OBJECT
public:
    TfrmOrcamento_Abrir(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QTableWidget *grid;
    QLineEdit *ed_numero, *ed_cod_cliente;
    QDateEdit *ed_inicial, *ed_final;
    QPushButton *bt_filtrar, *bt_imprimir, *Button2, *Button3;
    QLabel *lb_situacao;

    void bt_filtrarClick();
    void Button2Click();      // F3 "Cupom Fiscal"
    void Button3Click();      // Esc
    void MenuFiscal2Click();  // F8
    void bt_imprimirClick();  // F2: nothing while the button is hidden
    void ed_numeroKeyPress(); // Enter

protected:
    void showEvent(QShowEvent *evento) override;

private:
    std::string celula(int linha, int coluna) const;
    void informarResultado();

    sale::ControleImportacao &importacao_;
};

// Registers the window with the program's sale screens ("Orçamento", Ctrl+M).
void RegistrarJanelaOrcamento();

} // namespace zv::orders
