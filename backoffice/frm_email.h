#pragma once

#include "app/ContextoFwd.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

// "E-MAIL PARA ENVIO": "Enviar" stores the typed address in DestEmail; "Cancelar" leaves it.
class Tfrm_email : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_email(app::TContexto &contexto, QWidget *pai = nullptr);

    QLineEdit *ed_email;
    QPushButton *bt_enviar;
    QPushButton *bt_cancelar;

private:
    app::TContexto &ctx_;
};

} // namespace zv::backoffice
