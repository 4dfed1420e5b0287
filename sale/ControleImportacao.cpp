/*
 * Turns a back-office document (pre-sale, quote, service order, table or comanda) into a coupon
 * and settles that document once the coupon is sold, cancelled or given up. An import runs in a
 * fixed order: a chooser window picks the document, the back office marks it as claimed, the
 * coupon opens, the items go in, and the closing or payment starts. A one-slot claim record in the
 * till's own database goes ahead of the back-office changes, so a restart can finish or reverse
 * what was interrupted. The document's codes live in the module variables, and its previous state
 * in two optional members that the release steps read.
 */
#include "sale/ControleImportacao.h"

#include "app/Contexto.h"
#include "app/DiscoCheio.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/LocalizarProduto.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace zv::sale {

using platform::db::Query;
using platform::db::Transaction;

// The slot is a function-local static returned by reference, so it exists from its first use,
// whatever the initialisation order of other units, and a window registers itself by assigning to
// it. While it is empty, EscolheDocumento opens nothing and the import ends there.
JanelaImportacao &JanelaPreVendaRegistrada() {
    static JanelaImportacao janela;
    return janela;
}
JanelaImportacao &JanelaOrcamentoRegistrada() {
    static JanelaImportacao janela;
    return janela;
}
JanelaImportacao &JanelaMesasRegistrada() {
    static JanelaImportacao janela;
    return janela;
}
JanelaImportacao &JanelaComandaRegistrada() {
    static JanelaImportacao janela;
    return janela;
}
JanelaImportacao &JanelaOSRegistrada() {
    static JanelaImportacao janela;
    return janela;
}
// The same kind of slot for the printing of a table's order; consumoMesa tests it before calling.
ImpressaoConsumo &ImpressaoConsumoRegistrada() {
    static ImpressaoConsumo impressao;
    return impressao;
}

namespace {

// Shown before a document is chosen or claimed, which is what makes its second sentence true.
constexpr const char *kMsgDiscoCheio =
    "Disco cheio! Não há espaço no disco do banco de dados para abrir a venda.\r"
    "O documento continua na retaguarda: libere espaço no disco e tente de novo.";

// Holds the accessor of the window's slot, not the slot's content, so the window is looked up when
// the import runs.
struct Importacao {
    JanelaImportacao &(*janela)();
    const char *mensagem; // the display while the coupon opens
};

// The switch has no default and Comanda leaves it by break, so the return after it serves the
// comanda and still gives the function a value on that path.
Importacao importacao(TipoImportacao tipo) {
    switch (tipo) {
    case TipoImportacao::PreVenda:
        return {&JanelaPreVendaRegistrada, "Iniciando impressão da Pré-venda!"};
    case TipoImportacao::Orcamento:
        return {&JanelaOrcamentoRegistrada, "Iniciando impressão do Cupom!"};
    case TipoImportacao::Mesa:
        return {&JanelaMesasRegistrada, "Iniciando impressão do Consumo!"};
    case TipoImportacao::OrdemServico:
        return {&JanelaOSRegistrada, "Iniciando impressão da O.S.!"};
    case TipoImportacao::Comanda:
        break;
    }
    return {&JanelaComandaRegistrada, "Iniciando impressão do Consumo!"};
}

long long centavos(double valor) {
    return std::llround(valor * 100);
}

// The document as the operator's message names it.
std::string DescricaoDocumento(TipoImportacao tipo, int codigo) {
    // The padded form is the key c000074 and c000051 are searched by; tables and comandas are
    // named by their plain number, as r000001 stores it.
    const std::string chave = app::CompletaZeros(std::to_string(codigo), 6);
    switch (tipo) {
    case TipoImportacao::PreVenda:
        return "pré-venda " + chave;
    case TipoImportacao::Orcamento:
        return "orçamento " + chave;
    case TipoImportacao::OrdemServico:
        return "O.S. " + chave;
    case TipoImportacao::Mesa:
        return "mesa " + std::to_string(codigo);
    case TipoImportacao::Comanda:
        break;
    }
    return "comanda " + std::to_string(codigo);
}

} // namespace

app::TVariaveisModulo &ControleImportacao::modulo() {
    return contexto().modulo;
}

app::TVariaveisPrincipal &ControleImportacao::principal() {
    return contexto().principal;
}

// The till's own database, which holds the recovery row and the claim record. The documents
// themselves are reached through retaguarda.BaseServidor(), and the two connections share no
// transaction, hence the careful order of writes between them.
platform::db::Conexao &ControleImportacao::conexao() {
    return contexto().frmmodulo->Local();
}

app::ConsumidorDocumento &ControleImportacao::consumidor() {
    return venda_.aberto.consumidor;
}

// A writable reference to the open coupon's document type. EscolheDocumento empties it before the
// chooser runs and takes a matching type in it afterwards as the sign that a document was picked.
std::optional<TipoImportacao> &ControleImportacao::DocumentoEntregue() {
    return venda_.aberto.importacao;
}

bool ControleImportacao::CupomAberto() const {
    return venda_.cupom.Aberto();
}

void ControleImportacao::log(const std::string &linha) {
    contexto().logs.Log(linha);
}

void ControleImportacao::menu_PrevendaClick() {
    ImportaDocumento(TipoImportacao::PreVenda);
}

void ControleImportacao::Oramento1Click() {
    ImportaDocumento(TipoImportacao::Orcamento);
}

// Reached from the menu and also from consumoMesa, which sets MesaConsumida first so that the
// import goes on to the payment.
void ControleImportacao::menu_mesaClick() {
    ImportaDocumento(TipoImportacao::Mesa);
}

void ControleImportacao::Comandas1Click() {
    ImportaDocumento(TipoImportacao::Comanda);
}

void ControleImportacao::Menu_osClick() {
    ImportaDocumento(TipoImportacao::OrdemServico);
}

// Runs the whole import. The steps that return false have already told the operator and given up
// the claim they held, so this method just leaves; exceptions from the claim onwards end in the
// catch below.
void ControleImportacao::ImportaDocumento(TipoImportacao tipo) {
    // Read once at the start, because ConcluiDocumento needs the same answer at the end to decide
    // whether to confirm the payment.
    const bool mesaConsumida = tipo == TipoImportacao::Mesa && !MesaConsumida.empty();
    if (!EscolheDocumento(tipo, mesaConsumida))
        return;
    try {
        if (!ReservaDocumentoEscolhido(tipo))
            return;
        Imprime_display(importacao(tipo).mensagem, Cor::Branco);
        // The table's or comanda's orders the coupon takes, known before it opens: its recovery row
        // keeps them with the document.
        const bool consumo = tipo == TipoImportacao::Mesa || tipo == TipoImportacao::Comanda;
        // A copy, so that the registration and the conclusion walk the same list whatever happens
        // to the member while the coupon's steps run.
        const std::vector<ItemImportado> itens = ItensImportados;
        // Filled before the coupon opens because documentoReservado copies it into the data kept
        // with the coupon. Lines with no order number are left out: orders 11, 0 and 12 give the
        // list 11, 12.
        PedidosMesaImportados.clear();
        if (consumo)
            for (const ItemImportado &it : itens)
                if (it.pedido > 0)
                    PedidosMesaImportados.push_back(it.pedido);
        // The order matters: the second call needs the open coupon, and the short circuit keeps
        // items from being registered when the opening failed.
        if (!AbreCupomDoDocumento(tipo) || !RegistraItensDoDocumento(tipo, itens, consumo))
            return;
        try {
            // Has to come after the last item, since RetomaImportacao reads this mark to tell a
            // whole document from a partial one. It has its own try because a failure here must
            // not reach the outer catch, which would skip ConcluiDocumento for a coupon that is
            // complete.
            RecoveryStore(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom)
                .MarcaImportacaoCompleta();
        } catch (const std::exception &e) {
            // A restart would take the coupon for a part of the document and give it up, the document whole.
            log(std::string("Erro ao marcar a importação completa: ") + e.what());
        }
        ConcluiDocumento(tipo, mesaConsumida, itens);
    } catch (const std::exception &e) {
        log(std::string("Erro na importação: ") + e.what());
        Imprime_display(e.what(), Cor::Vermelho);
        // With a coupon still open, its link to the document is kept, so that the coupon's end can
        // still settle the claim; without one, the references would describe a document no coupon
        // sells.
        if (!venda_.cupom.Aberto())
            LimpaImportacao();
    }
    venda_.retaguarda.DesconectaBaseServidor();
}

