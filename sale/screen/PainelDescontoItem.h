#pragma once

// The sale screen's item-discount panel (pn_desc_acres_item: lb_desc_acres_item, ed_desc_acres_item and
// the buttons bt_desc_acres_item_sim / bt_desc_acres_item_nao), built inside the form's frame, each key,
// click and focus change handed to the session's operation of that control.

#include "sale/TelaDescontoItem.h"

#include <QObject>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QValidator;

namespace zv::sale {

class SaleSession;

class PainelDescontoItem : public QObject, public TelaDescontoItem {
    Q_OBJECT
public:
    PainelDescontoItem(SaleSession &sessao, QFrame *pn_desc_acres_item, QTableView *grid, QObject *pai);
    ~PainelDescontoItem() override;

    void SelecionarTextoDesconto() override;
    void FormatoDesconto(const std::string &mascara) override;
    void SelecionarLinhaDesconto(int linha) override;

    QLabel *lb_desc_acres_item;
    QLineEdit *ed_desc_acres_item;
    QPushButton *bt_desc_acres_item_sim, *bt_desc_acres_item_nao;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool tratar(QObject *objeto, QEvent *evento);

    SaleSession &sessao_;
    QFrame *pn_desc_acres_item_;
    QTableView *grid_;
    QValidator *validadorNumero_ = nullptr, *validadorValor_ = nullptr;
};

} // namespace zv::sale
