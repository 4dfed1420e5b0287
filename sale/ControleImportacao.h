#pragma once

// Imports into a coupon: a pre-sale (F9), a quote (Ctrl+M), a table (Ctrl+E), a comanda (Ctrl+C) or a
// service order ("Ordem de Serviço") chosen in its window becomes an open coupon with the document's
// items, and the finishing of the sale (or its cancellation) closes the document in the back office. It
// owns the import under way (the items handed over, the table's orders and claim); the coupon the items
// go into is reached through VendaImportacao. The chooser windows get this controller, not the session.

#include "app/ConsumidorDocumento.h"
#include "sale/ControleServidor.h"
#include "sale/Importacao.h"
#include "sale/RecoveryStore.h"
#include "sale/ServicosVenda.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv::app {
struct TVariaveisModulo;
struct TVariaveisPrincipal;
} // namespace zv::app

namespace zv::sale {

struct CouponState;
struct Cupom;
struct ItemEntrada;

// The sale a document is imported into: the coupon's state and the item being entered, and the steps of the
// sale that the import runs.
struct VendaImportacao {
    ServicosVenda &servicos;
    ControleServidor &retaguarda;
    CouponState &cupom;
    Cupom &aberto;                      // the open coupon
    ItemEntrada &item;                  // the item being entered, which registraItem registers
    std::function<bool()> abreVenda;    // opens a coupon; true when it is open
    std::function<bool()> registraItem; // false when the printer refused the item
    std::function<void()> fechaCupom;   // the closing panel
    // The open coupon cancelled, as authorised by that supervisor (none: no password asked).
    std::function<void(std::optional<int> autorizador)> cancelaCupom;
    std::function<void(int numero)> cancelaItem; // the registered item of that number cancelled
    std::function<void(const std::string &forma)> confirmaPagamento; // paid with that form, confirmed
};

class ControleImportacao {
public:
    explicit ControleImportacao(VendaImportacao venda) : venda_(std::move(venda)) {}

    // The key table's rows.
    void menu_PrevendaClick(); // F9
    void Oramento1Click();     // Ctrl+M
    void Menu_osClick();
    void menu_mesaClick(); // Ctrl+E
    void Comandas1Click(); // Ctrl+C
    // The tables' new orders: each printed once in the kitchen (or on the receipt printer, by the product's
    // IMP_ALVO) and marked printed; an order that does not wait imports its table and confirms the sale.
    void tmr_consumo_mesaTimer();

    // --- What the chooser windows reach -----------------------------------------------------------------
    ServicosVenda &servicos() { return venda_.servicos; }
    app::TContexto &contexto() { return venda_.servicos.contexto(); }
    app::TVariaveisModulo &modulo();
    app::TVariaveisPrincipal &principal();
    Dialogs &dialogos() { return venda_.servicos.dialogos(); }
    Windows &janelas() { return venda_.servicos.janelas(); }
    Clock &relogio() { return venda_.servicos.relogio(); }
    InputLock &bloqueio() { return venda_.servicos.bloqueio(); }
    ReceiptPrinter &impressora() { return venda_.servicos.impressora(); }
    // The till's local database.
    platform::db::Conexao &conexao();
    // The consumer of the coupon the document goes into (chosen before that coupon opens).
    app::ConsumidorDocumento &consumidor();
    // The kind of the document the chooser window hands over (Cupom::importacao): set by the window, it
    // tells the import which document the coupon about to open sells; none when the window chose nothing.
    std::optional<TipoImportacao> &DocumentoEntregue();
    // The back-office connection, opened again when an import closed it; throws when it cannot open.
    platform::db::Conexao &BaseServidor() { return venda_.retaguarda.BaseServidor(); }
    void Imprime_display(const std::string &texto, Cor cor) { venda_.servicos.Imprime_display(texto, cor); }
    void Imprime_display_anterior() { venda_.servicos.Imprime_display_anterior(); }
    int ParametroCaixa(const char *coluna) { return venda_.servicos.ParametroCaixa(coluna); }
    bool CupomAberto() const;
    // A window that cancels its document prints it as a coupon and cancels that coupon.
    bool Abre_Venda() { return venda_.abreVenda(); }
    // The supervisor who gave the password for the document's cancellation is its authoriser.
    void Cancela_cupom_aberto(std::optional<int> autorizador) { venda_.cancelaCupom(autorizador); }

