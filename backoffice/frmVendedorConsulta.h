#pragma once

#include "app/ContextoFwd.h"
#include "app/PortaJanelasConsulta.h"
#include "backoffice/Vendedores.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace zv::backoffice {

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

} // namespace zv::backoffice