// Checks whether an import may start, settles an older claim, and then runs the chooser. True
// means the coupon names a document of this type and the module variables carry its code; nothing
// has been claimed yet.
bool ControleImportacao::EscolheDocumento(TipoImportacao tipo, bool mesaConsumida) {
    auto &v = modulo();
    const Importacao imp = importacao(tipo);
    // The menu item and no open coupon (a quote too: a second coupon would orphan the first's items).
    if ((tipo == TipoImportacao::PreVenda && !v.PreVendaAtiva) ||
        (tipo == TipoImportacao::OrdemServico && !v.OSAtiva))
        return false;
    // An import started by a table's order passes this check, so it can arrive at the chooser with
    // a coupon already open; abertoAntes below allows for that.
    if (!mesaConsumida && venda_.cupom.Aberto()) {
        Imprime_display("Venda Aberta!", Cor::Vermelho);
        venda_.servicos.pausa().Pausar(1500);
        Imprime_display_anterior();
        return false;
    }
    // Told before a document is chosen or claimed: on a full disk the claim's record and the coupon's
    // opening would fail halfway with the engine's own error.
    if (app::DiscoCheio(contexto())) {
        log("Documento não entregue: disco do banco de dados cheio");
        dialogos().ExibeDialogo(kMsgDiscoCheio, "Zorvana", app::tdtErro);
        return false;
    }
    // The back office (a table's window uses the connection as it is, opening it when closed).
    if (tipo != TipoImportacao::Mesa &&
        !venda_.retaguarda.AbreBaseServidor(tipo == TipoImportacao::Orcamento ||
                                                    tipo == TipoImportacao::OrdemServico
                                                ? ControleServidor::PerguntaServidor::SemMensagem
                                                : ControleServidor::PerguntaServidor::ComMensagem))
        return false;

    // A claim a stop left behind is settled before this till claims another (its record is one).
    if (!AcertaReservaPendente()) {
        Imprime_display("Erro ao liberar o documento reservado antes da parada do caixa!", Cor::Vermelho);
        venda_.retaguarda.DesconectaBaseServidor();
        return false;
    }

    // The chooser window.
    LimpaImportacao();
    // Leftovers of an earlier document must go before the window runs: conferirDocumento would
    // otherwise compare the new document with the old one's items, or read the old one again.
    ItensImportados.clear();
    LeDocumento = nullptr;
    // Tells a coupon the window itself left open from one that was open before it. The second kind
    // is possible when a table's order started the import.
    const bool abertoAntes = venda_.cupom.Aberto();
    // Binds the registered slot by reference and tests it in one go. With no window registered,
    // importacao stays empty and the test below ends the import as if the operator had picked
    // nothing.
    if (const JanelaImportacao &janela = imp.janela())
        janela(*this);
    // A coupon the window's own cancellation left open (the printer refused it) keeps its document: it is
    // only cancelled, never a second coupon opened over it for the same document.
    if (venda_.aberto.importacao != tipo || (!abertoAntes && venda_.cupom.Aberto())) {
        venda_.retaguarda.DesconectaBaseServidor();
        return false;
    }
    return true;
}

