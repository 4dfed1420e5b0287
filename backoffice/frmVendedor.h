#pragma once

// The seller of a sale, asked when the sale opens, its query window, and the e-mail address of the
// sale's document.

#include "app/JanelasConsulta.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zv::platform::db {
class Conexao;
}

namespace zv::app {
class TContexto;
}

namespace zv::backoffice {

struct Vendedor {
    std::string codigo; // VENDEDORES.CODIGO, six digits
    std::string nome;
};

// The sellers of text T: names starting with it (upper case); when none and T is a whole number, the
// seller of that code in six digits.
std::vector<Vendedor> LocalizarVendedores(platform::db::Conexao &conexao, const std::string &T);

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

// "Consulta de Vendedor": chooses one of several sellers.
class TfrmVendedorConsulta : public QDialog {
    Q_OBJECT
public:
    TfrmVendedorConsulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai = nullptr);

    QLabel *lb_titulo;
    QLineEdit *ed_consulta;
    QTableWidget *grid;
    QLabel *lb_prompt;

    void Pesquisar(const std::string &T);
    Vendedor Escolhido;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);

    app::TContexto &ctx_;
    app::GanchosVenda ganchos_;
    std::vector<Vendedor> linhas_;
};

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
