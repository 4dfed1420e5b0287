#pragma once

#include "app/ContextoFwd.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace zv::backoffice {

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
