#pragma once

#include "app/ContextoFwd.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zv::backoffice {

// The stock panel: the product's stock net of the coupons not yet exported, with its unit.
class TfrmConsulta_Estoque : public QDialog {
    Q_OBJECT
public:
    TfrmConsulta_Estoque(app::TContexto &contexto, QWidget *pai = nullptr);

    QLabel *lb_estoque;
    QLabel *lb_atualizacao;
    QPushButton *bt_fechar;
};

} // namespace zv::backoffice
