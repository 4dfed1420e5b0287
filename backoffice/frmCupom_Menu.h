#pragma once

// "Cupons Fiscais": the till's fiscal sales of a period by situation and operator, with the total of the
// cancelled ones, and the sales report "Report/Vendas.fr3".

#include "app/ContextoFwd.h"
#include "platform/report/DataSet.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zv::platform::report {
class Report;
}

namespace zv::backoffice {

class TfrmCupom_Menu : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCupom_Menu(app::TContexto &contexto, QWidget *pai = nullptr);

    QLabel *lbTitulo, *imgClose, *pnMen;
    QDateEdit *dataini, *datafin;
    QComboBox *CbSituacao, *CBOperador;
    QPushButton *btnOK, *btnImprimir;
    QTableWidget *grid;

    // How the prepared sales report is shown (by default the preview window).
    std::function<void(const platform::report::Report &)> Visualizar;

    // The list as last filtered: the report's data set "Vendas".
    const platform::report::DataSet &QVendas() const { return vendas_; }
    // The sum of the listed cancelled sales, in cents.
    long long TotalCancelado() const { return totalCancelado_; }

    void btnOKClick();
    void btnImprimirClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void linhaMudou();

    app::TContexto &ctx_;
    platform::report::DataSet vendas_{QStringLiteral("Vendas")};
    long long totalCancelado_ = 0;
};

} // namespace zv::backoffice
