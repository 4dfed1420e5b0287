#pragma once

#include "app/ContextoFwd.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

// "E-MAIL PARA ENVIO": "Enviar" keeps the typed address (Endereco) and closes with OK; "Cancelar" closes.
class Tfrm_email : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_email(app::TContexto &contexto, QWidget *pai = nullptr);

    QLineEdit *ed_email;
    QPushButton *bt_enviar;
    QPushButton *bt_cancelar;
    std::string Endereco;

private:
    app::TContexto &ctx_;
};

} // namespace zv::backoffice
