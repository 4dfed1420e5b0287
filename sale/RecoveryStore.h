#pragma once

#include "platform/db/Conexao.h"
#include "sale/Cupom.h"
#include "sale/EmissorDocumento.h"
#include "sale/Importacao.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv::app {
class Tfrmmodulo;
}

namespace zv::platform::db {
class Transaction;
class Query;
} // namespace zv::platform::db

namespace zv::sale {

// The open coupon's recovery record in the local database: the CUPOM_TEMP row with its step columns,
// the CUPOM_ITEM_TEMP rows and the till's PDV_ABERTO mark. None of these opens a transaction of its own,
// so a caller may run them inside the one that writes the finished sale.
// Each instance on the till (InstanciaCupom) has its own row, and reads and ends only that one; a row an
// older version left (INSTANCIA NULL) is the fiscal instance's. PDV_ABERTO is the fiscal instance's.
class RecoveryStore {
public:
    static constexpr int kInstanciaFiscal = 1;

    // With the data module, the till's writes of its settings row go through it, so its copy of the row
    // follows them instead of being read again.
    RecoveryStore(platform::db::Conexao &conexao, int codCaixa, app::Tfrmmodulo *modulo = nullptr,
                  int instancia = kInstanciaFiscal)
        : conexao_(conexao), codCaixa_(codCaixa), modulo_(modulo), instancia_(instancia) {}

    // Marks a step of the coupon done: "TOTALIZADO", "PAGO1", "PAGO2", "PAGO3" or "FINALIZADO" set
    // their column to 1 (on the recovery row; there is at most one). Any other text does nothing.
    void TEMP_EDIT(const std::string &etapa);
    // Empties both recovery tables and marks no coupon open (PDV_ABERTO "NAO"): the coupon they kept has
    // ended, recorded cancelled in the caller's transaction.
    void ApagaTemp();
    // The sold coupon's end, in the sale's transaction: its recovery row goes with the open mark, and its
    // item rows are left to the next opening (ApagaItensEncerrados), so the sale's synchronous commit does
    // not rewrite their pages. Without the row they are no coupon's: nothing resumes or reads them.
    void EncerraTemp();
    // The item rows of coupons that ended (no recovery row holds their number), cleared by the opening's
    // transaction with the new coupon's row: a recovery row never stands beside another coupon's item rows.
    void ApagaItensEncerrados();

    // The flags as the recovery row holds them: flag 0 = a row exists, flags 1 to 5 its columns.
    // Empty when there is no row.
    std::optional<std::array<bool, 6>> LerStatus();

    // PDV_ABERTO of this till: "SIM" while a coupon is open, else "NAO". Only the fiscal instance's
    // coupon marks it: a receipt-only instance's never stands for the fiscal one's.
    void MarcaPdvAberto(bool aberto);
    // IMPRESSORA_TIPO of this till.
    void GravarImpressoraTipo(int tipo);

    // --- further recovery-record operations (add below) ---
    // The document issued for the open coupon, kept on its recovery row (nothing: forgotten), and read
    // back by the recovery. A coupon without a recovery row keeps nothing.
    struct DocumentoGuardado {
        TipoDocumento tipo = TipoDocumento::Comprovante;
        DocumentoEmitido documento;
    };
    void GuardaDocumento(const std::optional<DocumentoGuardado> &documento);
    std::optional<DocumentoGuardado> LerDocumento();

    // An NFC-e about to be signed and sent (or issued offline), or sent without a final answer: its
    // number, key and file (transmitted, or contingency). Kept on the recovery row (committed on its own,
    // before the note is filed or goes out) in place of a document, so that a stop before the answer
    // leaves the coupon bound to that note: the note is consulted (an offline one taken) before any
    // other is issued, and the coupon cannot be given up while the note may be valid.
    // LerDocumento never returns it; GuardaDocumento replaces it.
    struct NotaEnviada {
        int numero = 0;
        std::string chave, arquivo;
        // The authority answered about it: it left the till, whatever became of its file since.
        bool respondida = false;
    };
    void GuardaNotaEnviada(const NotaEnviada &nota);
    // The same as the last statement of the caller's open transaction, which it commits: the emission's
    // reads and this row cost one synchronous commit, still made before the note is filed or goes out.
    void GuardaNotaEnviada(const NotaEnviada &nota, platform::db::Transaction &transacao);
    std::optional<NotaEnviada> LerNotaEnviada();
    // The note on the recovery row answered by the authority (nothing when the row names none).
    void MarcaNotaRespondida();

    // The cancellation of the row's note (DOC_CHAVE) the authority registered and the till could not
    // record: its protocol, kept on the row. Read back with the note's key; none when the row keeps none.
    void GuardaCancelamentoNota(const std::string &protocolo);
    // The cancellation of the row's note asked of the authority, its answer not known yet: marked (and
    // committed) before the event goes out, taken off when the authority's answer shows the note not
    // cancelled. A stop meanwhile leaves the mark: the resumed coupon is never finished with that note.
    void MarcaCancelamentoPedido();
    void DesmarcaCancelamentoPedido();
    struct CancelamentoGuardado {
        std::string chave, protocolo;
        bool pedido = false; // asked only (no protocol)
    };
    std::optional<CancelamentoGuardado> LerCancelamentoNota();

    // The open coupon holds items of a document this till does not hold claimed (a window's cancellation
    // of its document refused by the printer): never sold, only cancelled, after a restart too. Kept on
    // the row, so it ends with the coupon.
    void MarcaSemReserva(bool semReserva);
    bool LerSemReserva();

