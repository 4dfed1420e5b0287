#pragma once

#include "app/ContextoFwd.h"
#include "app/PortaJanelasConsulta.h"
#include "backoffice/ConsultaProduto.h"

#include <QDialog>

#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QToolButton;

namespace zv::backoffice {

// The product search: finds products by reference, name, barcode or code and hands the chosen one's code
// back in ItemCodigo (0 when none was chosen).
class TfrmProduto_consulta : public QDialog {
    Q_OBJECT
public:
    TfrmProduto_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai = nullptr);

    QFrame *pn_centro;
    QLabel *lb_status;
    QLineEdit *ed_barra;
    QTableWidget *grid;
    QLabel *lb_estoque;
    QListWidget *lst_grupo;
    QListWidget *lst_produto;
    QToolButton *img_sair;

    // The search of text T (the grid refilled, or the "not found" message).
    void LocalizarProduto(const std::string &T);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void done(int r) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);
    void mostrarEstoque();
    void escolherLinha();
    void grupoClicado();
    void menuFiscal();

    app::TContexto &ctx_;
    app::GanchosVenda ganchos_;
    std::vector<LinhaConsultaProduto> linhas_;
};

} // namespace zv::backoffice
