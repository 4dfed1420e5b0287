#pragma once

// "NFC-e": the till's sale documents of a period, and what the operator does with one of them: send a
// contingency NFC-e, cancel it at the tax authority (a receipt locally), print it again, ask the authority
// for its status, read its contingency error.

#include "backoffice/ComprovanteMovimento.h"
#include "backoffice/ListaDocumentosVenda.h"

#include <QColor>

#include <optional>
#include <utility>

class QGroupBox;
class QLabel;

namespace zv::backoffice {

class TfrmNotasconsumidor : public TJanelaDocumentosVenda {
    Q_OBJECT
public:
    explicit TfrmNotasconsumidor(app::TContexto &contexto, QWidget *pai = nullptr);

    QPushButton *btnEnviaOFF, *btnCancelar, *btnImprimir, *btnConsultar, *btnConsultarTodas, *btnVerMensagem;
    QGroupBox *Legenda;
    QLabel *pnMen;

    // Where the cancellation voucher goes (by default the system's printer, no dialog).
    DestinoComprovante Destino;

    // The list as last filtered.
    const std::vector<DocumentoVenda> &QNFCe() const { return linhas_; }
    // The colour of a row, none for the grid's default.
    static std::optional<QColor> CorDaLinha(const DocumentoVenda &linha);

    void btnOKClick() override;
    void btnEnviaOFFClick();
    void btnCancelarClick();
    void btnImprimirClick();
    void btnConsultarClick();
    void btnConsultarTodasClick();
    void btnVerMensagemClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void mensagem(const std::string &texto);
    void linhaMudou();
    bool dialogo(const std::string &texto, const std::string &titulo, int tipo);
    void cancelarNFCe(const DocumentoVenda &linha, int codSupervisor);
    void voucher(const std::string &numero, const std::string &chave, const std::string &protocolo,
                 double valor);
    // The status of one sale's key at the authority, applied to the sale (100, 101); the authority's
    // status and reason.
    std::pair<int, std::string> consultar(const DocumentoVenda &linha);
};

} // namespace zv::backoffice
