#pragma once

#include "app/ConsumidorDocumento.h"
#include "backoffice/ConsultaCliente.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

// "Identificação do Consumidor": the consumer's CPF or CNPJ, name and address into the identification it is
// handed (ConsumidorCPF, ConsumidorNome, ConsumidorEndereco). The input lock is released while it shows.
class TfrmIdentifica : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIdentifica(app::IdentificacaoConsumidor &identificacao, QWidget *pai = nullptr);

    QLineEdit *ed_documento;
    QLineEdit *ed_nome;
    QLineEdit *ed_endereco;
    QPushButton *bt_ok;
    QPushButton *bt_cancelar;

    void bt_okClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);

    app::IdentificacaoConsumidor &identificacao_;
    bool bloqueioAnterior_ = false;
    bool liberou_ = false;
};

} // namespace zv::backoffice
