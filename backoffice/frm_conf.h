#pragma once

// "Conferencia de Valores": the blind count. The operator types what the till actually holds for each
// payment kind; each amount becomes its divergence against the computed total of the summary.

#ifndef Q_MOC_RUN // the money type is beyond what moc parses
#include "app/ContextoFwd.h"
#include "backoffice/ResumoFechamento.h"
#endif

#include <QDialog>

#include <array>
#include <optional>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

class Tfrm_conf : public QDialog {
    Q_OBJECT
public:
    Tfrm_conf(app::TContexto &contexto, const ResultadoFechamento &calculado, QWidget *pai = nullptr);

    // In tab order: cash, credit card, debit card, other, store credit, food voucher, meal voucher,
    // agreement, withdrawals, supplies.
    QLineEdit *edit_dinheiro, *edit_CartCred, *edit_cartdeb, *edit_outro, *edit_credlj, *edit_va, *edit_vr,
        *edit_conv, *edit_sang, *edit_sup;
    QPushButton *btn_gravar;
    QPushButton *btn_cancelar;

    // The divergences of the last "Gravar", in the summary's order (cash, credit card, debit card,
    // store credit, food voucher, meal voucher, agreement, other, withdrawals, supplies); none after
    // "Cancelar".
    std::optional<Divergencias> DivergenciaFechamento;

    void btn_gravarClick();
    void btn_cancelarClick();

protected:
    void showEvent(QShowEvent *evento) override;
    // Enter in an amount moves to the next one: only "Gravar" records the count.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    app::TContexto &ctx_;
    const ResultadoFechamento &calculado_;
};

// Shows the blind count over `pai` and returns its divergences (none when cancelled): the summary's
// question in the closing window.
ConferenciaCega ConferenciaNaTela(app::TContexto &contexto, QWidget *pai);

} // namespace zv::backoffice
