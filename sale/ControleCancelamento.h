#pragma once

// Cancellations at the sale screen: an item of the open coupon (its number panel, the confirmation, the
// cancellation line) and the coupon itself (F4: the open one with the document it may hold, or a finished
// one by its number), with the NFC-e event, the SAT equipment's cancellation and the vouchers. It owns the
// cancellation under way and what the authority answered about the open coupon's note; the coupon it
// cancels is reached through VendaCancelamento, the screen's supervisor panel stays the session's.

#include "app/ContextoFwd.h"
#include "platform/db/ConexaoFwd.h"
#include "sale/CancelamentoCupom.h"
#include "sale/EmissorDocumento.h"
#include "sale/ServicosVenda.h"
#include "sale/TelaCancelamento.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zv::sale {

class ControleCartoes;
class ControleImportacao;
class ControlePosto;
class NotaPendente;
class RecoveryStore;
class SaleGrid;
struct CouponState;
struct Cupom;
struct EmissionState;

// The steps of the sale around it that a cancellation runs (the session's).
class PassosCancelamento {
public:
    // Whether the open coupon's items may change now (told on the display when it has none).
    virtual bool itensAlteraveis() = 0;
    // The supervisor panel opened in a mode; its acceptance comes back through the controller.
    virtual void AbrePainelSenha(const std::string &modo) = 0;
    // The item-number panels: entered, left (the focus kept), closed (the item entry takes over).
    virtual void entrarPainelItem() = 0;
    virtual void sairPainelItem(Painel painel) = 0;
    virtual void fecharPainelItem(Painel painel) = 0;
    virtual std::string FormataValor(const std::string &mascara, double valor) const = 0;
    virtual void AtualizaTotais() = 0;
    virtual void CupomAlterado() = 0;
    virtual void AplicaPromocoes() = 0;
    virtual void Limpa_controles() = 0;
    virtual void MarcaPdvAberto() = 0;
    virtual void GuardaDocumentoCupom() = 0;
    virtual void SomaNumBatidoModulo(int num) = 0;

protected:
    ~PassosCancelamento() = default;
};

// The sale a cancellation works on: the open coupon as the session holds it, the document issued for it,
// the areas a cancelled coupon gives back (cards, deliveries, imported documents) and its steps.
struct VendaCancelamento {
    app::TContexto &contexto;
    ServicosVenda &servicos;
    PassosCancelamento &passos;
    Cupom &aberto;
    SaleGrid &grid;
    CouponState &cupom;
    const EmissionState &emissao;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    // The grid row the item cancellation works on (the grid's selected row), -1 when none.
    int &linhaSelecionada;
    bool &voltarFormas; // the closing panel's refused-form mark, cleared with the coupon
    ControleCartoes &cartoes;
    ControlePosto &posto;
    ControleImportacao &importacao;
};

class ControleCancelamento {
public:
    explicit ControleCancelamento(VendaCancelamento venda);

    // Supervisor panel modes (the panel's title text) of the cancellations.
    static constexpr const char *kModoCancelarItem = "Cancelar Item";
    static constexpr const char *kModoCancelarCupom = "Cancelar Cupom";

    TelaCancelamento *telaCancelamento = nullptr;
    void DefinirTelaCancelamento(TelaCancelamento *tela) { telaCancelamento = tela; }

    // --- Item cancellation ------------------------------------------------------------------------------
    void CancelarItem1Click(); // F5
    // The item number as found by the item-cancel panel (three digits).
    std::string ItemCancelar;
    void ed_cancelar_itemEnter() { s_.entrarPainelItem(); }
    void ed_cancelar_itemExit() { s_.sairPainelItem(Painel::CancelarItem); }
    // Enter ('\r') looks the item up, Esc ('\x1b') leaves.
    void ed_cancelar_itemKeyPress(char tecla);
    void bt_cancelar_item_simClick();
    void bt_cancelar_item_naoClick();
    void pn_cancelar_item_botoesClick() {}
    // The supervisor accepted the item's cancellation.
    void CancelamentoItemAutorizado() { Cancela_Item(ItemCancelar); }
    // Cancels the selected grid row's item (number sItem): printed line, row marked, cancellation line
    // and recovery row, totals. A printer or database error cancels nothing.
    void Cancela_Item(const std::string &sItem);
    // The red grid line of an item's cancellation ("Cancelamento do Item 0002  ...").
    std::string TextoCancelamentoItem(int item, double qtde, double unitario, double total) const;

