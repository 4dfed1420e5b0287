#pragma once

// "Troca de Mercadoria": goods of a finished coupon taken back for an exchange voucher. The caller
// fills the grid with what the customer still holds of the coupon (Carregar) and shows the window; Space,
// Enter or a click ticks a row (all of it held), F3 asks how many units of the row go back; F2 records the
// exchange of what is ticked and prints its voucher (nothing ticked, it says so), F6 prints the coupon's
// open vouchers again, F8 opens the fiscal menu, Esc closes. A coupon takes as many exchanges as it has
// goods left; each issues its own voucher.
//
// "Informações Extras" (Tfrm_placa): the vehicle's plate, odometer and driver of the coupon being closed.

#include "backoffice/ComprovanteMovimento.h"

#include <QDateTime>
#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace zv::sale {
class SaleSession;
struct TrocaCupom;
struct VeiculoCupom;
} // namespace zv::sale

namespace zv::orders {

class Tfrmvenda_troca : public QDialog {
    Q_OBJECT
public:
    Tfrmvenda_troca(sale::SaleSession &sessao, QWidget *pai = nullptr);

    QLabel *lbTitulo; // the window's title on its band: no window manager draws one
    QTableWidget *grid_venda;
    // The NUMERO of the coupon being exchanged.
    std::string scod_cupom;
    // Where the voucher goes (the default printer, no dialog).
    backoffice::DestinoComprovante Destino;

    // What the customer still holds of the coupon in the grid, by item numbers.
    void Carregar(const std::string &numeroCupom);
    // The grid from the items the sale screen found for the coupon.
    void Carregar(const sale::TrocaCupom &troca);
    // Ticks a row (all the customer holds of it) or unticks it.
    void Marcar(int linha, bool marcado);
    // Ticks an unticked row, unticks a ticked one (a click, Space or Enter on it).
    void Alternar(int linha);
    // The quantity of a row going back (ten-thousandths of the unit), 0 unticked.
    long long Devolvendo(int linha) const;

    void Finalizar1Click();         // F2
    void Quantidade1Click();        // F3: how many units of the current row go back
    void ReimprimirVoucher1Click(); // F6
    void MenuFiscal1Click();        // F8
    void Retornar1Click() { reject(); }

    // The voucher recorded by the last exchange (its IDENT), empty before.
    const std::string &Voucher() const { return voucher_; }
    // The coupon's open vouchers printed again; how many printed.
    int ReimprimirVouchers();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    // The cursor on the first item, for the keys.
    void PrimeiraLinha();
    // Sets the quantity of a row going back (ten-thousandths) and its mark.
    void Devolver(int linha, long long quantidade);
    // The document's decimals, for the share of the coupon's discount or surcharge.
    int casas();
    // Records the exchange of those items (item number, quantity) in one transaction: the units taken
    // back and the voucher, whose IDENT it returns and whose value goes to `centavos`.
    std::string registrarTroca(const std::vector<std::pair<int, long long>> &devolver, long long &centavos);
    // Prints voucher `ident`; a failure tells the operator its number and value (`situacao` opens the text).
    bool imprimirVoucher(const std::string &ident, long long centavos, const QDateTime &hora,
                         const std::string &situacao);

    sale::SaleSession &sessao_;
    std::string voucher_;
};

// "Informações Extras": the plate, km and driver typed into the vehicle it is handed (the open coupon's);
// cancelled, the vehicle stays as it was.
class Tfrm_placa : public QDialog {
    Q_OBJECT
public:
    Tfrm_placa(sale::VeiculoCupom &veiculo, QWidget *pai = nullptr);

    QLineEdit *Placa, *Km, *Motorista;

    void btn_gravarClick();
    void btn_cancelarClick() { reject(); }

private:
    sale::VeiculoCupom &veiculo_;
};

// Registers the vehicle window with the sale's closing ("Deseja Informar Placa?").
void RegistrarJanelaPlaca();
// Registers the exchange window with the sale screen's "Troca de Mercadoria".
void RegistrarJanelaTroca();

} // namespace zv::orders
