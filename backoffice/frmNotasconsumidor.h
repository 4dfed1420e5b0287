#pragma once

// "NFC-e": the till's sale documents of a period, and what the operator does with one of them: send a
// contingency NFC-e, cancel it at the tax authority (a receipt locally), print it again, ask the authority
// for its status, read its contingency error.

#include "app/ContextoFwd.h"
#include "backoffice/ComprovanteMovimento.h"
#include "backoffice/DocumentosVenda.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zv::backoffice {

class TfrmNotasconsumidor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotasconsumidor(app::TContexto &contexto, QWidget *pai = nullptr);

    QLabel *lbTitulo;
    QComboBox *Combo;
    QDateEdit *dataini, *datafin;
    QPushButton *btnOK, *btnEnviaOFF, *btnCancelar, *btnImprimir, *btnConsultar, *btnConsultarTodas,
        *btnVerMensagem;
    QTableWidget *grid; // the list QNFCe
    QGroupBox *Legenda;
    QLabel *pnMen, *imgClose;

    // The supervisor's authorisation (SupervisorAutorizado, CodSupervisor); by default the supervisor box.
    std::function<bool()> SenhaSupervisor;
    // Where the cancellation voucher goes (by default the system's printer, no dialog).
    DestinoComprovante Destino;

    // The list as last filtered.
    const std::vector<DocumentoVenda> &QNFCe() const { return linhas_; }
    // The colour of a row, none for the grid's default.
    static std::optional<QColor> CorDaLinha(const DocumentoVenda &linha);

    void btnOKClick();
    void btnEnviaOFFClick();
    void btnCancelarClick();
    void btnImprimirClick();
    void btnConsultarClick();
    void btnConsultarTodasClick();
    void btnVerMensagemClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    const DocumentoVenda *selecionada() const;
    // Reloads the list and puts it back on a row number.
    void recarregar(int linha);
    void mensagem(const std::string &texto);
    void linhaMudou();
    bool dialogo(const std::string &texto, const std::string &titulo, int tipo);
    void cancelarNFCe(const DocumentoVenda &linha, int codSupervisor);
    void voucher(const std::string &numero, const std::string &chave, const std::string &protocolo,
                 double valor);
    // The status of one sale's key at the authority, applied to the sale (100, 101); the authority's
    // status and reason.
    std::pair<int, std::string> consultar(const DocumentoVenda &linha);

    app::TContexto &ctx_;
    std::vector<DocumentoVenda> linhas_;
};

} // namespace zv::backoffice