bool ControleImportacao::ReservaDocumentoEscolhido(TipoImportacao tipo) {
    // The document claimed (another till may have handed it over meanwhile), then the coupon. The claim is
    // recorded here first (committed) and the coupon's opening clears the record: a stop in between leaves
    // the next start a claim to give back, never a document claimed for good.
    RecoveryStore reservas(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom);
    // The false marks a claim that was asked for but not confirmed. If the till stops from here
    // until the second write, AcertaReservaPendente finds this record and asks the back office
    // whether the document is in use instead of releasing it.
    reservas.GuardaReserva({tipo, codigoDocumento(tipo), std::nullopt, false});
    std::string motivo;
    try {
        motivo = ReservaDocumento(tipo);
    } catch (...) {
        reservas.ApagaReserva(); // the claim's statement failed: nothing was claimed
        throw;
    }
    // A text means the claim was refused before its commit, so there is nothing to give back and
    // erasing the record is enough.
    if (!motivo.empty()) {
        reservas.ApagaReserva();
        dialogos().CaixaMensagem(motivo, "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        LimpaImportacao();
        venda_.retaguarda.DesconectaBaseServidor();
        return false;
    }
    try {
        // Written again because two facts are known only after the claim: that it was made, and
        // which state the document had before. A restart needs both to put a table or a service
        // order back as it was.
        reservas.GuardaReserva({tipo, codigoDocumento(tipo), anteriorReservado(tipo), true});
    } catch (...) {
        // A claim that could not be recorded as made would not be released after a restart, so it
        // is given back at once, before LimpaImportacao empties the references.
        LiberaReserva(tipo);
        LimpaImportacao();
        throw;
    }
    return true;
}

bool ControleImportacao::AbreCupomDoDocumento(TipoImportacao tipo) {
    // Present only for the length of Abre_Venda and reset on its normal and its throwing path;
    // left set, it would tie this document to the next coupon opened.
    ImportacaoAbrindo = documentoReservado(tipo);
    bool aberto = false;
    try {
        aberto = Abre_Venda();
    } catch (...) {
        ImportacaoAbrindo.reset();
        // Done on both paths, since an opening that throws must not leave the lock's state as the
        // opening set it.
        bloqueio().Bloquear(false);
        LiberaReserva(tipo);
        LimpaImportacao();
        throw;
    }
    ImportacaoAbrindo.reset();
    bloqueio().Bloquear(false);
    if (!aberto) {
        Imprime_display("ERRO AO ABRIR O CUPOM!", Cor::Vermelho);
        // The claim is given back before the references are emptied; the return value then stops
        // ImportaDocumento before it registers items.
        LiberaReserva(tipo);
        LimpaImportacao();
    }
    return aberto;
}

// Registers the items in the order they were read and then compares the document with the back
// office once more. False means the import was undone, although the coupon may still be open if
// its cancellation did not go through.
bool ControleImportacao::RegistraItensDoDocumento(TipoImportacao tipo,
                                                  const std::vector<ItemImportado> &itens, bool consumo) {
    // A cancelled order of a table or comanda is registered and cancelled by its number.
    int numero = 0;
    for (const ItemImportado &it : itens) {
        std::string erro;
        try {
            // A refused item reports itself in two ways, by false with the reason on the display
            // or by an exception; both end as text in erro so that one branch undoes the import.
            if (!RegistraItemImportado(it, !consumo))
                erro = venda_.servicos.textoDisplay();
        } catch (const std::exception &e) {
            erro = e.what();
        }
        if (!erro.empty()) {
            DesfazImportacao(tipo, it, erro);
            venda_.retaguarda.DesconectaBaseServidor();
            return false;
        }
        // Counts cancelled items too, since they take a number on the coupon like the others: if
        // the third item read is cancelled, it is registered as 3 and then cancelItem's
        // counterpart on the sale is called with 3.
        ++numero;
        if (consumo && it.cancelado != 0)
            venda_.cancelaItem(numero);
    }
    // Changed in the back office while its items went in (after the claim): given up as a document
    // changed before the claim is, never sold as first read.
    std::string alterado;
    try {
        // A failed comparison is logged and the sale goes on: not reaching the back office is no
        // proof that the document changed, and the items were already compared once inside the
        // claim.
        alterado = conferirDocumento(tipo);
    } catch (const std::exception &e) {
        log(std::string("Erro ao conferir o documento na retaguarda: ") + e.what());
    }
    if (!alterado.empty()) {
        // Emptying importacao and setting ImportacaoDesfeita must both precede the cancellation.
        // GuardaFimDocumento looks at importacao first: a pre-sale still named there would be
        // recorded as cancelled (situacao 3), while this way its claim is recorded as one to give
        // back.
        LimpaImportacao();
        ImportacaoDesfeita = tipo;
        venda_.cancelaCupom(std::nullopt);
        dialogos().CaixaMensagem(venda_.cupom.Aberto() ? alterado + "\rO cupom não pôde ser cancelado: "
                                                                    "cancele-o (F4) para liberar o documento "
                                                                    "na retaguarda."
                                                       : alterado,
                                 "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        venda_.retaguarda.DesconectaBaseServidor();
        return false;
    }
    return true;
}

// Hands the finished coupon to its next step. A pre-sale, a quote and a service order go on to the
// closing; a table or comanda does so only when something is left to pay.
void ControleImportacao::ConcluiDocumento(TipoImportacao tipo, bool mesaConsumida,
                                          const std::vector<ItemImportado> &itens) {
    auto &v = modulo();
    switch (tipo) {
    case TipoImportacao::PreVenda:
        v.IdentificaVendedor = 0;
        // The seller comes from CodPreVenda and CodPreVendaTexto; the document's own code is in
        // VendedorPreVenda, as codigoDocumento shows. Swapping the two would claim or release the
        // wrong document.
        venda_.aberto.nomeVendedor = v.CodPreVendaTexto;
        venda_.aberto.codVendedor = v.CodPreVenda;
        // Saves the seller with the coupon for a restart. A failure is just logged, because the
        // coupon in memory already has the seller and the closing can go on.
        try {
            RecoveryStore(conexao(), v.CodCaixa, nullptr, principal().InstanciaCupom)
                .GuardaCupom(venda_.aberto);
        } catch (const std::exception &e) {
            log(std::string("Erro ao guardar o vendedor do cupom: ") + e.what());
        }
        venda_.fechaCupom();
        break;
    case TipoImportacao::Orcamento:
    case TipoImportacao::OrdemServico:
        // Goes to the till's own database, not the back office: it writes the coupon's number into
        // the DAV row, as it is in COO_CUPOM_FISCAL and padded to six digits in CCF.
        Query(conexao(), "UPDATE DAV SET COO_CUPOM_FISCAL = :coo, CCF = :ccf where numero = :numero")
            .bind(":coo", venda_.aberto.numero)
            .bind(":ccf", app::CompletaZeros(venda_.aberto.numero, 6))
            .bind(":numero", v.NumeroDAV)
            .exec();
        // A service order is closed when its sale is recorded; a quote was marked sold by its claim.
        venda_.fechaCupom();
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        // A table whose orders were all cancelled has nothing to charge: one order of 10.00,
        // registered and then cancelled, leaves 0 cents, so the coupon is cancelled and the table
        // freed without a payment.
        if (centavos(venda_.aberto.total.ToDouble()) <= 0) {
            // Both values are taken before the cancellation, because clearing the import empties
            // PedidosMesaImportados and LiberaMesa needs the orders to delete.
            const int mesa = v.NumeroMesa;
            const std::vector<int> pedidos = PedidosMesaImportados;
            venda_.cancelaCupom(std::nullopt);
            LiberaMesa(mesa, pedidos);
            LimpaImportacao();
        } else {
            venda_.fechaCupom();
            // The emptiness test protects back(), which is undefined on an empty vector. The
            // payment form is the one carried by the last item read.
            if (mesaConsumida && !itens.empty())
                venda_.confirmaPagamento(itens.back().forma_pagamento);
        }
        break;
    }
}

// Claims the document in the back office and returns an empty text on success, or the refusal to
// show. Each refusal returns before the commit, so the marks made up to that point do not take
// effect.
std::string ControleImportacao::ReservaDocumento(TipoImportacao tipo) {
    auto &v = modulo();
    auto &servidor = venda_.retaguarda.BaseServidor();
    // The claim is a conditional update, and the affected row count is the answer: when two tills
    // try the same document, the first gets 1 and the second finds the old state gone and gets 0.
    const auto condicional = [&](const char *sql, int codigo) {
        Query q(servidor, sql);
        q.bind(":codigo", app::CompletaZeros(std::to_string(codigo), 6)).exec();
        return q.linhasAfetadas() == 1;
    };
    // A pre-sale or quote: its head row locked while the items are compared, so that nothing changes
    // between the comparison and the claim.
    const auto documento = [&](const char *sql, int codigo, const char *recusa) -> std::string {
        Transaction t(servidor);
        Query(servidor,
              platform::db::ComBloqueio(servidor, "select codigo from c000074 where codigo = :codigo"))
            .bind(":codigo", app::CompletaZeros(std::to_string(codigo), 6))
            .exec();
        if (!condicional(sql, codigo))
            return recusa;
        // Compared after the update and before the commit, while the head row is held, so a
        // document that changed is refused with its claim still uncommitted.
        if (std::string alterado = conferirDocumento(tipo); !alterado.empty())
            return alterado;
        t.commit();
        return {};
    };
    switch (tipo) {
    case TipoImportacao::PreVenda:
        return documento("update c000074 set situacao = 2 where codigo = :codigo and situacao = 1",
                         v.VendedorPreVenda, "Pré-venda já finalizada!");
    case TipoImportacao::Orcamento:
        return documento("update c000074 set tipo = 10 where codigo = :codigo and tipo = 9", v.CodDAV,
                         "Orçamento já importado em outro caixa!");
    case TipoImportacao::OrdemServico:
        return ReservaOrdemServico();
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        break;
    }
    // Tables and comandas share r000001 and r000002 and are told apart here by the wording of the
    // messages alone.
    const int mesa = v.NumeroMesa;
    const std::string recusa = std::string(tipo == TipoImportacao::Mesa ? "Mesa " : "Comanda ") +
                               std::to_string(mesa) + " já está em pagamento em outro caixa!";
    // Database errors inside this block are logged and answered with the same refusal as a table
    // held by another till, so the caller erases its record and the cashier gets an ordinary
    // message.
    try {
        Transaction t(servidor);
        Query cabeca(servidor,
                     platform::db::ComBloqueio(servidor, "select cer from r000001 where codigo = :mesa"));
        cabeca.bind(":mesa", mesa).exec();
        // The orders handed over are still the table's: a till that sold it since the window read them
        // deleted them all (and its head, which the claim would otherwise make anew), and they are not sold
        // twice. Some of them gone, the others there: the back office deleted them, a change the comparison
        // below tells the cashier of.
        {
            std::set<int> naMesa;
            Query pedidos(servidor, "select codigo from r000002 where cod_mesa = :mesa");
            pedidos.bind(":mesa", mesa).exec();
            while (pedidos.next())
                naMesa.insert(static_cast<int>(pedidos.inteiro("codigo")));
            // lidos says the window read numbered orders, restantes that at least one is still on
            // the table. With 11 and 12 read, finding just 12 goes on to the comparison, which
            // reports the change; finding neither means the table was paid. Without numbered
            // orders this test decides nothing.
            bool lidos = false, restantes = false;
            for (const ItemImportado &it : ItensImportados)
                if (it.pedido > 0) {
                    lidos = true;
                    restantes = restantes || naMesa.count(it.pedido);
                }
            if (lidos && !restantes)
                return std::string(tipo == TipoImportacao::Mesa ? "Mesa " : "Comanda ") +
                       std::to_string(mesa) + " já foi paga em outro caixa!";
        }
        if (std::string alterado = conferirDocumento(tipo); !alterado.empty())
            return alterado;
        std::string anterior;
        if (cabeca.next()) {
            anterior = cabeca.texto("cer");
            // The null test is needed because in SQL a null cer compared with '-2' is neither
            // equal nor different, so such a table could not be claimed through the second
            // condition alone.
            Query marca(servidor, "update r000001 set cer = '-2' where codigo = :mesa and (cer is null or "
                                  "cer <> '-2')");
            marca.bind(":mesa", mesa).exec();
            if (marca.linhasAfetadas() != 1)
                return recusa;
        } else {
            // A comanda without a head row: the row made now, its key lets one till alone make it.
            Query(servidor, "insert into r000001 (codigo, cer) values (:mesa, '-2')")
                .bind(":mesa", mesa)
                .exec();
        }
        t.commit();
        // Set after the commit, because its mere presence means that this till holds the table:
        // LiberaReservaMesa and GuardaFimDocumento act on that.
        CerMesaReservada = anterior;
        return {};
    } catch (const platform::db::EBancoDados &e) {
        log("Erro ao reservar a mesa " + std::to_string(mesa) + ": " + e.what());
        return recusa;
    }
}

// Claims a service order like the other documents, but keeps the text of its previous state. The
// update accepts whatever begins with ABERTA, so the exact wording has to be remembered to be put
// back later.
std::string ControleImportacao::ReservaOrdemServico() {
    auto &servidor = venda_.retaguarda.BaseServidor();
    const std::string codigo = app::CompletaZeros(std::to_string(modulo().CodDAV), 6);
    const std::string recusa = "O.S. já finalizada!";
    try {
        Transaction t(servidor);
        Query ordem(servidor, platform::db::ComBloqueio(
                                  servidor, "select situacao from c000051 where codigo = :codigo"));
        ordem.bind(":codigo", codigo).exec();
        if (!ordem.next())
            return recusa;
        const std::string anterior = ordem.texto("situacao");
        Query marca(servidor, "update c000051 set situacao = 'FECHADA' where codigo = :codigo and situacao "
                              "like 'ABERTA%'");
        marca.bind(":codigo", codigo).exec();
        if (marca.linhasAfetadas() != 1)
            return recusa;
        if (std::string alterado = conferirDocumento(TipoImportacao::OrdemServico); !alterado.empty())
            return alterado;
        t.commit();
        // Kept after the commit for liberaNaRetaguarda, which leaves the order untouched when it
        // has no previous state to write.
        SituacaoOSReservada = anterior;
        return {};
    } catch (const platform::db::EBancoDados &e) {
        log("Erro ao reservar a O.S. " + codigo + ": " + e.what());
        return recusa;
    }
}

namespace {

// An item as the coupon would sell it, in cents and thousandths, for comparing two readings.
using ChaveItem = std::tuple<int, int, long long, long long, long long, long long, long long, int>;
// The key covers the order, the product, the quantity, the amounts and the cancelled mark; a
// changed description, unit or tax rate does not count as a change. A quantity of 0.5 becomes 500,
// and as a tuple the key can be sorted and compared directly.
ChaveItem chaveItem(const ItemImportado &it) {
    return {it.pedido,
            it.codigo,
            std::llround(it.qtde * 1000),
            centavos(it.unitario.ToDouble()),
            centavos(it.total.ToDouble()),
            centavos(it.desconto.ToDouble()),
            centavos(it.acrescimo.ToDouble()),
            it.cancelado};
}

} // namespace

// Reads the document again through LeDocumento and compares it with the items the window
// delivered. An empty answer means no difference, or that the window supplied no reader. It is
// called inside the claim and once more after the items went in.
std::string ControleImportacao::conferirDocumento(TipoImportacao tipo) {
    if (!LeDocumento)
        return {};
    std::vector<ChaveItem> lidos, agora;
    for (const ItemImportado &it : ItensImportados)
        lidos.push_back(chaveItem(it));
    const bool consumo = tipo == TipoImportacao::Mesa || tipo == TipoImportacao::Comanda;
    for (const ItemImportado &it : LeDocumento(venda_.retaguarda.BaseServidor())) {
        // A table's order added meanwhile stays on the table for its next sale.
        const bool lido = std::any_of(ItensImportados.begin(), ItensImportados.end(),
                                      [&](const ItemImportado &i) { return i.pedido == it.pedido; });
        // With orders 11 and 12 read and 13 added since, 13 is skipped for a table or comanda and
        // the readings match. In the other documents an added item counts as a change.
        if (!consumo || lido)
            agora.push_back(chaveItem(it));
    }
    // Sorting makes the order of the rows irrelevant, while repeated items still count: two equal
    // lines against one remain a difference.
    std::sort(lidos.begin(), lidos.end());
    std::sort(agora.begin(), agora.end());
    if (lidos == agora)
        return {};
    log("Documento (" + DescricaoDocumento(tipo, codigoDocumento(tipo)) +
        ") alterado na retaguarda depois de lido: não reservado");
    return "O documento (" + DescricaoDocumento(tipo, codigoDocumento(tipo)) +
           ") foi alterado na retaguarda depois de lido.\rAbra-o novamente para conferir os itens.";
}

// Gives a claim back from the state in memory, without touching the local record; LiberaReserva is
// the variant that keeps the record in step. Failures are logged and not passed on.
void ControleImportacao::LiberaDocumento(TipoImportacao tipo) {
    if (tipo == TipoImportacao::Mesa || tipo == TipoImportacao::Comanda) {
        LiberaReservaMesa();
        return;
    }
    try {
        liberaNaRetaguarda(tipo, codigoDocumento(tipo), SituacaoOSReservada);
    } catch (const std::exception &e) {
        log(std::string("Erro ao liberar o documento na retaguarda: ") + e.what());
    }
    if (tipo == TipoImportacao::OrdemServico)
        SituacaoOSReservada.reset();
}

void ControleImportacao::LiberaReservaMesa() {
    if (!CerMesaReservada)
        return;
    const std::string anterior = *CerMesaReservada;
    // Reset before the back office is called, so a second call finds nothing held. The value was
    // copied first because the update needs it.
    CerMesaReservada.reset();
    try {
        liberaNaRetaguarda(TipoImportacao::Mesa, modulo().NumeroMesa, anterior);
    } catch (const std::exception &e) {
        log("Erro ao liberar a mesa " + std::to_string(modulo().NumeroMesa) + ": " + e.what());
    }
}

// Reverses a claim. Each update also requires the claimed state, so a document that has moved on
// since, or was already released, keeps its state and repeating the call does no harm.
void ControleImportacao::liberaNaRetaguarda(TipoImportacao tipo, int codigo,
                                            const std::optional<std::string> &anterior) {
    auto &servidor = venda_.retaguarda.BaseServidor();
    const std::string chave = app::CompletaZeros(std::to_string(codigo), 6);
    switch (tipo) {
    case TipoImportacao::PreVenda:
        Query(servidor, "update c000074 set situacao = 1 where codigo = :codigo and situacao = 2")
            .bind(":codigo", chave)
            .exec();
        break;
    case TipoImportacao::Orcamento:
        Query(servidor, "update c000074 set tipo = 9 where codigo = :codigo and tipo = 10")
            .bind(":codigo", chave)
            .exec();
        break;
    case TipoImportacao::OrdemServico:
        // With no previous state known there is nothing to write back, and the order is left as it
        // stands; the tables below follow the same rule.
        if (anterior)
            Query(servidor, "update c000051 set situacao = :anterior where codigo = :codigo and situacao = "
                            "'FECHADA'")
                .bind(":anterior", *anterior)
                .bind(":codigo", chave)
                .exec();
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        if (anterior)
            Query(servidor, "update r000001 set cer = :cer where codigo = :mesa and cer = '-2'")
                .bind(":cer", *anterior)
                .bind(":mesa", codigo)
                .exec();
        break;
    }
}

// Has an effect for a pre-sale and a service order only. The other types pass through without a
// statement, since a cancelled coupon gives those documents back instead.
void ControleImportacao::cancelaNaRetaguarda(TipoImportacao tipo, int codigo) {
    auto &servidor = venda_.retaguarda.BaseServidor();
    const std::string chave = app::CompletaZeros(std::to_string(codigo), 6);
    if (tipo == TipoImportacao::PreVenda)
        Query(servidor, "update c000074 set situacao = 3 where codigo = :codigo")
            .bind(":codigo", chave)
            .exec();
    else if (tipo == TipoImportacao::OrdemServico)
        Query(servidor, "update c000051 set situacao = 'CANCELADA' where codigo = :codigo")
            .bind(":codigo", chave)
            .exec();
}

// Tells whether the document is in the claimed state, not which till put it there. That is why
// AcertaReservaPendente answers a yes with a message and not with a release.
bool ControleImportacao::emUsoNaRetaguarda(TipoImportacao tipo, int codigo) {
    auto &servidor = venda_.retaguarda.BaseServidor();
    const std::string chave = app::CompletaZeros(std::to_string(codigo), 6);
    // Optional because the statement depends on the type and the query can be built only once the
    // case is known.
    std::optional<Query> q;
    switch (tipo) {
    case TipoImportacao::PreVenda:
        q.emplace(servidor, "select codigo from c000074 where codigo = :codigo and situacao = 2");
        break;
    case TipoImportacao::Orcamento:
        q.emplace(servidor, "select codigo from c000074 where codigo = :codigo and tipo = 10");
        break;
    case TipoImportacao::OrdemServico:
        q.emplace(servidor, "select codigo from c000051 where codigo = :codigo and situacao = 'FECHADA'");
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        q.emplace(servidor, "select codigo from r000001 where codigo = :codigo and cer = '-2'");
        // Tables are searched by their plain number, so this case binds and returns by itself
        // instead of reaching the padded key below.
        q->bind(":codigo", codigo).exec();
        return q->next();
    }
    q->bind(":codigo", chave).exec();
    return q->next();
}

// The one place that says which module variable holds the code: a pre-sale's is in
// VendedorPreVenda, a quote's and a service order's in CodDAV, a table's and a comanda's in
// NumeroMesa. The claim record must use this same code for a later match with the recovery row.
int ControleImportacao::codigoDocumento(TipoImportacao tipo) {
    const auto &v = modulo();
    switch (tipo) {
    case TipoImportacao::PreVenda:
        return v.VendedorPreVenda;
    case TipoImportacao::Orcamento:
    case TipoImportacao::OrdemServico:
        return v.CodDAV;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        break;
    }
    return v.NumeroMesa;
}

// The state to put back on release. Pre-sales and quotes have none, because their updates return
// to a fixed value (situacao 1, tipo 9).
std::optional<std::string> ControleImportacao::anteriorReservado(TipoImportacao tipo) const {
    if (tipo == TipoImportacao::OrdemServico)
        return SituacaoOSReservada;
    if (tipo == TipoImportacao::Mesa || tipo == TipoImportacao::Comanda)
        return CerMesaReservada;
    return std::nullopt;
}

// Gives back a claim that has no coupon, in three steps: the record set to not made, the back
// office released, the record erased. It does not throw on a database failure in those steps, so
// the callers' own clean-up and rethrow go on.
void ControleImportacao::LiberaReserva(TipoImportacao tipo) {
    RecoveryStore reservas(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom);
    const int codigo = codigoDocumento(tipo);
    // Copied before the members are reset below; both the record and the release need the value.
    const std::optional<std::string> anterior = anteriorReservado(tipo);
    if (tipo == TipoImportacao::Mesa || tipo == TipoImportacao::Comanda)
        CerMesaReservada.reset();
    else if (tipo == TipoImportacao::OrdemServico)
        SituacaoOSReservada.reset();
    // The record back to "asked" before the claim is given back: a stop in between must never have the next
    // start give back a claim another till may have made since. Unmarked, the claim stays for that start.
    try {
        reservas.GuardaReserva({tipo, codigo, anterior, false});
    } catch (const std::exception &e) {
        log(std::string("Erro ao registrar a liberação do documento: ") + e.what());
        return;
    }
    try {
        liberaNaRetaguarda(tipo, codigo, anterior);
    } catch (const std::exception &e) {
        // The back office did not hear it: the claim stands, recorded as made, and the next start (or
        // import) gives it back once the back office answers.
        log("Erro ao liberar o documento (" + DescricaoDocumento(tipo, codigo) +
            ") na retaguarda, pendente para a próxima partida: " + e.what());
        try {
            // Puts the mark back so that AcertaReservaPendente takes its release branch next time;
            // left as merely asked, the claim would be reported to the operator and not released.
            reservas.GuardaReserva({tipo, codigo, anterior, true});
        } catch (const std::exception &e2) {
            log(std::string("Erro ao registrar a reserva do documento: ") + e2.what());
        }
        return;
    }
    try {
        // If the erasure fails, the record left behind says not made, so the next settling at most
        // reports the document and does not release it a second time.
        reservas.ApagaReserva();
    } catch (const std::exception &e) {
        log(std::string("Erro ao apagar a reserva do documento: ") + e.what());
    }
}

// Settles the record left by an interrupted claim or coupon end. False means the back office could
// not be updated and the record is kept, which stops the new import from overwriting it; an
// unreadable record is logged and does not block the till.
bool ControleImportacao::AcertaReservaPendente() {
    RecoveryStore temp(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom);
    std::optional<RecoveryStore::ReservaLocal> r;
    try {
        r = temp.LerReserva();
        if (!r)
            return true;
        // The coupon its recovery row keeps sells it: that coupon's end finishes or frees it.
        if (const auto i = temp.LerImportacao(); i && i->tipo == r->tipo && i->codigo == r->codigo) {
            // The same type and code in the recovery row mean that the coupon did open, so the
            // claim belongs to it and the record is redundant. Releasing here would free a
            // document that is being sold.
            temp.ApagaReserva();
            return true;
        }
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler a reserva do documento: ") + e.what());
        return true;
    }
    const std::string documento = DescricaoDocumento(r->tipo, r->codigo);
    try {
        // The order of these tests matters: a record of a cancelled coupon also has feita set, so
        // testing feita first would give back a document that has to be cancelled.
        if (r->vendido) {
            fechaMesaVendida(*r);
            log("Documento (" + documento + ") vendido antes da parada do caixa: fechado na retaguarda");
        } else if (r->cancelado) {
            cancelaNaRetaguarda(r->tipo, r->codigo);
            log("Documento (" + documento +
                ") do cupom cancelado antes da parada do caixa: cancelado na retaguarda");
        } else if (r->feita) {
            liberaNaRetaguarda(r->tipo, r->codigo, r->anterior);
            log("Documento (" + documento +
                ") reservado antes da parada do caixa sem cupom aberto: liberado");
        } else if (emUsoNaRetaguarda(r->tipo, r->codigo)) {
            // A claim with no known answer may be another till's, so it is reported and left
            // alone. When the document is not in use, the record is simply erased.
            log("Documento (" + documento + ") pedido antes da parada do caixa, sem resposta: consta em uso");
            dialogos().CaixaMensagem("O caixa parou enquanto reservava o documento (" + documento +
                                         ") na retaguarda, sem saber se a reserva foi feita, e o documento "
                                         "consta em uso.\rSe nenhum outro caixa o estiver vendendo, libere-o "
                                         "na retaguarda.",
                                     "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        }
        temp.ApagaReserva();
        return true;
    } catch (const std::exception &e) {
        log("Erro ao liberar o documento (" + documento +
            ") reservado antes da parada do caixa: " + e.what());
        return false;
    }
}

// Gives up a half-registered import: the coupon stops naming the document, is cancelled, and the
// cashier is told why. The message depends on whether the cancellation closed the coupon.
void ControleImportacao::DesfazImportacao(TipoImportacao tipo, const ItemImportado &it,
                                          const std::string &erro) {
    log("Importação desfeita no item " + it.produto + ": " + erro);
    // The coupon no longer sells the document: its end neither finishes nor cancels it in the back office,
    // and its cancellation gives the claim back.
    LimpaImportacao();
    // Tells GuardaFimDocumento that the coupon's end must give this claim back. It is set before
    // the cancellation, which may fail and leave the coupon open with this mark still needed.
    ImportacaoDesfeita = tipo;
    venda_.cancelaCupom(std::nullopt);
    const std::string motivo = "Item não registrado: " + it.produto + "\rMensagem: " + erro + "\r";
    if (!venda_.cupom.Aberto())
        dialogos().CaixaMensagem(motivo + "A importação foi desfeita: o cupom foi cancelado com os itens já "
                                          "registrados e o documento continua aberto na retaguarda.",
                                 "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
    else
        dialogos().CaixaMensagem(motivo + "A importação foi desfeita, mas o cupom não pôde ser cancelado: "
                                          "cancele-o (F4) para liberar o documento na retaguarda.",
                                 "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
}

// Gathers what the coupon must keep to be resumed after a restart; RetomaImportacao is its mirror,
// so a field added here has to be restored there. The previous state must already be set, which is
// why it runs after the claim.
RecoveryStore::ImportacaoGuardada ControleImportacao::documentoReservado(TipoImportacao tipo) {
    const auto &v = modulo();
    RecoveryStore::ImportacaoGuardada i;
    i.tipo = tipo;
    switch (tipo) {
    case TipoImportacao::PreVenda:
        i.codigo = v.VendedorPreVenda;
        i.referencia = v.RefPreVenda;
        break;
    case TipoImportacao::Orcamento:
    case TipoImportacao::OrdemServico:
        i.codigo = v.CodDAV;
        i.referencia = v.RefDAV;
        i.numeroDAV = v.NumeroDAV;
        i.anterior = SituacaoOSReservada;
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        i.codigo = v.NumeroMesa;
        i.referencia = v.CabecalhoMesa;
        i.pedidos = PedidosMesaImportados;
        i.anterior = CerMesaReservada;
        break;
    }
    return i;
}

// Rebuilds the import's state from the recovery row in two stages: first what is needed to give
// the claim back, then, for a complete import only, what is needed to sell the document.
void ControleImportacao::RetomaImportacao(const RecoveryStore::ImportacaoGuardada &i) {
    auto &v = modulo();
    // Comes first because it empties the references and the order list that are filled in below.
    LimpaImportacao();
    switch (i.tipo) {
    case TipoImportacao::PreVenda:
        v.VendedorPreVenda = i.codigo;
        break;
    case TipoImportacao::Orcamento:
    case TipoImportacao::OrdemServico:
        v.CodDAV = i.codigo;
        v.NumeroDAV = i.numeroDAV;
        SituacaoOSReservada = i.anterior;
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        v.NumeroMesa = i.codigo;
        CerMesaReservada = i.anterior;
        break;
    }
    if (!i.completo) {
        // The codes and previous state are already restored, so the claim can be released, but
        // importacao stays empty: a coupon with part of the items must not finish the document in
        // the back office.
        ImportacaoDesfeita = i.tipo;
        return;
    }
    venda_.aberto.importacao = i.tipo;
    switch (i.tipo) {
    case TipoImportacao::PreVenda:
        v.RefPreVenda = i.referencia;
        break;
    case TipoImportacao::Orcamento:
    case TipoImportacao::OrdemServico:
        v.RefDAV = i.referencia;
        break;
    case TipoImportacao::Mesa:
    case TipoImportacao::Comanda:
        v.CabecalhoMesa = i.referencia;
        PedidosMesaImportados = i.pedidos;
        break;
    }
}

// Copies the imported item into the sale's entry and registers it by the sale's own route. False
// means refused, with the reason on the display.
bool ControleImportacao::RegistraItemImportado(const ItemImportado &it, bool comAjustes) {
    using base::Currency;
    ItemEntrada e;
    e.codigo = it.codigo;
    e.descricao = it.produto;
    e.unidade = it.unidade;
    e.cst = it.cst;
    e.aliquota = it.aliquota;
    e.codBarras = it.codbarra;
    e.quantidade = it.qtde;
    e.unitario = it.unitario;
    e.total = it.total;
    // Tables and comandas arrive with comAjustes false: their discount and surcharge are entered
    // as zero, while the total is still taken from the item as read.
    e.desconto = comAjustes ? it.desconto : Currency();
    e.acrescimo = comAjustes ? it.acrescimo : Currency();
    venda_.item = std::move(e);
    const bool registrado = venda_.registraItem();
    // Repainted after each item, so that the display follows a long document while the loop runs.
    venda_.servicos.tela().Repintar();
    return registrado;
}

void ControleImportacao::LiberaMesa(int mesa, const std::vector<int> &pedidos) {
    if (!baixaMesa(mesa, pedidos)) {
        LiberaReservaMesa(); // orders added meanwhile: the table stays open for any till
        return;
    }
    // The head row is gone with the table, so there is no claim left to give back.
    CerMesaReservada.reset();
}

// Deletes the sold orders and frees the table if none remain; returns whether it was freed. Only
// the listed orders go: with 11 and 12 sold and 13 added meanwhile, 13 stays, the count is 1, and
// the head row remains with its claim for the caller to release.
bool ControleImportacao::baixaMesa(int mesa, const std::vector<int> &pedidos) {
    auto &servidor = venda_.retaguarda.BaseServidor();
    bool livre = false;
    {
        Transaction t(servidor);
        for (int pedido : pedidos)
            Query(servidor, "delete from r000002 where cod_mesa = :mesa and codigo = :pedido")
                .bind(":mesa", mesa)
                .bind(":pedido", pedido)
                .exec();
        // The head row locked first: a waiter's order for this table waits for the decision.
        Query cabeca(servidor,
                     platform::db::ComBloqueio(servidor, "select codigo from r000001 where codigo = :mesa"));
        cabeca.bind(":mesa", mesa).exec();
        Query resta(servidor, "select count(*) as n from r000002 where cod_mesa = :mesa");
        resta.bind(":mesa", mesa).exec();
        // Counted after the head row is locked and the sold orders are deleted, in the same
        // transaction, so the decision and the deletion of the head stand together.
        if (resta.next() && resta.inteiro("n") == 0) {
            Query(servidor, "delete from r000001 where codigo = :mesa").bind(":mesa", mesa).exec();
            livre = true;
        }
        t.commit();
    }
    if (!livre)
        return false;
    try {
        // Runs after the commit and in its own try, so a failure here cannot bring back the orders
        // already paid.
        Query(servidor, "insert into r000003 (mesa) values (:mesa)").bind(":mesa", mesa).exec();
    } catch (const std::exception &) {
        // The freed-tables list is informative only: the table is free all the same.
    }
    return true;
}

// The version of LiberaMesa that works from the record alone, for a restart or a later import,
// when the members no longer describe this table. The type passed does not matter between table
// and comanda, which share one branch.
void ControleImportacao::fechaMesaVendida(const RecoveryStore::ReservaLocal &r) {
    if (!baixaMesa(r.codigo, r.pedidos))
        liberaNaRetaguarda(TipoImportacao::Mesa, r.codigo, r.anterior);
}

// Unties the coupon from the document. The document's codes, its previous state, the items read
// and ImportacaoDesfeita are left alone, so a claim can still be released afterwards; the order
// list is emptied, so whoever needs it copies it first.
void ControleImportacao::LimpaImportacao() {
    auto &v = modulo();
    venda_.aberto.importacao.reset();
    v.RefPreVenda.clear();
    v.RefDAV.clear();
    v.CabecalhoMesa.clear();
    PedidosMesaImportados.clear();
}

// Finishes the sold document in the back office. The sale is already recorded by then, so failures
// are caught here and do not travel back to it.
void ControleImportacao::BaixaDocumentoImportado() {
    auto &v = modulo();
    const auto &c = venda_.aberto;
    // This and the next values are worked out before LimpaImportacao, since c refers to the open
    // coupon and its importacao, like RefDAV and the order list, is empty afterwards.
    const bool preVenda = c.importacao == TipoImportacao::PreVenda, mesa = c.vendeMesa();
    const bool dav =
        c.importacao == TipoImportacao::Orcamento || c.importacao == TipoImportacao::OrdemServico;
    // Only a service order's DAV closes a c000051 row; a quote was marked sold when it was imported.
    const bool ordemServico = dav && v.RefDAV.starts_with("DAV-OS");
    const int preVendaCodigo = v.VendedorPreVenda, davCodigo = v.CodDAV, numeroMesa = v.NumeroMesa;
    const std::vector<int> pedidos = PedidosMesaImportados;
    LimpaImportacao();
    if (!preVenda && !ordemServico && !mesa)
        return;
    try {
        if (preVenda)
            Query(venda_.retaguarda.BaseServidor(), "update c000074 set situacao = 2 where codigo = :codigo")
                .bind(":codigo", app::CompletaZeros(std::to_string(preVendaCodigo), 6))
                .exec();
        if (ordemServico) {
            // A sold order must not return to its previous state, so the remembered text is
            // dropped before the update, even if that update then fails.
            SituacaoOSReservada.reset();
            Query(venda_.retaguarda.BaseServidor(),
                  "update c000051 set situacao = 'FECHADA' where codigo = :codigo")
                .bind(":codigo", app::CompletaZeros(std::to_string(davCodigo), 6))
                .exec();
        }
        if (mesa) {
            LiberaMesa(numeroMesa, pedidos);
            // Closed: the record the sale left for a stop before this point is done with.
            RecoveryStore reservas(conexao(), v.CodCaixa, nullptr, principal().InstanciaCupom);
            // Reached only when LiberaMesa did not throw; otherwise the record survives and
            // AcertaReservaPendente closes the table later. The vendido test leaves a record of
            // another kind in place.
            if (const auto r = reservas.LerReserva(); r && r->vendido)
                reservas.ApagaReserva();
        }
    } catch (const std::exception &e) {
        // The sale stands; the document stays open in the back office, which the log tells. A table stays
        // held there until the next hand-over or start closes it from the record kept: the cashier is told.
        log(std::string("Erro ao baixar o documento na retaguarda: ") + e.what());
        if (mesa) {
            Imprime_display("Retaguarda fora do ar: a mesa será baixada na próxima importação!",
                            Cor::Vermelho);
            venda_.servicos.pausa().Pausar(1500);
            Imprime_display_anterior();
        }
    }
}

// Writes down what the coupon's end must do to its document, from the state still in memory;
// CumpreFimDocumento carries it out afterwards from the record alone. It has to run before the
// import is cleared, and a failure to write is passed to the caller.
void ControleImportacao::GuardaFimDocumento() {
    const auto &v = modulo();
    std::optional<RecoveryStore::ReservaLocal> fim;
    const std::optional<TipoImportacao> vendido = venda_.aberto.importacao;
    if (vendido == TipoImportacao::PreVenda) {
        fim = RecoveryStore::ReservaLocal{TipoImportacao::PreVenda, v.VendedorPreVenda, std::nullopt, true,
                                          true};
    } else if (vendido == TipoImportacao::Orcamento || vendido == TipoImportacao::OrdemServico) {
        // Only a service order's DAV is cancelled; a quote goes back to the quotes.
        const bool ordemServico = v.RefDAV.starts_with("DAV-OS");
        // In this record the last value asks for a cancellation. A reference starting with DAV-OS
        // sets it, and the order becomes CANCELADA; for a quote it is false, and the release takes
        // tipo from 10 back to 9.
        fim = RecoveryStore::ReservaLocal{ordemServico ? TipoImportacao::OrdemServico
                                                       : TipoImportacao::Orcamento,
                                          v.CodDAV, SituacaoOSReservada, true, ordemServico};
    } else if (venda_.aberto.vendeMesa() && CerMesaReservada) {
        fim = RecoveryStore::ReservaLocal{*vendido, v.NumeroMesa, CerMesaReservada, true, false};
    } else if (ImportacaoDesfeita) {
        // An undone import no longer names its document in the coupon, so the type comes from the
        // mark. The document is recorded for release, not cancellation, because its sale never
        // came about.
        const TipoImportacao tipo = *ImportacaoDesfeita;
        fim = RecoveryStore::ReservaLocal{tipo, codigoDocumento(tipo), anteriorReservado(tipo), true, false};
    }
    if (fim)
        RecoveryStore(conexao(), v.CodCaixa, nullptr, principal().InstanciaCupom).GuardaReserva(*fim);
}

void ControleImportacao::MarcaDocumentoSemReserva(bool semReserva) {
    // The flag in memory is set in either case; the recovery row is marked only while a coupon is
    // open, and a failure there is just logged.
    DocumentoSemReserva = semReserva;
    if (!CupomAberto())
        return;
    try {
        RecoveryStore(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom)
            .MarcaSemReserva(semReserva);
    } catch (const std::exception &e) {
        log(std::string("Erro ao marcar o cupom sem reserva do documento: ") + e.what());
    }
}

// Carries out the end that GuardaFimDocumento recorded, and erases the record once the back office
// has accepted it. If the back office fails, the record stays for AcertaReservaPendente.
void ControleImportacao::CumpreFimDocumento() {
    LimpaImportacao();
    ImportacaoDesfeita.reset();
    DocumentoSemReserva = false;
    // The previous states can be dropped at this point because the record holds its own copy,
    // which the release below uses.
    CerMesaReservada.reset();
    SituacaoOSReservada.reset();
    RecoveryStore reservas(conexao(), modulo().CodCaixa, nullptr, principal().InstanciaCupom);
    std::optional<RecoveryStore::ReservaLocal> r;
    try {
        r = reservas.LerReserva();
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler o documento do cupom cancelado: ") + e.what());
        return;
    }
    // Only what a coupon's end recorded: a claim only asked is the start's to settle.
    if (!r || !r->feita)
        return;
    const std::string documento = DescricaoDocumento(r->tipo, r->codigo);
    try {
        if (r->vendido)
            fechaMesaVendida(*r); // a sale's, its back office out of reach at the sale's end
        else if (r->cancelado)
            cancelaNaRetaguarda(r->tipo, r->codigo);
        else
            liberaNaRetaguarda(r->tipo, r->codigo, r->anterior);
    } catch (const std::exception &e) {
        log("Erro ao " + std::string(r->cancelado ? "cancelar" : "liberar") + " o documento (" + documento +
            ") do cupom cancelado na retaguarda, pendente para a próxima partida: " + e.what());
        return;
    }
    try {
        // Erased last: a stop just before this line repeats the step at the next settling, which
        // changes nothing for a document already released or cancelled.
        reservas.ApagaReserva();
    } catch (const std::exception &e) {
        log(std::string("Erro ao apagar a reserva do documento: ") + e.what());
    }
}

// Prints the tables' unprinted orders and, for an order that does not wait, starts the sale of its
// table. It does nothing while a coupon is open, leaving the timer running for the next tick.
void ControleImportacao::tmr_consumo_mesaTimer() {
    if (venda_.cupom.Aberto())
        return;
    // Switched off during the work so that a slow print or an open window cannot let a second run
    // start on the same orders; the last line switches it on again after a caught failure too.
    venda_.servicos.tela().Timer("tmr_consumo_mesa", false);
    try {
        // The rows are copied out and the query closed before the work starts, because consumoMesa
        // updates the same table and an import it starts disconnects from the back office at its
        // end.
        std::vector<PedidoMesa> pedidos;
        {
            Query q(venda_.retaguarda.BaseServidor(), "SELECT * from r000002 where impresso=0");
            q.exec();
            while (q.next())
                pedidos.push_back({static_cast<int>(q.inteiro("codigo")),
                                   static_cast<int>(q.inteiro("cod_mesa")),
                                   static_cast<int>(q.inteiro("nao_aguarda")), q.texto("COD_PRODUTO"),
                                   q.texto("produto"), q.real("qtde")});
        }
        for (const PedidoMesa &p : pedidos) {
            // Each order on its own: one that cannot be printed never holds back the next ones, nor a table
            // that does not wait. It stays unprinted, to be tried again, and the operator is told.
            try {
                consumoMesa(p);
            } catch (const std::exception &e) {
                log("Erro ao imprimir o pedido " + std::to_string(p.codigo) + " da mesa " +
                    std::to_string(p.mesa) + ": " + e.what());
                Imprime_display("ERRO AO IMPRIMIR O PEDIDO DA MESA " + std::to_string(p.mesa) + ": " +
                                    e.what(),
                                Cor::Vermelho);
            }
        }
    } catch (const std::exception &e) {
        log(std::string("Erro ao imprimir mesa: ") + e.what());
    }
    venda_.servicos.tela().Timer("tmr_consumo_mesa", true);
}

void ControleImportacao::consumoMesa(const PedidoMesa &p) {
    Query e(conexao(), "SELECT IMP_ALVO from ESTOQUE where codigo=:cod");
    // Normalises the product code to its plain number, so " 0042" is searched as "42"; a code that
    // is not a number becomes "0".
    e.bind(":cod", std::to_string(QString::fromStdString(p.codProduto).trimmed().toInt())).exec();
    const bool existe = e.next();
    const int alvo = existe ? static_cast<int>(e.inteiro("IMP_ALVO")) : 0;
    if (p.naoAguarda == 1) {
        // Set around the call alone: ImportaDocumento reads it to recognise an import started by
        // an order, and a later click on the table menu must not be taken for one.
        MesaConsumida = std::to_string(p.mesa);
        menu_mesaClick();
        MesaConsumida.clear();
    }
    if (!existe)
        return;
    // An IMP_ALVO of 1 sends the order to the kitchen printer and other values to the till's. The
    // product line joins quantity and name, so 2 of a product reads as 2 x followed by its name.
    if (const auto &imprimir = ImpressaoConsumoRegistrada())
        imprimir(*this, platform::os::PastaDoPrograma() + "Report/impConsumoMesa.fr3",
                 {{"mesa", std::to_string(p.mesa)},
                  {"produtos", QString::number(p.qtde).toStdString() + " x " + p.produto}},
                 alvo == 1 ? principal().PortaImpressoraCozinha : principal().PortaImpressora);
    // Marked after the print call, so an exception from it leaves the order at impresso 0 for the
    // next tick. If the import above already sold the table and deleted the order, this changes no
    // row.
    Query(venda_.retaguarda.BaseServidor(), "update r000002 set impresso = 1 where codigo = :codigo")
        .bind(":codigo", p.codigo)
        .exec();
}

} // namespace zv::sale
