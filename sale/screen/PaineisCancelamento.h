#pragma once

// The sale screen's supervisor password panel (pn_senha_cancelar: lb_cancelar, ed_senha and the numeric
// keypad TouchKeyboard1 of touch tills) and item-cancel panel (pn_cancelar_item: lb_cancelar_item,
// ed_cancelar_item, pn_cancelar_item_botoes with SIM and NÃO), built inside the form's frames, each key,
// click and focus change handed to the session's operation of that control.

#include "sale/TelaCancelamento.h"

#include <QObject>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace zv::sale {

class SaleSession;

class PaineisCancelamento : public QObject, public TelaCancelamento {
    Q_OBJECT
public:
    PaineisCancelamento(SaleSession &sessao, QFrame *pn_cancelar_item, QFrame *pn_senha_cancelar,
                        QTableView *grid, bool touch, QObject *pai);
    ~PaineisCancelamento() override;

    void SelecionarNumeroItem() override;
    void SelecionarLinha(int linha) override;

    QLabel *lb_cancelar, *lb_cancelar_item;
    QLineEdit *ed_senha, *ed_cancelar_item;
    QWidget *TouchKeyboard1;
    QFrame *pn_cancelar_item_botoes;
    QPushButton *bt_cancelar_item_sim, *bt_cancelar_item_nao;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool tratar(QObject *objeto, QEvent *evento);
    // Both panels at their natural size, the supervisor's under the item's.
    void posicionar();
    void teclado(QFrame *pn_senha_cancelar);

    SaleSession &sessao_;
    QFrame *pn_cancelar_item_, *pn_senha_cancelar_;
    QTableView *grid_;
};

} // namespace zv::sale
