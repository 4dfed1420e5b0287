/*
 * Lists the titles it is given in a grid, one row per title, and lets the operator pick one.
 * Double click and Enter both end in escolher(), which leaves the chosen boleto number in the
 * shared context and accepts the dialog, so the caller reads that number after an accepted result.
 */
#include "orders/frmcontasreceber_boleto_achado.h"

#include "app/Contexto.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/ui/EnterBotoes.h"

#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

using backoffice::Q;

Tfrmcontasreceber_boleto_achado::Tfrmcontasreceber_boleto_achado(app::TContexto &contexto,
                                                                 const std::vector<TituloReceber> &titulos,
                                                                 QWidget *pai)
    : QDialog(pai), ctx_(contexto), titulos_(titulos) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmcontasreceber_boleto_achado"));
    setWindowTitle(QStringLiteral("Boletos Encontrados"));
    resize(760, 320);
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    backoffice::PrepararGrade(grid, {QStringLiteral("Nosso Número"), QStringLiteral("Venda/Nº"),
                                     QStringLiteral("Vencimento"), QStringLiteral("Documento"),
                                     QStringLiteral("Vlr.Atual")});
    // Each column as wide as its head and values: at the style's own width "Nosso Número" was cut, its head
    // drawn in bold over the selected title.
    backoffice::ColunasNaLargura(grid, 4);
    grid->setRowCount(static_cast<int>(titulos.size()));
    for (int i = 0; i < grid->rowCount(); ++i) {
        const auto &t = titulos[static_cast<size_t>(i)];
        const QStringList c = {Q(t.NOSSONUMERO), Q(t.CODIGO), t.DATA_VENCIMENTO.toString("dd/MM/yyyy"),
                               Q(t.DOCUMENTO), Q(FormatarDinheiro(t.VALOR_ATUAL))};
        for (int j = 0; j < c.size(); ++j)
            grid->setItem(i, j, new QTableWidgetItem(c[j]));
    }
    // The first row starts out current, so Enter pressed straight away has a title to take. An
    // empty list has no current row, and escolher() then does nothing.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { escolher(); });
    auto *filtro = new backoffice::FiltroTeclas(this, [this](QObject *, QKeyEvent *e) {
        if (backoffice::TeclaEnter(e->key())) {
            escolher();
            return true;
        }
        return false;
    });
    filtro->Observar(grid);
    grid->setFocus();
}

// Grid row r is read as titulos_[r], so the rows must keep the vector's order. titulos_ is a
// reference to the caller's vector, which has to outlive the dialog and stay unchanged while it is
// open. currentRow() is -1 without a current cell, hence the lower bound check.
void Tfrmcontasreceber_boleto_achado::escolher() {
    const int r = grid->currentRow();
    if (r < 0 || r >= static_cast<int>(titulos_.size()))
        return;
    ctx_.modulo.ClienteSelCodigo = titulos_[static_cast<size_t>(r)].NOSSONUMERO;
    accept();
}

} // namespace zv::orders
