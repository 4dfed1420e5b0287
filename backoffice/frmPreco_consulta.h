#pragma once

#include "app/JanelasConsulta.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::app {
class TContexto;
}

namespace zv::backoffice {

// The price check: the sale's own product lookup shows a product's name, photo, price and promotion,
// and F2 its stock.
class TfrmPreco_consulta : public QDialog {
    Q_OBJECT
public:
    TfrmPreco_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai = nullptr);

    QLabel *lb_status;
    QLineEdit *ed_produto;
    QLabel *lb_nome;
    QLabel *img_foto;
    QLabel *lb_preco;
    QLabel *lb_promocao;
    QPushButton *bt_estoque;
    QPushButton *bt_retornar;

    void ConsultarPreco(const std::string &T);
    // The stock panel of the product shown.
    void Estoque();

private:
    bool tecla(QObject *alvo, QKeyEvent *e);

    app::TContexto &ctx_;
    app::GanchosVenda ganchos_;
    bool produtoExibido_ = false;
};

// The stock panel: the product's stock net of the coupons not yet exported, with its unit.
class TfrmConsulta_Estoque : public QDialog {
    Q_OBJECT
public:
    TfrmConsulta_Estoque(app::TContexto &contexto, QWidget *pai = nullptr);

    QLabel *lb_estoque;
    QLabel *lb_atualizacao;
    QPushButton *bt_fechar;
};

// The price table of a product: F1 to F10 choose P1 to P10, Esc chooses none (0).
class Tfrmtabela_preco : public QDialog {
    Q_OBJECT
public:
    Tfrmtabela_preco(app::TContexto &contexto, int codProduto, const std::string &nome,
                     QWidget *pai = nullptr);

    QLabel *lbProduto;
    QLabel *lb_precos[10];
    QPushButton *bt_precos[10];
    QPushButton *img_sair;

    // The chosen price; stays as given when the window closes without a choice.
    double PrecoTabelaEscolhido = 0;

    void Escolher(int n);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    double precos_[10] = {};
};

} // namespace zv::backoffice