    // --- Coupon cancellation ----------------------------------------------------------------------------
    void CancelarCupom1Click(); // F4
    // The supervisor who authorised the coupon cancellation under way (COD_SUP_AUT), none when no password
    // was asked: set by the password panel's acceptance and spent by the cancellation that follows, so a
    // code accepted earlier for something else never names the authoriser.
    std::optional<int> SupervisorCancelamento;
    // The supervisor accepted the coupon's cancellation: the open coupon, or else the latest finished one.
    void CancelamentoCupomAutorizado();
    // Cancels the open coupon: printed, recorded cancelled, its recovery rows cleared.
    void Cancela_cupom_aberto();
    // Cancels a finished coupon by its number or NFC-e number (empty: the latest); true when it was
    // cancelled and recorded.
    bool Cancela_cupom_fechado(const std::string &numcup);
    // The NFC-e cancellation at the tax authority (over the data module's NF-e component unless one was
    // given) and the SAT equipment's (none: the SAT branch refuses and changes nothing).
    std::unique_ptr<CancelamentoNFCe> cancelamentoNFCe;
    CancelarCFeSAT CancelarSAT;
    // The coupon of the CF-e in `arquivo` is recorded cancelled: the equipment's cancellation is settled
    // and its receipt printed (none: nothing to settle).
    std::function<void(const std::string &arquivo)> CancelamentoSATGravado;
    // The cancellation voucher of a contingency note cancelled at the till before it was sent (F4, and
    // its reprint): its cancellation at the authority is still pending.
    void ComprovanteCancelamentoContingencia(const std::string &coo, const std::string &chaveNFCe,
                                             double valor);
    // The refusal CONFIRMAR shows while the open coupon's note is cancelled at the authority; empty when
    // the sale may go on.
    std::string NotaDoCupomCancelada();
    // Finished coupons that stayed live while their document is cancelled: the CF-e whose cancellation
    // the equipment was asked for (its mark beside the CF-e) and the NFC-e whose note lies in the cancelled
    // folder, each recorded cancelled once the equipment or the authority confirms it, and the cashier
    // told. Run at the start and before the next sale's document, while the CF-e is still the equipment's
    // last. Failures are logged and shown; nothing is thrown.
    void AcertaCancelamentosPendentes();
    // CancelamentoNaoGravado (or CancelamentoPedido) of a resumed coupon, from its recovery row.
    void RetomaCancelamentoNaoGravado();
    // The NFC-e the open coupon is bound to while the authority may hold it (authorised, or sent without
    // a final answer); none for no note or an offline one, which never reached the authority.
    struct NotaDoCupom {
        int numero = 0;
        std::string chave, arquivo, protocolo;
    };

private:
    // The open coupon's cancellation by what the coupon holds. Each records the cancellation in one
    // transaction (the CUPOM row with its authoriser, the recovery rows cleared with the open-till mark)
    // and sets `gravado` once it is committed; a refusal before that leaves the coupon open.
    void CancelaComNotaOffline(const std::string &chave, const NotaDoCupom &offline,
                               const std::optional<int> &supervisor, bool &gravado);
    void CancelaComNotaAutorizada(const std::string &chave, const NotaDoCupom &nota,
                                  const std::optional<int> &supervisor, bool &gravado);
    void CancelaCupomImportado(const std::string &chave, const std::optional<int> &supervisor, bool &gravado);
    void CancelaCupomSemDocumento(const std::string &chave, const std::optional<int> &supervisor,
                                  bool &gravado);
    // Whether coupon `chave` already has its CUPOM row; that row and its items recorded cancelled.
    bool CupomGravado(const std::string &chave);
    void CancelaCupomGravado(const std::string &chave, const std::optional<int> &supervisor);
    // In the cancellation's transaction: the recovery rows cleared, what the coupon leaves to do kept.
    void ApagaCupomAberto();
    // The coupon is over: the deliveries and the document it came from, its flags and the screen.
    void EncerraCupomCancelado();
    void GravaCupomAbertoCancelado(const std::string &chave, const std::optional<int> &supervisor,
                                   bool consumidor, bool itensEFormas);
    // The open coupon's CF-e (cupomAberto.documento) cancelled on the equipment, then the coupon recorded
    // cancelled with it and its recovery rows cleared; false, and the coupon left open, when the
    // equipment refused or the record failed.
    bool CancelaCFeDoCupomAberto(const std::string &chave, const std::optional<int> &supervisor);
    // The NFC-e branch of Cancela_cupom_fechado: justification, event, dialogs, rows, outbox copy and
    // voucher; true when the authority registered the cancellation. The open coupon's cancellation names
    // its note's file and records its own rows through `gravar` (in the same transaction).
    bool CancelaNFCeAutorizada(const std::string &chaveNFCe, const QDate &data, const std::string &chaveCupom,
                               const std::string &codCliente, const std::string &arquivoNota = {},
                               const std::function<void()> &gravar = {},
                               const std::function<void()> &antesDeEnviar = {});
    // A note's cancellation the authority registered whose local record failed, with the note's key in
    // `chave`: the open coupon can no longer be finished with that note, and the next try at cancelling
    // it records this answer without asking the authority again.
    std::optional<RespostaCancelamentoNFCe> CancelamentoNaoGravado;
    // The key of the open coupon's note whose cancellation was asked of the authority without an answer
    // that shows it not cancelled (none came, a stop cut it short, or a duplicate the consultation did not
    // settle): the coupon is not finished with that note, and the next F4 asks again.
    std::optional<std::string> CancelamentoPedido;
    std::optional<NotaDoCupom> NotaDoCupomAberto();
    // The offline note issued for the open coupon and lying in the contingency folder (its DANFC-e may be
    // in the customer's hands): the coupon's own, or the one its recovery row names after a stop. None
    // when the coupon holds no such note.
    std::optional<NotaDoCupom> NotaOfflineDoCupomAberto();
    void AcertaCancelamentoCFePendente();
    void AcertaCancelamentoNFCePendente();
    // CancelamentoNaoGravado kept on the open coupon's recovery row; a failure is logged.
    void guardaCancelamentoNaoGravado();

