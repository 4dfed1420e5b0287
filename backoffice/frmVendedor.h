#pragma once

#include "app/ContextoFwd.h"
#include "app/PortaJanelasConsulta.h"
#include "backoffice/Vendedores.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace zv::backoffice {

// "Identificar Vendedor". Closed with OK ("Confirmar"), the seller is in Escolhido and VendedorConfirmado
// is set.
class TfrmVendedor : public QDialog {
    Q_OBJECT
public:
    TfrmVendedor(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai = nullptr);

    QLineEdit *ed_vendedor;
    QPushButton *bt_confirmar;
    QPushButton *bt_cancelar;

    // The lookup of the field's text: 0 none, 1 one (its name in the field), 2 several.
    int LocalizarVendedor();
    // Enter in the field.
    void ed_vendedorEnter();
    void bt_confirmarClick();
    void bt_cancelarClick();

    Vendedor Escolhido;

protected:
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    void aviso(const std::string &texto);

    app::TContexto &ctx_;
    app::GanchosVenda ganchos_;
    QString verificado_; // the field's text at the last check
    bool encontrado_ = false;
};

} // namespace zv::backoffice
