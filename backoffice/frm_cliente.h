#pragma once

#include "app/ContextoFwd.h"
#include "backoffice/ConsultaCliente.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

// "Cadastro de Clientes": records a new customer.
class Tfrm_cliente : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_cliente(app::TContexto &contexto, QWidget *pai = nullptr);

    QLineEdit *ed_nome, *ed_cpf, *ed_cep, *ed_endereco, *ed_numero, *ed_complemento, *ed_bairro, *ed_cidade,
        *ed_uf, *ed_telefone1, *ed_telefone2, *ed_email;
    QPushButton *bt_gravar;
    QPushButton *bt_cancelar;

    // Records and closes; a failure keeps the window and its fields.
    void Gravar();
    int CodigoGravado = 0;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    app::TContexto &ctx_;
};

} // namespace zv::backoffice