    // The items of the document the chooser window handed over, in the order they are registered.
    std::vector<ItemImportado> ItensImportados;
    // The document's items as the back office holds them now, read again by the claim (under the lock of
    // the document's head row) to refuse a document changed since the window read it; set by the window
    // with ItensImportados. None: not compared.
    std::function<std::vector<ItemImportado>(platform::db::Conexao &)> LeDocumento;
    // A table whose order does not wait: its import runs without the menu checks and confirms the sale.
    std::string MesaConsumida;
    // The common import steps: checks, connection, chooser window, coupon, items, the document's own steps.
    void ImportaDocumento(TipoImportacao tipo);
    // One imported item as the item being entered, registered (a table's or comanda's without adjustments);
    // false when the printer refused it.
    bool RegistraItemImportado(const ItemImportado &item, bool comAjustes);
    // An item that could not be registered undoes the import, all or nothing: the coupon no longer sells
    // the document and is cancelled with the items registered before, the document stays whole and is
    // given back once that coupon is cancelled, and the operator is told why.
    void DesfazImportacao(TipoImportacao tipo, const ItemImportado &item, const std::string &erro);
    // A document whose import was undone part-way (or stopped part-way by a stop of the program): its claim
    // is held while the coupon with part of its items is open, that coupon cannot be sold, and its
    // cancellation gives the claim back.
    std::optional<TipoImportacao> ImportacaoDesfeita;
    // The open coupon holds items of a document this till does not hold claimed (a window's cancellation
    // of its document, or a merge's of a source, that the printer refused): never sold, since another
    // till may sell the document; its cancellation gives nothing back. Kept on the coupon's recovery row
    // (MarcaDocumentoSemReserva), so a restart resumes the coupon as unsellable as it was.
    bool DocumentoSemReserva = false;
    void MarcaDocumentoSemReserva(bool semReserva);
    // The open coupon must not be sold: part of an undone import, or a document not claimed.
    bool CupomNaoVendavel() const { return ImportacaoDesfeita.has_value() || DocumentoSemReserva; }
    // The document the coupon about to open sells: the opening keeps it on the recovery row.
    std::optional<RecoveryStore::ImportacaoGuardada> ImportacaoAbrindo;
    // A coupon resumed after a stop takes up the document its recovery row names: the import's kind and
    // references as the import left them, or, when not all of its items reached the coupon, the undone
    // import's claim.
    void RetomaImportacao(const RecoveryStore::ImportacaoGuardada &importacao);
    // The order rows (r000002.codigo) of the table or comanda in the open coupon.
    std::vector<int> PedidosMesaImportados;
    // The document handed over claimed in the back office before its coupon opens, by a conditional
    // update that only one till wins: a pre-sale marked sold (situacao 2), a quote sold (tipo 10), a
    // service order closed ('FECHADA', out of every till's list), a table's or comanda's head row marked
    // in payment (cer "-2"). "" when claimed, else the operator's message.
    std::string ReservaDocumento(TipoImportacao tipo);
    // The claim given back: the coupon did not open, or a table's coupon was cancelled or left orders.
    void LiberaDocumento(TipoImportacao tipo);
    // A claim this till recorded (RecoveryStore::ReservaLocal) that no coupon names, left by a stop between
    // the claim and the coupon's opening: given back when the record says it was made and the back office
    // still shows it claimed. One only asked (the stop came before its answer) may be another till's: left
    // as it stands, and the operator told. False when the record stays (the back office unreachable).
    bool AcertaReservaPendente();
    void LiberaReservaMesa();
    // The head row's `cer` before this till marked the table in payment; empty when it holds no claim.
    std::optional<std::string> CerMesaReservada;
    // A service order's `situacao` before this till claimed it; empty when it holds no claim.
    std::optional<std::string> SituacaoOSReservada;
    // The table's orders that the coupon sold deleted in the back office, and its head with them when no
    // order is left (one transaction): an order added while the table was being paid stays, and so does
    // the table. A freed table is listed in r000003 (a failure of that list is ignored).
    void LiberaMesa(int mesa, const std::vector<int> &pedidos);
    // No document handed over any longer: the coupon's import kind and the document references of the
    // receipt.
    void LimpaImportacao();
    // After the sale was recorded: the pre-sale sold, the service order closed or the table freed in the
    // back office (a failure is logged: the sale stands); the import cleared in every case.
    void BaixaDocumentoImportado();
    // The open coupon is being recorded cancelled: in that same transaction (the caller's), what its end
    // leaves to do in the back office is recorded with it (RecoveryStore::ReservaLocal): the pre-sale or
    // service order it sold cancelled, or the claim of a quote, table, comanda or undone import given back.
    // Nothing when the coupon sells no document. Throws the database's error.
    void GuardaFimDocumento();
    // The coupon recorded cancelled has ended: the back office's part recorded by GuardaFimDocumento done
    // and its record cleared, and no document handed over any longer. The back office out of reach leaves
    // the record to the next start (or import), which does it then.
    void CumpreFimDocumento();

private:
    // A table's order not printed yet (r000002 with impresso 0).
    struct PedidoMesa {
        int codigo = 0, mesa = 0, naoAguarda = 0;
        std::string codProduto, produto;
        double qtde = 0;
    };
    // The order printed (its table sold first when it does not wait) and marked printed; throws when it
    // could not be.
    void consumoMesa(const PedidoMesa &pedido);
    void log(const std::string &linha);
    // The steps of ImportaDocumento; each false one has ended the import as the operator is told.
    // The menu's checks, the back office and the chooser window: true when a document was handed over.
    bool EscolheDocumento(TipoImportacao tipo, bool mesaConsumida);
    // The document handed over claimed, the claim recorded for a stop before the coupon opens.
    bool ReservaDocumentoEscolhido(TipoImportacao tipo);
    // The coupon opened for the claimed document; not opened, the claim is given back.
    bool AbreCupomDoDocumento(TipoImportacao tipo);
    // The document's items registered; one refused undoes the import.
    bool RegistraItensDoDocumento(TipoImportacao tipo, const std::vector<ItemImportado> &itens, bool consumo);
    // The document's own steps once its items are in the coupon.
    void ConcluiDocumento(TipoImportacao tipo, bool mesaConsumida, const std::vector<ItemImportado> &itens);
    // The document just claimed, as the coupon's recovery row keeps it.
    RecoveryStore::ImportacaoGuardada documentoReservado(TipoImportacao tipo);
    // A service order's claim (ReservaDocumento).
    std::string ReservaOrdemServico();
    // Inside the claim's transaction: "" when the back office still holds the items handed over (a table's
    // orders added since are not the coupon's and do not count), else the operator's message.
    std::string conferirDocumento(TipoImportacao tipo);
    // The key of the document handed over: the pre-sale's, quote's or order's code, the table's number.
    int codigoDocumento(TipoImportacao tipo);
    // The state the claim replaced, as the claim kept it (a service order's situacao, a table's cer).
    std::optional<std::string> anteriorReservado(TipoImportacao tipo) const;
    // The claim of that document given back in the back office, only while it shows the claim; throws the
    // database's error.
    void liberaNaRetaguarda(TipoImportacao tipo, int codigo, const std::optional<std::string> &anterior);
    // The back office shows that document claimed (by this till or another).
    bool emUsoNaRetaguarda(TipoImportacao tipo, int codigo);
    // The claim just made given back (the coupon did not open), with its local record.
    void LiberaReserva(TipoImportacao tipo);
    // The document a coupon recorded cancelled had sold, cancelled in the back office (a pre-sale, a service
    // order; nothing for the others); throws the database's error.
    void cancelaNaRetaguarda(TipoImportacao tipo, int codigo);
    // The table's orders the sale took deleted and, with none left, its head (listed as freed): true then.
    // Throws the database's error.
    bool baixaMesa(int mesa, const std::vector<int> &pedidos);
    // A table or comanda recorded sold closed as its sale's end would have: closed, or with orders added
    // since, its claim given back. Throws the database's error.
    void fechaMesaVendida(const RecoveryStore::ReservaLocal &reserva);

    VendaImportacao venda_;
};

} // namespace zv::sale