    void selecionarNumeroItem();
    app::TVariaveisModulo &modulo();
    app::TVariaveisPrincipal &principal();
    app::Tfrmmodulo &dados();
    platform::db::Conexao &conexao();
    SaleScreen &tela() { return servicos_.tela(); }
    Dialogs &dialogos() { return servicos_.dialogos(); }
    InputLock &bloqueio() { return servicos_.bloqueio(); }
    ReceiptPrinter &impressora() { return servicos_.impressora(); }
    Pauser &pausa() { return servicos_.pausa(); }
    Clock &relogio() { return servicos_.relogio(); }
    Windows &janelas() { return servicos_.janelas(); }
    void Imprime_display(const std::string &texto, Cor cor) { servicos_.Imprime_display(texto, cor); }
    std::string FormataValor(const std::string &mascara, double valor) const {
        return s_.FormataValor(mascara, valor);
    }
    bool itensAlteraveis() { return s_.itensAlteraveis(); }
    void fecharPainelItem(Painel painel) { s_.fecharPainelItem(painel); }
    void AbrePainelSenha(const std::string &modo) { s_.AbrePainelSenha(modo); }
    void AtualizaTotais() { s_.AtualizaTotais(); }
    void CupomAlterado() { s_.CupomAlterado(); }
    void AplicaPromocoes() { s_.AplicaPromocoes(); }
    void Limpa_controles() { s_.Limpa_controles(); }
    void MarcaPdvAberto() { s_.MarcaPdvAberto(); }
    void GuardaDocumentoCupom() { s_.GuardaDocumentoCupom(); }
    void SomaNumBatidoModulo(int num) { s_.SomaNumBatidoModulo(num); }

    // The sale's parts under the names its rules use.
    app::TContexto &ctx_;
    ServicosVenda &servicos_;
    PassosCancelamento &s_;
    Cupom &cupomAberto;
    SaleGrid &grid;
    CouponState &cupom;
    const EmissionState &emissao;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    int &LinhaSelecionada;
    bool &VoltarFormas;
    ControleCartoes &cartoes;
    ControlePosto &posto;
    ControleImportacao &importacao;
};

} // namespace zv::sale
