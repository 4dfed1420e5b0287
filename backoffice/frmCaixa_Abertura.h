#pragma once

// "Abertura de Caixa": starts the till's cash period (CONFIG open, the period's first coupon number)
// and offers the opening float as a supply.

#include "app/ContextoFwd.h"
#include "backoffice/ComprovanteMovimento.h"

#include <QDialog>

#include <functional>

class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zv::backoffice {

class TfrmCaixa_Abertura : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCaixa_Abertura(app::TContexto &contexto, QWidget *pai = nullptr);

    QDateTimeEdit *ed_data;
    QLineEdit *ed_operador;
    QLineEdit *ed_ecf;
    QPushButton *bt_ok;
    QPushButton *bt_cancelar;
    QPushButton *btnEncerrante; // "Cp Encerrante": hidden, no action
    QMenu *pop_fechamento;

    // Where the supply's voucher goes.
    DestinoComprovante Destino;
    // Ends the program when the operator gives up the opening.
    std::function<void()> EncerrarPrograma;

    void FormShow();
    void bt_okClick();
    void bt_cancelarClick();
    void C1Click() { bt_okClick(); }
    void C2Click() { bt_okClick(); }

protected:
    void showEvent(QShowEvent *evento) override;
    // Esc and the window's close go through the cancel question.
    void reject() override;

private:
    app::TContexto &ctx_;
};

} // namespace zv::backoffice
