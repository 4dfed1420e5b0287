/*
 * Declares the customer query dialog, which lists matches in a grid, shows one customer's credit
 * details in a panel and leaves the confirmed code in CodigoEscolhido for the caller.
 */
#pragma once

#include "app/ContextoFwd.h"
#include "app/PortaJanelasConsulta.h"
#include "backoffice/ConsultaCliente.h"

#include <QDialog>

#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace zv::backoffice {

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
    // Result of the last search, in grid row order; MostrarCliente uses the grid's row number as
    // the index.
    std::vector<ClienteLocalizado> linhas_;
    // Code shown in the panel, copied to CodigoEscolhido only when Enter confirms it.
    int codigoPainel_ = 0;
};

} // namespace zv::backoffice