    // The open coupon beyond its items (each item's row is written as it is registered, discounted or
    // cancelled: CupomItem.h): its consumer, the receipt's identification, the vehicle, the seller and the
    // closing panel's payments, written whole whenever one of them changes. Members without a column of
    // their own go into DADOS (DadosRecuperacao.h).
    void GuardaCupom(const Cupom &cupom);
    // The whole coupon as its rows hold it: number, items, what GuardaCupom wrote and the document kept
    // (LerDocumento). The sums are not kept: the recovery rebuilds them from the items. Columns a row of an
    // older version left empty read as empty, and a row naming no consumer gives `semConsumidor`. None
    // when there is no row.
    // A DADOS text that cannot be taken (not the row's coupon or item, unreadable, out of range) is told to
    // `log`, and the members it holds keep their values.
    using Log = std::function<void(const std::string &)>;
    std::optional<Cupom> LerCupom(const ConsumidorCupom &semConsumidor, const Log &log = {});

    // The coupon's own discount and surcharge as the closing panel holds them (the items' discounts
    // apart), kept on its recovery row: a coupon resumed with the document they went into is recorded
    // with them. None when the row keeps none.
    struct DescAcreGuardado {
        base::Currency desconto, acrescimo;
    };
    void GuardaDescAcre(const DescAcreGuardado &descAcre);
    std::optional<DescAcreGuardado> LerDescAcre();

    // The back office's document the open coupon sells, kept on its recovery row from the coupon's opening
    // (in the opening's transaction): a coupon resumed after a stop finishes or frees the document as the
    // uninterrupted sale would. `completo` once every item of the document is in the coupon: a coupon
    // stopped before that holds part of it only, and is given up with the document left whole.
    struct ImportacaoGuardada {
        TipoImportacao tipo = TipoImportacao::PreVenda;
        int codigo = 0;           // the pre-sale's, quote's or order's code; the table's number
        std::string referencia;   // what the receipt prints for it (RefPreVenda, RefDAV, CabecalhoMesa)
        std::string numeroDAV;    // a quote's or service order's DAV number
        std::vector<int> pedidos; // a table's or comanda's orders the coupon holds
        std::optional<std::string>
            anterior; // the state the claim replaced (a table's cer, an order's situacao)
        bool completo = false;
    };
    void GuardaImportacao(const ImportacaoGuardada &importacao);
    // The order program's sale order (its id) the open coupon belongs to; "" when none (or no coupon).
    void GuardaPedidoModulo(const std::string &id);
    std::string LerPedidoModulo();
    void MarcaImportacaoCompleta();
    std::optional<ImportacaoGuardada> LerImportacao();

    // The back office's document this till is about to claim for a coupon, kept on its PARAMETROS row and
    // committed before the claim (`feita` false: asked, its outcome unknown), marked once the claim is made
    // (with the state it replaced), and cleared in the opening's transaction, when the recovery row names
    // the document. One found at a start is a claim no coupon names: given back (ControleImportacao).
    // The cancellation of the coupon that sold the document writes it again (made), in the transaction that
    // records the coupon cancelled, with what the back office still has to do: the document cancelled
    // (`cancelado`: a pre-sale, a service order) or its claim given back; the coupon's end does it and
    // clears the record, and a stop before that leaves it to the next start. The transaction that records a
    // table's or comanda's coupon sold writes it too (`vendido`, with the orders the coupon took): the table
    // closed by the sale's end, or by the next start after a stop. RESERVA_FEITA: 0 asked, 1 made, 2 made
    // and its coupon cancelled, 3 made and its coupon sold. Each instance on the till has its own record
    // (the fiscal one the RESERVA_ columns, which older versions wrote; a receipt-only one RESERVA_NF_), so
    // one instance's claim is never overwritten, cleared nor given back by the other.
    struct ReservaLocal {
        TipoImportacao tipo = TipoImportacao::PreVenda;
        int codigo = 0;
        std::optional<std::string> anterior; // a table's cer, a service order's situacao
        bool feita = false;
        bool cancelado = false;
        bool vendido = false;
        std::vector<int> pedidos{}; // a sold table's or comanda's orders
    };
    void GuardaReserva(const ReservaLocal &reserva);
    void ApagaReserva();
    std::optional<ReservaLocal> LerReserva();

    // The open coupon's item rows (those under the recovery row's number; none without the row) in item
    // order, an item's own row before its discount and cancellation rows. Each row is one item: its own row,
    // its cancellation row (cancelado) or the discount given to it (descontoDoItem, the amount in desconto).
    // Each item as it was registered (its name, groups, fiscal columns, fuel delivery); a row of an older
    // version is named by its product, or by its code when the product left the stock. Part of LerCupom.
    std::vector<ItemCupom> LerItens(const Log &log = {});

    platform::db::Conexao &conexao() { return conexao_; }
    int codCaixa() const { return codCaixa_; }
    int instancia() const { return instancia_; }

    // The condition that picks this instance's recovery row (columns prefixed by `prefixo`).
    std::string CondicaoInstancia(const std::string &prefixo = "") const;

private:
    // This instance's column of its claim record ("TIPO", "CODIGO", ...).
    std::string ColunaReserva(const char *coluna) const;
    void gravaNotaEnviada(const NotaEnviada &nota);
    // A statement on CUPOM_TEMP limited to this instance's row: the condition ends its WHERE.
    platform::db::Query NaInstancia(const std::string &sql);

    platform::db::Conexao &conexao_;
    int codCaixa_;
    app::Tfrmmodulo *modulo_;
    int instancia_;
};

} // namespace zv::sale
