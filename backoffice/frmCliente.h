#pragma once

// The windows that attach a customer or a consumer's document to the sale: the consumer identification,
// the customer locator with its quick registration, and the customer query.

#include "app/JanelasConsulta.h"
#include "backoffice/ConsultaCliente.h"

#include <QDialog>

#include <vector>

class QAbstractButton;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace zv::app {
class TContexto;
}

namespace zv::backoffice {

// "Identificação do Consumidor": the consumer's CPF or CNPJ, name and address into ConsumidorCPF,
// ConsumidorNome and ConsumidorEndereco. The input lock is released while it shows.
class TfrmIdentifica : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIdentifica(app::TContexto &contexto, QWidget *pai = nullptr);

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

    app::TContexto &ctx_;
    bool bloqueioAnterior_ = false;
    bool liberou_ = false;
};

// " CLIENTE | Localizar": searches the customers as the operator types and chooses one for the document
// (ClienteSel* and Dest*), or only a CPF/CNPJ (F3).
class Tfrmxloc_cliente : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxloc_cliente(app::TContexto &contexto, QWidget *pai = nullptr);

    static constexpr int kPagina = 100; // rows fetched at a time
    static constexpr int kPausaDigitacaoMs = 250;

    QGroupBox *gb_consulta;
    QLineEdit *ed_consulta;
    QTableWidget *grid;
    QLabel *lb_limite;
    QLabel *lb_fechar;
    QLabel *lb_dica;
    QPushButton *bt_cadastrar;
    QPushButton *bt_somente_cpf;

    // The search of the field's text now (the first page).
    void Pesquisar();
    void Escolher(int linha);
    void Cadastrar();      // F2
    void UsarSomenteCpf(); // F3

protected:
    void done(int r) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);
    void mais();
    void mostrarLimite();

    app::TContexto &ctx_;
    QTimer *espera_;
    std::string texto_;
    std::vector<ClienteLocalizado> linhas_;
    bool fim_ = true;
};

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

// "Consulta de Cliente": a customer's credit situation.
class TfrmCliente_consulta : public QDialog {
    Q_OBJECT
public:
    TfrmCliente_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai = nullptr);

    QLabel *lb_titulo;
    QLineEdit *ed_consulta;
    QTableWidget *grid;
    QLabel *lb_prompt;
    QFrame *pn_cliente;
    QLabel *lb_nome, *lb_cpf, *lb_endereco, *lb_bairro, *lb_complemento, *lb_cidade, *lb_situacao, *lb_limite,
        *lb_utilizado, *lb_disponivel, *lb_atualizado;

    void Pesquisar(const std::string &T);
    void MostrarCliente();
    // The customer chosen (Enter on its panel); 0 when none.
    int CodigoEscolhido = 0;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);
    void ocultarPainel();

    app::TContexto &ctx_;
    app::GanchosVenda ganchos_;
    std::vector<ClienteLocalizado> linhas_;
    int codigoPainel_ = 0;
};

} // namespace zv::backoffice
