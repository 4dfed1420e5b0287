#pragma once

// "Notas Fiscais de Comprovante": the till's non-fiscal receipts of a period, cancelled (locally, with a
// supervisor) or printed again.

#include "backoffice/ListaDocumentosVenda.h"

namespace zv::backoffice {

class TfrmNotasComprovantes : public TJanelaDocumentosVenda {
    Q_OBJECT
public:
    explicit TfrmNotasComprovantes(app::TContexto &contexto, QWidget *pai = nullptr);

    QPushButton *btnCancelar, *btnImprimir;

    // The grid's list.
    const std::vector<DocumentoVenda> &QComprovante() const { return linhas_; }

    void btnOKClick() override;
    void btnCancelarClick();
    void btnImprimirClick();

protected:
    void showEvent(QShowEvent *evento) override;
};

} // namespace zv::backoffice
