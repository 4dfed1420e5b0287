#pragma once

// "Abastecimentos": the pump concentrator's pending deliveries. F2 sells the ticked ones in a new coupon,
// F5 all of them, F9 books the selected one as a pump calibration; Esc closes. The operator then closes
// the coupon on the sale screen.

#include "backoffice/ComprovanteMovimento.h"
#include "orders/Abastecimentos.h"
#include "orders/CaixaFwd.h"

#include <QDialog>
#include <QTimer>

#include <vector>

class QLabel;
class QTableWidget;

namespace zv::orders {

class Tfrm_abastecimento : public QDialog {
    Q_OBJECT
public:
    Tfrm_abastecimento(sale::SaleSession &sessao, QWidget *pai = nullptr);

    QTableWidget *grid_abast;
    QLabel *lb_baixar, *lb_baixar_todos, *lb_afericao;
    QTimer tm_Atualiza;

    // Where the calibration report goes (the default printer, no dialog).
    backoffice::DestinoComprovante Destino;

    void Filtrar();
    void Finalizar1Click();  // F2
    void Baixar_tudoClick(); // F5
    void AfericaoClick();    // F9
    void Retornar1Click() { reject(); }

    // A click on a row ticks it, a double click unticks it.
    void Marcar(int linha, bool marcado);

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void tm_AtualizaTimer();
    void finalizar(bool todos);
    bool marcado(int linha) const;
    Abastecimento linha(int linha) const;
    void imprimirAfericao(const Abastecimento &a, const Afericao &r);

    sale::SaleSession &sessao_;
    std::vector<Abastecimento> lista_;
};

// Registers the window with the program's sale screens ("Abastecimentos", Ctrl+A).
void RegistrarJanelaAbastecimentos();

} // namespace zv::orders
