#pragma once

// "Notas Fiscais de Comprovante": the till's non-fiscal receipts of a period, cancelled (locally, with a
// supervisor) or printed again.

#include "app/ContextoFwd.h"
#include "backoffice/DocumentosVenda.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zv::backoffice {

class TfrmNotasComprovantes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotasComprovantes(app::TContexto &contexto, QWidget *pai = nullptr);

    QLabel *lbTitulo, *imgClose;
    QComboBox *Combo;
    QDateEdit *dataini, *datafin;
    QPushButton *btnOK, *btnCancelar, *btnImprimir;
    QTableWidget *grid; // the list QComprovante

    // The supervisor's authorisation (SupervisorAutorizado, CodSupervisor); by default the supervisor box.
    std::function<bool()> SenhaSupervisor;

    const std::vector<DocumentoVenda> &QComprovante() const { return linhas_; }

    void btnOKClick();
    void btnCancelarClick();
    void btnImprimirClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    const DocumentoVenda *selecionada() const;
    void recarregar(int linha);

    app::TContexto &ctx_;
    std::vector<DocumentoVenda> linhas_;
};

} // namespace zv::backoffice
