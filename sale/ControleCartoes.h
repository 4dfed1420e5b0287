#pragma once

// The card payments of the sale: the TEF transactions of the confirmation (the main window's TEF, or the
// dial-up manager), confirmed after the document or undone, and the cards of a cancelled coupon. It owns
// the state of the transactions under way.

#include "sale/PagamentosVenda.h"
#include "sale/ServicosVenda.h"
#include "tef/TefDiscado.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::app {
struct TVariaveisModulo;
struct TVariaveisPrincipal;
} // namespace zv::app

namespace zv::tef {
class TFscTEFD;
class TVenda;
} // namespace zv::tef

namespace zv::sale {

struct Cupom;

// Prints the voucher the dial-up manager's answer left in `arquivo` (TEF.Imp): each line without its line
// end handed to `imprimirLinha` until one is refused. "OK" when every line printed (or there is no file),
// else the printer's answer to the line it refused.
std::string
ImprimirComprovanteTefDiscado(const std::string &arquivo,
                              const std::function<std::string(const std::string &)> &imprimirLinha);

class ControleCartoes {
public:
    // `aberto` is the open coupon, whose number names the sale's card transactions.
    ControleCartoes(ServicosVenda &servicos, const Cupom &aberto);
    ~ControleCartoes();
    ControleCartoes(const ControleCartoes &) = delete;
    ControleCartoes &operator=(const ControleCartoes &) = delete;

    // One TEF transaction per card entry (codes "02" cheque, "03" credit, "04" debit, "05" digital
    // wallet; others need none), each recorded in the main window's card sale record, which names the
    // open coupon. A confirmation repeated for the same coupon (and the same cards) reuses the cards
    // already approved or confirmed for it instead of charging them again. Raises "Erro na transação TEF"
    // when a card is not approved.
    void TratarPagamentoComCartao(const std::vector<std::string> &CartoesTipo,
                                  const std::vector<base::Currency> &CartoesValor);
    // The card step of the confirmation: the button "CANCELAR TEF (ESC)" shown around the transactions.
    void PagamentoCartoes(const ValoresFechamento &valores, const CartoesVenda &cartoes);
    // The sale stops before its document: the card transactions of the coupon are undone.
    void DesfazCartoes();
    // After the document: the cards confirmed and their vouchers printed; the product picture hidden.
    void FinalizaCartoes();
    // Once the sale is recorded the card sale record is emptied.
    void LimpaVendaTef();
    // The cards the open coupon already holds (approved or confirmed, not undone) when `cartoes` are not
    // those same cards: the refusal the cashier reads, since a document or a confirmation already counts
    // them. Empty when the payments may go on.
    std::string CartoesRetidos(const CartoesVenda &cartoes);
    // The cards the open coupon already holds, whatever the payments: the refusal the cashier reads when an
    // item, an item's cancellation or discount or the coupon's discount or surcharge would change the
    // amount they pay (no payment could then match them). Empty when it holds none.
    std::string ValorRetido();
    // The open coupon is cancelled: its cards are undone (still pending) or cancelled at the client with
    // their vouchers (confirmed). False, the cashier told, when one could not be: the coupon stays open.
    bool CancelaCartoesDoCupom();
    // The number the open coupon will be recorded under (fixed before any card is charged): the coupon's own,
    // never the till's counter.
    std::string CupomTef();
    // What names the open sale in the card sale record and in its pending transactions: its number with
    // the day and the opening time it is recorded with, so an older coupon of the same number is never
    // taken for it.
    std::string VendaTef();
    // Before the closing receipt: with TEF and a cheque, whether the cheque goes through TEF; with cards
    // too only one TEF form is allowed. False when the operator stops there (the coupon stays open).
    bool PerguntaChequeTef(const ValoresFechamento &valores);
    // The dial-up TEF ("[TEF] Gerenciador=discado" in zorvana.ini): the sale's card and cheque amounts go
    // through the manager's files; after the document the transaction is confirmed (its voucher printed on
    // the receipt printer) or, when anything failed, undone.
    bool TefDiscadoAtivo();
    tef::TTefDiscado &TefDiscado();
    bool TEF_Pagamento(tef::TTef_Tipo Tef_tipo, base::Currency valor);
    void FinalizaTefDiscado();
    void CancelaTefDiscado();
    bool UsouTefDiscado = false; // the sale went through the dial-up TEF
    base::Currency ValorCartaoVenda, ValorChequeVenda;
    // The screen's start: with HabTEF the main window's TEF is configured (a failure is shown).
    void IniciaTef();
    // "CANCELAR TEF (ESC)": stops the wait of the running transaction.
    void btncancelartefClick();
    bool CancelarTefVisivel = false; // the button is shown
    // Card entries run through TEF since the confirmation started (they must be confirmed or undone).
    bool CartoesEmAndamento = false;

private:
    // The card entries of the open coupon's record still standing (approved and pending, or confirmed),
    // their number and amount, with the record as read; none when the record is another sale's.
    struct Retidos {
        int quantos = 0;
        base::Currency valor;
        std::unique_ptr<tef::TVenda> registro;
    };
    Retidos cartoesRetidos();
    // The steps of TratarPagamentoComCartao: the card sale record started for the coupon (false when it
    // already holds these cards), one card charged (true when approved), its payment entered.
    bool iniciaRegistroCartoes(tef::TFscTEFD &componente, tef::TVenda &venda, const std::string &cupom,
                               const std::vector<std::string> &tipos,
                               const std::vector<base::Currency> &valores);
    bool cobraCartao(tef::TFscTEFD &componente, const std::string &codigo, base::Currency valor);
    void registraCartao(tef::TVenda &venda, tef::TFscTEFD &componente, const std::string &codigo,
                        base::Currency valor);
    app::TVariaveisModulo &modulo();
    app::TVariaveisPrincipal &principal();
    app::TContexto &contexto() { return s_.contexto(); }
    SaleScreen &tela() { return s_.tela(); }
    Dialogs &dialogos() { return s_.dialogos(); }
    InputLock &bloqueio() { return s_.bloqueio(); }
    ReceiptPrinter &impressora() { return s_.impressora(); }
    PortaTEF &tef() { return s_.tef(); }
    void Imprime_display(const std::string &texto, Cor cor) { s_.Imprime_display(texto, cor); }

    ServicosVenda &s_;
    const Cupom &aberto_;
    std::unique_ptr<tef::TTefDiscado> tefDiscado;
};

} // namespace zv::sale
