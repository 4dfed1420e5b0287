#pragma once

#include "app/ContextoFwd.h"
#include "orders/ContasReceber.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace zv::orders {

// "Boletos Encontrados": one title among several a boleto-number search found. Double click or Enter
// hands the title's boleto number back in ClienteSelCodigo; Esc closes without a choice.
class Tfrmcontasreceber_boleto_achado : public QDialog {
    Q_OBJECT
public:
    Tfrmcontasreceber_boleto_achado(app::TContexto &contexto, const std::vector<TituloReceber> &titulos,
                                    QWidget *pai = nullptr);

    QTableWidget *grid;

private:
    void escolher();
    app::TContexto &ctx_;
    const std::vector<TituloReceber> &titulos_;
};

} // namespace zv::orders
