#pragma once

#include "app/ContextoFwd.h"
#include "app/PortaJanelasConsulta.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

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

} // namespace zv::backoffice
