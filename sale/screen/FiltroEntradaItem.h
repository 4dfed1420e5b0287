#pragma once

// The keys and focus of the sale screen's item entry (the barcode field and the three item edits)
// handed to the session's operations of those controls.

#include "sale/TelaEntradaItem.h"

#include <QObject>

class QLineEdit;

namespace zv::sale {

class SaleSession;

class FiltroEntradaItem : public QObject, public TelaEntradaItem {
    Q_OBJECT
public:
    FiltroEntradaItem(SaleSession &sessao, QLineEdit *ed_barra, QLineEdit *ed_qtde, QLineEdit *ed_unitario,
                      QLineEdit *ed_total_item, QObject *pai);
    ~FiltroEntradaItem() override;

    void SomenteLeitura(CampoItem campo, bool somenteLeitura) override;
    void SelecionarEntrada() override;
    void SimularEnter() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool tratar(QObject *objeto, QEvent *evento);

    SaleSession &sessao_;
    QLineEdit *ed_barra_, *ed_qtde_, *ed_unitario_, *ed_total_item_;
};

} // namespace zv::sale
