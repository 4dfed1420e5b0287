// Cancellation of an item of the open coupon, of the open coupon and of a finished one.

#include "sale/ControleCancelamento.h"

#include "app/Contexto.h"
#include "app/DiscoCheio.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CancelamentoSAT.h"
#include "sale/Comprovante.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleImportacao.h"
#include "sale/ControlePosto.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/CupomCancelado.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/NotaPendente.h"
#include "sale/PagamentosVenda.h"
#include "sale/PainelPagamento.h"
#include "sale/ReceiptPrinter.h"
#include "sale/RecoveryStore.h"
#include "sale/RegistrosCupom.h"
#include "sale/SaleGrid.h"
#include "sale/ServicoCancelamentoNFCe.h"
#include "sale/VoucherTroca.h"

#include <QString>

#include <optional>

namespace zv::sale {

using platform::db::Query;
using platform::db::Transaction;

namespace {

constexpr const char *kMsgCancelarItem = "CANCELAR ITEM...";
constexpr const char *kMsgItemJaCancelado = "ITEM JÁ CANCELADO!";

constexpr const char *kModeloVoucher = "ImpCancelamento.fr3";
constexpr const char *kMsgCupomNaoEncontrado = "Cupom não encontrado!";
constexpr const char *kMsgCupomJaCancelado = "Cupom já cancelado!";
constexpr const char *kMsgSatIndisponivel = "Cancelamento de CF-e SAT indisponível neste caixa!";
constexpr const char *kProtocoloPendente = "Cancelamento pendente";
constexpr const char *kMsgCancelamentoPendente =
    "NFC-e em contingência cancelada no caixa.\rEla será enviada à SEFAZ com as notas pendentes e o seu "
    "cancelamento registrado em seguida.";
constexpr const char *kMsgDuplicidadeSemConsulta =
    "\rO cancelamento já consta na SEFAZ, mas a consulta não o confirmou: nada foi gravado. Tente outra vez.";
constexpr const char *kMsgDiscoCheio =
    "Disco cheio! Não há espaço no disco do banco de dados para gravar o cancelamento.\r"
    "O cupom continua como está: libere espaço no disco e cancele de novo.";
constexpr const char *kJustificativaModulo = "Cancelamento realizado pelo frentista de loja.";
constexpr const char *kPrefixoBebidaContada = "CSB";
constexpr int kMinimoJustificativa = 15;

// Told before the supervisor, the printer or the authority is asked: a cancellation half recorded on a
// full disk would leave the coupon neither sold nor cancelled.
bool recusaDiscoCheio(app::TContexto &ctx, Dialogs &dialogos) {
    if (!app::DiscoCheio(ctx))
        return false;
    ctx.logs.Log("Cancelamento não gravado: disco do banco de dados cheio");
    dialogos.ExibeDialogo(kMsgDiscoCheio, "Zorvana", app::tdtErro);
    return true;
}

// The first `n` characters (not bytes) of a text.
std::string inicio(const std::string &texto, qsizetype n) {
    return QString::fromStdString(texto).left(n).toStdString();
}

// A coupon number as typed or stored, six digits; empty when it is no number.
std::string numeroCupom(const std::string &texto) {
    bool ok = false;
    const long long n = QString::fromStdString(texto).trimmed().toLongLong(&ok);
    if (!ok || n <= 0)
        return {};
    return app::CompletaZeros(std::to_string(n), 6);
}

// COD_SUP_AUT: the authoriser of this cancellation, or none.
void bindSupervisor(Query &q, const std::optional<int> &supervisor) {
    if (supervisor)
        q.bind(":COD", *supervisor);
    else
        q.bindNull(":COD", QMetaType::Int);
}

// Who authorised the cancellation of coupon `chave`, written with the cancellation's own rows.
void gravaSupervisor(platform::db::Conexao &db, const std::string &chave,
                     const std::optional<int> &supervisor) {
    Query q(db, "UPDATE CUPOM SET COD_SUP_AUT = :COD WHERE CODIGO = :CODIGO");
    bindSupervisor(q, supervisor);
    q.bind(":CODIGO", chave).exec();
}

// The authoriser of a cancellation is spent when it ends, whichever way.
struct Gasta {
    std::optional<int> &supervisor;
    ~Gasta() { supervisor.reset(); }
};

// The open coupon's cancelled row takes its note, and the note's number is used up: the next sale never
// rebuilds that number and key.
void gravarNotaCancelada(platform::db::Conexao &db, int codCaixa,
                         const ControleCancelamento::NotaDoCupom &nota, const std::string &codigo) {
    Query q(db, "update CUPOM set NFCE_NUM = :NUMERO, CHAVE_NFCE = :CHAVE, NFCE_PROTOCOLO = :PROTOCOLO, "
                "OFFLINE = 0, NFCE_SERIE = (select NFCE_SERIE from PARAMETROS where COD_CAIXA = :CAIXA) "
                "where CODIGO = :CODIGO");
    q.bind(":NUMERO", nota.numero)
        .bind(":CHAVE", nota.chave)
        .bind(":CAIXA", codCaixa)
        .bind(":CODIGO", codigo);
    if (nota.protocolo.empty())
        q.bindNull(":PROTOCOLO");
    else
        q.bind(":PROTOCOLO", nota.protocolo);
    q.exec();
    app::AvancaNumeroNFCe(db, codCaixa, nota.numero);
}

// The open coupon's cancelled row takes its offline note as a finished sale's (OFFLINE 1, the file in
// CHAVE_NFCE_OFF): the note goes to the authority with the notes pending and its cancellation follows.
// Its number is used up, so no later sale rebuilds that number and key.
void gravarNotaOfflineCancelada(platform::db::Conexao &db, int codCaixa,
                                const ControleCancelamento::NotaDoCupom &nota, const std::string &codigo) {
    Query(db,
          "update CUPOM set NFCE_NUM = :NUMERO, CHAVE_NFCE = :CHAVE, CHAVE_NFCE_OFF = :ARQUIVO, "
          "OFFLINE = 1, NFCE_CANCELADA = 'N', "
          "NFCE_SERIE = (select NFCE_SERIE from PARAMETROS where COD_CAIXA = :CAIXA) where CODIGO = :CODIGO")
        .bind(":NUMERO", nota.numero)
        .bind(":CHAVE", nota.chave)
        .bind(":ARQUIVO", nota.arquivo)
        .bind(":CAIXA", codCaixa)
        .bind(":CODIGO", codigo)
        .exec();
    app::AvancaNumeroNFCe(db, codCaixa, nota.numero);
}

// The open coupon's cancelled row takes the CF-e the equipment issued for it and then cancelled.
void gravarCFeCancelado(platform::db::Conexao &db, const DocumentoEmitido &cfe, const std::string &codigo) {
    Query(db, "update CUPOM set NFCE_NUM = :NUMERO, CHAVE_NFCE = :CHAVE, OFFLINE = 0, NFCE_CANCELADA = 'N' "
              "where CODIGO = :CODIGO")
        .bind(":NUMERO", cfe.numero)
        .bind(":CHAVE", cfe.caminho)
        .bind(":CODIGO", codigo)
        .exec();
}

// The row a finished coupon's cancellation works on.
struct CupomFechado {
    std::string codigo, coo, offline, protocolo, chaveNFCe, codCliente;
    QDate data;
    double valorTotal = 0;
    bool cancelado = false, nfceCancelada = false;
};

// The coupon: the till's last finished one, or the typed number as a coupon number before an NFC-e
// number; none when there is no such coupon.
std::optional<CupomFechado> LocalizaCupomFechado(platform::db::Conexao &db, app::Tfrmmodulo &dados,
                                                 int codCaixa, const std::string &numcup) {
    std::optional<Query> linha;
    if (numcup.empty()) {
        // By its number, the till's own sequence: date and time tie within a second and go back with the
        // clock, and another till's rows are not this till's to cancel.
        linha.emplace(db, dados.PrimeiraLinha("*", "cupom where COD_CAIXA = :CAIXA order by NUMERO desc"));
        linha->bind(":CAIXA", codCaixa).exec();
        if (!linha->next() || numeroCupom(linha->texto("NUMERO")).empty())
            return std::nullopt;
    } else {
        const std::string coo = numeroCupom(numcup);
        if (coo.empty())
            return std::nullopt;
        linha.emplace(db, "select * from cupom where numero = :numcup order by data desc, hora desc");
        linha->bind(":numcup", coo).exec();
    }
    if (!numcup.empty() && !linha->next()) {
        linha.emplace(db, "select * from cupom where NFCE_NUM = :numnfce order by data desc, hora desc");
        linha->bind(":numnfce", QString::fromStdString(numcup).trimmed().toLongLong()).exec();
        if (!linha->next())
            return std::nullopt;
    }
    CupomFechado c;
    c.codigo = linha->texto("CODIGO");
    c.coo = numeroCupom(linha->texto("NUMERO"));
    c.offline = app::Aparado(linha->texto("OFFLINE"));
    c.protocolo = app::Aparado(linha->texto("NFCE_PROTOCOLO"));
    c.chaveNFCe = app::Aparado(linha->texto("CHAVE_NFCE"));
    c.data = linha->value("DATA").toDate();
    c.valorTotal = linha->real("VALOR_TOTAL");
    c.codCliente = linha->texto("COD_CLIENTE");
    c.cancelado = linha->inteiro("CANCELADO") == 1;
    c.nfceCancelada = app::Aparado(linha->texto("NFCE_CANCELADA")) == "S";
    return c;
}

// Why a finished coupon cannot be cancelled (none found, already cancelled, its NFC-e cancelled at the
// authority), told on the screen; false when it can be.
bool recusaCupomFechado(ServicosVenda &s, PassosCancelamento &passos, platform::db::Conexao &db,
                        const EmissionState &emissao, const std::optional<CupomFechado> &c) {
    const auto recusa = [&](const char *texto) {
        s.Imprime_display(texto, Cor::Vermelho);
        s.pausa().Pausar(1500);
        s.tela().FocarEntrada();
        passos.MarcaPdvAberto();
        return true;
    };
    if (!c)
        return recusa(kMsgCupomNaoEncontrado);
    const bool recibo = c->offline == "2";
    const bool nfceAutorizada = !recibo && !emissao.ModoSAT && !c->protocolo.empty();
    if (nfceAutorizada && c->nfceCancelada) {
        s.dialogos().ExibeDialogo("NFCe já Cancelada", "Gerenciamento de NFCe", app::tdtInfo);
        passos.MarcaPdvAberto();
        return true;
    }
    // No second voucher, outbox copy or authority call for a coupon already cancelled.
    if (c->cancelado)
        return recusa(kMsgCupomJaCancelado);
    // Goods returned for a voucher that has paid a sale since: refunding the sale would return them twice.
    if (const std::string r = VoucherImpedeCancelamento(db, c->codigo); !r.empty()) {
        s.dialogos().ExibeDialogo(r, "Voucher de Troca", app::tdtErro);
        s.tela().FocarEntrada();
        passos.MarcaPdvAberto();
        return true;
    }
    return false;
}

} // namespace

ControleCancelamento::ControleCancelamento(VendaCancelamento venda)
    : ctx_(venda.contexto), servicos_(venda.servicos), s_(venda.passos), cupomAberto(venda.aberto),
      grid(venda.grid), cupom(venda.cupom), emissao(venda.emissao), temp(venda.temp),
      notaPendente(venda.notaPendente), LinhaSelecionada(venda.linhaSelecionada),
      VoltarFormas(venda.voltarFormas), cartoes(venda.cartoes), posto(venda.posto),
      importacao(venda.importacao) {}

app::TVariaveisModulo &ControleCancelamento::modulo() {
    return ctx_.modulo;
}
app::TVariaveisPrincipal &ControleCancelamento::principal() {
    return ctx_.principal;
}
app::Tfrmmodulo &ControleCancelamento::dados() {
    return *ctx_.frmmodulo;
}
platform::db::Conexao &ControleCancelamento::conexao() {
    return ctx_.frmmodulo->Local();
}

void ControleCancelamento::selecionarNumeroItem() {
    if (telaCancelamento)
        telaCancelamento->SelecionarNumeroItem();
}

// --- Item cancellation ---------------------------------------------------------------------------------

void ControleCancelamento::CancelarItem1Click() {
    if (!itensAlteraveis() || recusaDiscoCheio(ctx_, dialogos()))
        return;
    tela().Repintar();
    Imprime_display(kMsgCancelarItem, Cor::Branco);
    ItemCancelar.clear();
    tela().RotuloPainel(Painel::CancelarItem, "Número do Item:");
    tela().AbrirPainel(Painel::CancelarItem, "0");
    selecionarNumeroItem();
    if (!telaCancelamento)
        ed_cancelar_itemEnter();
}

void ControleCancelamento::ed_cancelar_itemKeyPress(char tecla) {
    if (tecla == kTeclaEsc) {
        fecharPainelItem(Painel::CancelarItem);
        return;
    }
    if (tecla != kTeclaEnter)
        return;

    const EntradaBloqueada bloqueada(bloqueio());

    const int numero = NumeroItemDigitado(tela().ValorPainel(Painel::CancelarItem));
    const std::string item = numero > 0 ? app::CompletaZeros(std::to_string(numero), 3) : std::string();
    const ItemProcurado achado = ProcurarItem(cupomAberto, grid, numero);

    auto esperarOutroNumero = [&](const char *mensagem) {
        Imprime_display(mensagem, Cor::Vermelho);
        pausa().Pausar(1000);
        Imprime_display(kMsgCancelarItem, Cor::Branco);
    };
    if (!achado.item) {
        esperarOutroNumero(kMsgItemNaoEncontrado);
        bloqueio().Bloquear(false);
        tela().FocarPainel(Painel::CancelarItem);
        selecionarNumeroItem();
        return;
    }
    if (achado.repetido) {
        // Its cancellation line (or its discount line) repeats the number.
        esperarOutroNumero(kMsgItemJaCancelado);
        LinhaSelecionada = grid.RowCount() - 1;
        if (telaCancelamento)
            telaCancelamento->SelecionarLinha(LinhaSelecionada);
        bloqueio().Bloquear(false);
        tela().FocarPainel(Painel::CancelarItem);
        selecionarNumeroItem();
        return;
    }

    LinhaSelecionada = achado.linha;
    ItemCancelar = item;
    if (telaCancelamento)
        telaCancelamento->SelecionarLinha(achado.linha);
    const ItemCupom &i = *achado.item;
    Imprime_display("Cancelar: " + item + " " + InicioTexto(i.descricao, 15) + " " +
                        base::FormatarValorBr(i.quantidade, kMascaraQtde) + " x " + "R$ " +
                        FormataValor(cupom.MascaraValor, i.unitario.ToDouble()) + " = " + "R$ " +
                        FormataValor(cupom.MascaraValor, i.total.ToDouble()),
                    Cor::Branco);
    modulo().SaidaSenhaLiberada = true;
    tela().RotuloPainel(Painel::CancelarItem, "Confirma?");
    bloqueio().Bloquear(false);
    tela().ConfirmarNoPainel(Painel::CancelarItem);
}

void ControleCancelamento::bt_cancelar_item_simClick() {
    if (ItemCancelar.empty())
        return;
    if (modulo().AutorizaCancItem) {
        tela().Repintar();
        AbrePainelSenha(kModoCancelarItem);
        return;
    }
    Cancela_Item(ItemCancelar);
}

void ControleCancelamento::bt_cancelar_item_naoClick() {
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FecharPainel(Painel::CancelarItem);
    tela().FocarEntrada();
}

std::string ControleCancelamento::TextoCancelamentoItem(int item, double qtde, double unitario,
                                                        double total) const {
    return "<FONT color=\"#FF0000\">Cancelamento do Item " + app::CompletaZeros(std::to_string(item), 4) +
           "  " + app::CompletaTexto(base::FormatarValorBr(-qtde, kMascaraQtde), 10, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, unitario), 9, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, -total), 9, " ", 1) + "</FONT>";
}

void ControleCancelamento::Cancela_Item(const std::string &sItem) {
    if (recusaDiscoCheio(ctx_, dialogos()))
        return;
    auto &v = modulo();
    const int casas = v.CasasDecimais;
    const int numero = NumeroItemDigitado(sItem);
    auto voltarAEntrada = [&](const std::string &mensagem, Cor cor) {
        Imprime_display(mensagem, cor);
        pausa().Pausar(1000);
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FocarEntrada();
    };
    if (numero <= 0 || LinhaSelecionada < 0 || LinhaSelecionada >= grid.RowCount())
        return;
    const int linha = LinhaSelecionada;
    // The coupon's item the selected row shows.
    ItemCupom *item = cupomAberto.item(grid.NumeroItem(linha));
    if (!item)
        return;

    const std::string resultado =
        impressora().ImprimeItemCancelado(principal().PortaImpressora, app::CompletaZeros(sItem, 3));
    if (resultado != "OK") {
        voltarAEntrada(resultado, Cor::Vermelho);
        return;
    }
    tela().FecharPainel(Painel::CancelarItem);
    tela().Repintar();

    const int abastecimento = grid.Papel(linha) == PapelLinha::Item && item->vivo() ? item->abastecimento : 0;
    ItemCupom cancelamento = RepeticaoDoItem(*item);
    cancelamento.cancelado = true;

    // The recovery row goes first: a row that cannot be written leaves the item live, so the screen,
    // the totals and a restart agree.
    try {
        InserirCupomItem(ctx_, conexao(), TabelaCupomItem::CupomAberto, cupomAberto.numero, cancelamento,
                         "C");
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao cancelar o item: ") + e.what());
        voltarAEntrada(e.what(), Cor::Vermelho);
        return;
    }

    const std::string numero4 = app::CompletaZeros(std::to_string(numero), 4);
    const std::string texto = TextoCancelamentoItem(
        numero, cancelamento.quantidade, cancelamento.unitario.ToDouble(), cancelamento.total.ToDouble());

    item->cancelado = true;
    grid.Atualizar(linha);
    --cupomAberto.quantidadeItens;
    cupomAberto.total = ArredondaSoma(cupomAberto.total - cancelamento.total, casas);
    LinhaSelecionada = grid.AdicionarItem(item->numero, PapelLinha::Cancelamento, texto);
    if (telaCancelamento)
        telaCancelamento->SelecionarLinha(LinhaSelecionada);
    tela().FocarGrade();
    CupomAlterado();
    AplicaPromocoes();

    // A cancelled delivery item gives the delivery back to every till.
    if (abastecimento > 0)
        posto.LiberaAbastecimento(abastecimento);

    AtualizaTotais();
    Imprime_display("ITEM " + numero4 + " CANCELADO!", Cor::Branco);
    pausa().Pausar(1000);
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FocarEntrada();
    tela().Repintar();
}

// --- F4 ------------------------------------------------------------------------------------------------

void ControleCancelamento::CancelarCupom1Click() {
    SupervisorCancelamento.reset();
    tela().FotoProduto({});
    if (recusaDiscoCheio(ctx_, dialogos()))
        return;
    if (modulo().AutorizaCancCupom) {
        if (cupom.Aberto()) {
            AbrePainelSenha(kModoCancelarCupom);
            return;
        }
        // On a free till the supervisor is asked only for a coupon that can be cancelled, and sees which.
        const auto achado = LocalizaCupomFechado(conexao(), dados(), modulo().CodCaixa, "");
        if (recusaCupomFechado(servicos_, s_, conexao(), emissao, achado))
            return;
        AbrePainelSenha(kModoCancelarCupom);
        tela().RotuloPainel(Painel::SenhaSupervisor, std::string(kModoCancelarCupom) + " " + achado->coo);
        return;
    }
    if (cupom.Aberto())
        Cancela_cupom_aberto();
    else
        Cancela_cupom_fechado("");
}

void ControleCancelamento::CancelamentoCupomAutorizado() {
    SupervisorCancelamento = modulo().CodSupervisor;
    if (recusaDiscoCheio(ctx_, dialogos()))
        return;
    if (cupom.Aberto())
        Cancela_cupom_aberto();
    else
        Cancela_cupom_fechado("");
}

// --- The open coupon ------------------------------------------------------------------------------------

std::optional<ControleCancelamento::NotaDoCupom> ControleCancelamento::NotaDoCupomAberto() {
    if (cupomAberto.documento && cupomAberto.documento->sucesso &&
        cupomAberto.tipoDocumento == TipoDocumento::NFCe) {
        if (!cupomAberto.documento->autorizada)
            return std::nullopt;
        const auto &d = *cupomAberto.documento;
        return NotaDoCupom{d.numero, d.chave, d.caminho, d.protocolo};
    }
    if (notaPendente.NFCePendente <= 0 && !notaPendente.NotaEnviadaRetomada)
        return std::nullopt;
    const auto enviada = temp.LerNotaEnviada();
    // An offline note's key carries emission form 9.
    if (!enviada || enviada->chave.size() != 44 || enviada->chave[34] == '9')
        return std::nullopt;
    return NotaDoCupom{enviada->numero, enviada->chave, enviada->arquivo, {}};
}

std::string ControleCancelamento::NotaDoCupomCancelada() {
    if (!cupom.Aberto())
        return {};
    // The equipment was asked to cancel the coupon's CF-e (a stop or a refused record since): the sale is
    // never recorded live with it.
    if (cupomAberto.documento && cupomAberto.documento->sucesso &&
        cupomAberto.tipoDocumento == TipoDocumento::SAT &&
        CancelamentoCFePedido(cupomAberto.documento->caminho))
        return "O cancelamento do CF-e " + std::to_string(cupomAberto.documento->numero) +
               " foi pedido ao SAT: o cupom não pode ser finalizado com ele.\rSaia do fechamento (Esc) e "
               "cancele o cupom (F4).";
    if (!CancelamentoNaoGravado && !CancelamentoPedido)
        return {};
    const auto nota = NotaDoCupomAberto();
    if (!nota)
        return {};
    if (CancelamentoNaoGravado && nota->chave == CancelamentoNaoGravado->chave)
        return "NFC-e " + std::to_string(nota->numero) +
               " cancelada na SEFAZ: o cupom não pode ser finalizado com ela.\rSaia do fechamento (Esc) e "
               "cancele o cupom (F4).";
    if (CancelamentoPedido && nota->chave == *CancelamentoPedido)
        return "O cancelamento da NFC-e " + std::to_string(nota->numero) +
               " foi pedido à SEFAZ e a resposta não chegou ao caixa: o cupom não pode ser finalizado com "
               "ela.\rSaia do fechamento (Esc) e cancele o cupom (F4) outra vez.";
    return {};
}

void ControleCancelamento::guardaCancelamentoNaoGravado() {
    // Best effort: the answer stays in memory for this run, and a later try asks the authority again,
    // whose duplicate answer is consulted.
    try {
        temp.GuardaCancelamentoNota(CancelamentoNaoGravado->protocolo);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Cancelamento da NFC-e não guardado no cupom aberto: ") + e.what());
    }
}

void ControleCancelamento::RetomaCancelamentoNaoGravado() {
    CancelamentoNaoGravado.reset();
    CancelamentoPedido.reset();
    const auto guardado = temp.LerCancelamentoNota();
    if (!guardado)
        return;
    if (guardado->pedido) {
        CancelamentoPedido = guardado->chave;
        return;
    }
    RespostaCancelamentoNFCe r;
    r.situacao = RespostaCancelamentoNFCe::Situacao::Homologado;
    r.cStatLote = 128;
    r.cStatEvento = 135;
    r.consultaRespondida = true;
    r.chave = guardado->chave;
    r.protocolo = guardado->protocolo;
    if (const auto nota = NotaDoCupomAberto())
        r.nNF = std::to_string(nota->numero);
    r.vNF = cupomAberto.total.ToDouble();
    CancelamentoNaoGravado = r;
}

std::optional<ControleCancelamento::NotaDoCupom> ControleCancelamento::NotaOfflineDoCupomAberto() {
    if (cupomAberto.documento && cupomAberto.tipoDocumento == TipoDocumento::NFCe) {
        const auto &d = *cupomAberto.documento;
        if (!d.sucesso || d.autorizada || !d.contingencia || d.chave.size() != 44)
            return std::nullopt;
        return NotaDoCupom{d.numero, d.chave, d.caminho, {}};
    }
    // After a stop the recovery bound the coupon to the note its row names only when its file stands.
    if (!notaPendente.NotaEnviadaRetomada)
        return std::nullopt;
    const auto enviada = temp.LerNotaEnviada();
    if (!enviada || enviada->chave.size() != 44 || enviada->chave[34] != '9')
        return std::nullopt;
    return NotaDoCupom{enviada->numero, enviada->chave, enviada->arquivo, {}};
}

// The open coupon's CUPOM row as its cancellation records it (cancelled, with who authorised it and the
// consumer by path) and, with `itensEFormas`, its items cancelled and the forms typed.
void ControleCancelamento::GravaCupomAbertoCancelado(const std::string &chave,
                                                     const std::optional<int> &supervisor, bool consumidor,
                                                     bool itensEFormas) {
    LinhaCupom l = LinhaDoCaixa(chave, cupomAberto.numero, cupomAberto.abertura, modulo(), principal(),
                                cupomAberto.identificacao);
    l.qtdItens = cupomAberto.quantidadeItens;
    ValoresDoCupomGravado(l, cupomAberto, cupomAberto.total, modulo().CasasDecimais);
    l.valorPago = cupomAberto.total;
    l.codCliente = ClienteCadastrado(conexao(), cupomAberto.consumidor.codigo);
    l.cancelado = true;
    if (!consumidor) {
        l.cpfConsumidor.reset();
        l.nomeConsumidor.reset();
    }
    InserirCupom(conexao(), l);
    gravaSupervisor(conexao(), chave, supervisor);
    if (!itensEFormas)
        return;
    for (const ItemCupom *vivo : cupomAberto.vivos()) {
        ItemCupom i = *vivo;
        i.cancelado = true;
        InserirCupomItem(ctx_, conexao(), TabelaCupomItem::Venda, chave, i);
    }
    for (int n = 1; n <= 3; ++n) {
        const auto &f = cupomAberto.pagamentos[static_cast<size_t>(n - 1)];
        if (f.valor <= base::Currency())
            continue;
        const std::string forma = inicio(f.forma, 30);
        InserirCupomForma(conexao(), {chave + app::CompletaZeros(std::to_string(n), 3), chave, forma, f.valor,
                                      n, "CUPOM NAO FISCAL", dados().tbeFormaparaIntTipo(forma)});
    }
}

void ControleCancelamento::Cancela_cupom_aberto() {
    auto &v = modulo();
    // The authoriser stays set for the finished coupon's cancellation this one may run, and is spent after.
    const std::optional<int> supervisor = SupervisorCancelamento;
    const Gasta gasta{SupervisorCancelamento};
    // A cancelled coupon keeps no card charged.
    if (!cartoes.CancelaCartoesDoCupom())
        return;
    const std::string chave = ChaveCupom(v.IdECF, cupomAberto.numero);
    Imprime_display("Aguarde! Cancelando cupom " + cupomAberto.numero + "!", Cor::Amarelo);

    // Set once the cancellation is committed: its transaction cleared the open-till mark with the
    // recovery rows, and nothing writes the mark again.
    bool gravado = false;
    try {
        if (const auto offline = NotaOfflineDoCupomAberto()) {
            CancelaComNotaOffline(chave, *offline, supervisor, gravado);
        } else if (const auto nota = NotaDoCupomAberto()) {
            CancelaComNotaAutorizada(chave, *nota, supervisor, gravado);
        } else if (cupomAberto.documento && cupomAberto.documento->sucesso &&
                   cupomAberto.tipoDocumento == TipoDocumento::SAT) {
            // A CF-e the equipment issued is cancelled there first, as a finished SAT coupon's is; refused,
            // the coupon stays open with it.
            gravado = CancelaCFeDoCupomAberto(chave, supervisor);
            if (gravado)
                EncerraCupomCancelado();
            else
                tela().FocarEntrada();
        } else if (cupomAberto.vendeDocumento()) {
            CancelaCupomImportado(chave, supervisor, gravado);
        } else {
            CancelaCupomSemDocumento(chave, supervisor, gravado);
        }
    } catch (const std::exception &e) {
        // Nothing of the cancellation was recorded: the coupon stays open as it was.
        ctx_.logs.Log(std::string("Erro ao cancelar o cupom: ") + e.what());
        Imprime_display(e.what(), Cor::Vermelho);
        pausa().Pausar(1500);
        tela().FocarEntrada();
    }
    if (!gravado)
        MarcaPdvAberto();
}

bool ControleCancelamento::CupomGravado(const std::string &chave) {
    Query q(conexao(), "select numero from cupom where codigo = :codigo");
    q.bind(":codigo", chave).exec();
    return q.next();
}

void ControleCancelamento::CancelaCupomGravado(const std::string &chave,
                                               const std::optional<int> &supervisor) {
    Query(conexao(), "Update cupom set cancelado = 1 where codigo = :codigo").bind(":codigo", chave).exec();
    gravaSupervisor(conexao(), chave, supervisor);
    Query(conexao(), "Update cupom_item set cancelado = 1 where cod_cupom = :cod").bind(":cod", chave).exec();
}

void ControleCancelamento::ApagaCupomAberto() {
    temp.ApagaTemp();
    importacao.GuardaFimDocumento();
    posto.GuardaLiberacaoAbastecimentos();
}

void ControleCancelamento::EncerraCupomCancelado() {
    posto.LiberaAbastecimentosDoCupom();
    // A pre-sale or quote the coupon sold is cancelled with it, whichever way the coupon went (its note or
    // CF-e cancelled first included): never left sold without a sale. What that leaves to do was recorded
    // with the cancelled coupon, so a stop before this point has the next start do it.
    importacao.CumpreFimDocumento();
    cupom.ZerarFlags();
    cupomAberto.importacao.reset();
    cupomAberto.LimparPagamentos();
    VoltarFormas = false;
    Limpa_controles();
}

// An offline note of this coupon never reached the authority, but its DANFC-e may be in the customer's
// hands: the coupon is recorded cancelled with it, as a finished contingency sale is.
void ControleCancelamento::CancelaComNotaOffline(const std::string &chave, const NotaDoCupom &offline,
                                                 const std::optional<int> &supervisor, bool &gravado) {
    auto &v = modulo();
    const std::string r = impressora().ImprimeVendaCancelada(principal().PortaImpressora);
    if (r != "OK") {
        Imprime_display(r, Cor::Vermelho);
        pausa().Pausar(1500);
        tela().FocarEntrada();
        return;
    }
    {
        Transaction t(conexao());
        ApagaCupomAberto();
        GravaCupomAbertoCancelado(chave, supervisor, false, true);
        gravarNotaOfflineCancelada(conexao(), v.CodCaixa, offline, chave);
        t.commit();
        gravado = true;
    }
    cupomAberto.documento.reset();
    cupomAberto.pagamentosDocumento.reset();
    notaPendente.Esquecer();
    const std::string coo = cupomAberto.numero;
    const double total = cupomAberto.total.ToDouble();
    EncerraCupomCancelado();
    // The voucher only once the cancellation stands.
    try {
        ComprovanteCancelamentoContingencia(coo, offline.chave, total);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Comprovante de cancelamento não impresso: ") + e.what());
    }
    dialogos().ExibeDialogo(kMsgCancelamentoPendente, "NFCe", app::tdtInfo);
    if (v.HabPosto)
        posto.ReabrePainel();
}

// A note the authority may hold is cancelled there first, as a finished coupon's is: the coupon is recorded
// cancelled with the note only once the event is registered, else it stays open with it.
void ControleCancelamento::CancelaComNotaAutorizada(const std::string &chave, const NotaDoCupom &nota,
                                                    const std::optional<int> &supervisor, bool &gravado) {
    auto &v = modulo();
    const auto cliente = ClienteCadastrado(conexao(), cupomAberto.consumidor.codigo);
    gravado = CancelaNFCeAutorizada(
        nota.chave, app::DataDoRegistro(cupomAberto.abertura, principal().DataMovimento).date(), chave,
        cliente ? std::to_string(*cliente) : std::string(), nota.arquivo,
        [&] {
            ApagaCupomAberto();
            GravaCupomAbertoCancelado(chave, supervisor, false, true);
            gravarNotaCancelada(conexao(), v.CodCaixa, nota, chave);
        },
        [&] {
            temp.MarcaCancelamentoPedido();
            CancelamentoPedido = app::Aparado(nota.chave);
        });
    if (gravado) {
        const std::string r = impressora().ImprimeVendaCancelada(principal().PortaImpressora);
        if (r != "OK")
            Imprime_display(r, Cor::Vermelho);
        cupomAberto.documento.reset();
        cupomAberto.pagamentosDocumento.reset();
        notaPendente.Esquecer();
        EncerraCupomCancelado();
    } else {
        if (CancelamentoNaoGravado && CancelamentoNaoGravado->chave == nota.chave)
            guardaCancelamentoNaoGravado();
        tela().FocarEntrada();
    }
}

// A coupon of a pre-sale, quote or fuel delivery: closed on the printer, then recorded cancelled.
void ControleCancelamento::CancelaCupomImportado(const std::string &chave,
                                                 const std::optional<int> &supervisor, bool &gravado) {
    auto &v = modulo();
    auto &p = principal();
    const std::string r = impressora().FechaCupom(
        p.PortaImpressora, "DINHEIRO", "\n" + v.RefPreVenda + v.RefDAV + v.RefAbastecimento + v.CabecalhoMesa,
        cupomAberto.total);
    if (r != "OK") {
        dialogos().CaixaMensagem("Erro ao tentar fechar o cupom!", "Erro",
                                 platform::ui::InfoDialogo::Tipo::Erro);
        return;
    }
    const bool documento = cupomAberto.vendeDocumento();
    // A pre-sale's or quote's coupon is cancelled whole here: its cancelled-sale line first (refused,
    // nothing is recorded and the coupon stays open with its document), then the coupon recorded cancelled
    // with its items in one transaction with its recovery rows. Recorded as a sale and cancelled afterwards
    // as a finished coupon, a refusal there (the printer's, or a SAT till's with no CF-e to cancel) would
    // leave a live sale without items or payments.
    if (documento) {
        const std::string c = impressora().ImprimeVendaCancelada(p.PortaImpressora);
        if (c != "OK") {
            Imprime_display(c, Cor::Vermelho);
            pausa().Pausar(1500);
            tela().FocarEntrada();
            return;
        }
    }
    bool novo = false;
    {
        // The recovery rows go with the record: a restart never finds a cancelled coupon to resume.
        Transaction t(conexao());
        novo = !CupomGravado(chave);
        if (novo)
            GravaCupomAbertoCancelado(chave, supervisor, true, documento);
        else
            CancelaCupomGravado(chave, supervisor);
        ApagaCupomAberto();
        t.commit();
        gravado = true;
    }
    if (documento && novo) {
        // The cancellation voucher a finished coupon without a document gets.
        janelas().ImprimirRelatorio(kModeloVoucher, VariaveisComprovanteCancelamento(
                                                        cupomAberto.numero, "Sem Chave", "Sem Protocolo",
                                                        cupomAberto.total.ToDouble(), relogio().Agora()));
    }
    EncerraCupomCancelado();
}

// A coupon without a document: its cancelled-sale line printed, then recorded cancelled.
void ControleCancelamento::CancelaCupomSemDocumento(const std::string &chave,
                                                    const std::optional<int> &supervisor, bool &gravado) {
    const std::string r = impressora().ImprimeVendaCancelada(principal().PortaImpressora);
    if (r != "OK") {
        Imprime_display(r, Cor::Vermelho);
        pausa().Pausar(1500);
        tela().FocarEntrada();
    } else {
        Transaction t(conexao());
        ApagaCupomAberto();
        if (CupomGravado(chave))
            CancelaCupomGravado(chave, supervisor);
        else
            GravaCupomAbertoCancelado(chave, supervisor, false, true);
        t.commit();
        gravado = true;
        EncerraCupomCancelado();
    }
    if (modulo().HabPosto)
        posto.ReabrePainel();
}

bool ControleCancelamento::CancelaCFeDoCupomAberto(const std::string &chave,
                                                   const std::optional<int> &supervisor) {
    const DocumentoEmitido cfe = *cupomAberto.documento;
    if (!CancelarSAT) {
        Imprime_display(kMsgSatIndisponivel, Cor::Vermelho);
        pausa().Pausar(1500);
        return false;
    }
    const RespostaCancelamentoSAT r = CancelarSAT(cfe.caminho);
    if (!r.cancelado) {
        dialogos().ExibeDialogo(r.mensagem, "SAT", app::tdtErro);
        return false;
    }
    try {
        Transaction t(conexao());
        ApagaCupomAberto();
        GravaCupomAbertoCancelado(chave, supervisor, false, true);
        gravarCFeCancelado(conexao(), cfe, chave);
        GravaCupomCancelado(conexao(), chave, CancelamentoRegistrado::Caixa);
        t.commit();
    } catch (const std::exception &e) {
        // The equipment holds the CF-e cancelled: the open coupon no longer has it, and confirming the sale
        // issues a new one.
        ctx_.logs.Log("CF-e " + cfe.chave + " cancelado no SAT e não gravado: " + e.what());
        cupomAberto.documento.reset();
        cupomAberto.pagamentosDocumento.reset();
        cupomAberto.tipoDocumento = TipoDocumento::Comprovante;
        GuardaDocumentoCupom();
        dialogos().ExibeDialogo("CF-e " + cfe.chave +
                                    " cancelado no SAT, mas o cancelamento do cupom não foi "
                                    "gravado no caixa:\r" +
                                    e.what(),
                                "SAT", app::tdtErro);
        return false;
    }
    cupomAberto.documento.reset();
    cupomAberto.pagamentosDocumento.reset();
    if (CancelamentoSATGravado)
        CancelamentoSATGravado(cfe.caminho);
    const std::string impresso = impressora().ImprimeVendaCancelada(principal().PortaImpressora);
    if (impresso != "OK")
        Imprime_display(impresso, Cor::Vermelho);
    return true;
}

// --- A finished coupon ----------------------------------------------------------------------------------

bool ControleCancelamento::Cancela_cupom_fechado(const std::string &numcup) {
    auto &v = modulo();
    auto &p = principal();
    const Gasta gasta{SupervisorCancelamento};

    const auto achado = LocalizaCupomFechado(conexao(), dados(), modulo().CodCaixa, numcup);
    if (!achado) {
        recusaCupomFechado(servicos_, s_, conexao(), emissao, achado);
        return false;
    }
    const CupomFechado &c = *achado;
    const std::string &chaveCupom = c.codigo, &coo = c.coo, &offline = c.offline, &protocolo = c.protocolo,
                      &chaveNFCe = c.chaveNFCe, &codCliente = c.codCliente;
    const QDate data = c.data;
    const double valorTotal = c.valorTotal;

    Imprime_display("Aguarde! Cancelando cupom " + coo + "!", Cor::Amarelo);
    pausa().Pausar(1000);

    const bool recibo = offline == "2";
    const bool sat = !recibo && emissao.ModoSAT;
    const bool nfceAutorizada = !recibo && !sat && !protocolo.empty();
    // A contingency note not sent yet was printed with its QR code: it still goes to the authority with
    // the notes pending, and its cancellation event follows once it is authorised.
    const bool contingencia = !recibo && !sat && !nfceAutorizada && offline == "1" && chaveNFCe.size() == 44;
    if (recusaCupomFechado(servicos_, s_, conexao(), emissao, achado))
        return false;
    std::string avisoVouchers;
    try {
        avisoVouchers = AvisoVouchersDoCancelamento(conexao(), chaveCupom);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao ler os vouchers de troca do cupom: ") + e.what());
    }

    // The cancelled-sale line; for a fiscal document only once the authority or the equipment confirmed.
    auto imprimeCancelada = [&] {
        const std::string r = impressora().ImprimeVendaCancelada(p.PortaImpressora);
        if (r == "OK")
            return true;
        Imprime_display(r, Cor::Vermelho);
        pausa().Pausar(1500);
        tela().FocarEntrada();
        return false;
    };
    auto voucher = [&](const std::string &chave, const std::string &prot) {
        janelas().ImprimirRelatorio(kModeloVoucher, VariaveisComprovanteCancelamento(
                                                        coo, chave, prot, valorTotal, relogio().Agora()));
    };

    if (sat) {
        if (!CancelarSAT) {
            Imprime_display(kMsgSatIndisponivel, Cor::Vermelho);
            pausa().Pausar(1500);
            MarcaPdvAberto();
            return false;
        }
        const RespostaCancelamentoSAT r = CancelarSAT(chaveNFCe);
        if (!r.cancelado) {
            dialogos().ExibeDialogo(r.mensagem, "SAT", app::tdtErro);
            MarcaPdvAberto();
            return false;
        }
        imprimeCancelada();
    } else if (nfceAutorizada) {
        if (!CancelaNFCeAutorizada(chaveNFCe, data, chaveCupom, codCliente)) {
            MarcaPdvAberto();
            return false;
        }
        imprimeCancelada();
    } else if (!imprimeCancelada()) {
        // A contingency note not sent, a note never authorised, a coupon without a document, a receipt.
        MarcaPdvAberto();
        return false;
    }

    // Recorded by the coupon's key, whatever its movement date, before any voucher says it is cancelled:
    // a stop after this leaves the cancellation recorded, and its voucher can be printed again.
    if (!nfceAutorizada) {
        try {
            GravaCupomCancelado(conexao(), chaveCupom, CancelamentoRegistrado::Caixa);
        } catch (const std::exception &e) {
            ctx_.logs.Log("Cancelamento do cupom " + coo + " não gravado: " + e.what());
            dialogos().ExibeDialogo("Cancelamento do cupom " + coo + " não gravado:\r" + e.what() +
                                        (sat ? "\rCancele o cupom outra vez (F4) para gravá-lo." : ""),
                                    "Zorvana", app::tdtErro);
            MarcaPdvAberto();
            return false;
        }
    }
    if (sat && CancelamentoSATGravado)
        CancelamentoSATGravado(chaveNFCe);
    if (v.ModuloAtivo) {
        Query q(conexao(), "select GRADE_CODBARRAS from cupom_item where cod_cupom = :scod");
        q.bind(":scod", chaveCupom).exec();
        while (q.next())
            if (q.texto("GRADE_CODBARRAS").starts_with(kPrefixoBebidaContada))
                SomaNumBatidoModulo(-1);
    }
    LiberaAbastecimentosDoCupomCancelado(ctx_, chaveCupom);
    if (contingencia) {
        ComprovanteCancelamentoContingencia(coo, chaveNFCe, valorTotal);
        dialogos().ExibeDialogo(kMsgCancelamentoPendente, "NFCe", app::tdtInfo);
    } else if (!sat && !nfceAutorizada) {
        if (recibo && v.WebAtivo) {
            try {
                GravaCupomAdc(chaveNFCe, true, codCliente);
            } catch (const std::exception &e) {
                ctx_.logs.Log(std::string("Erro ao copiar o cancelamento para a web: ") + e.what());
            }
        }
        voucher("Sem Chave", "Sem Protocolo");
    }
    // The exchange vouchers went with the cancellation: the operator gives back or takes in the paper.
    if (!avisoVouchers.empty())
        dialogos().ExibeDialogo(avisoVouchers, "Voucher de Troca", app::tdtInfo);
    cupom.ZerarFlags();
    Limpa_controles();
    MarcaPdvAberto();
    return true;
}

void ControleCancelamento::ComprovanteCancelamentoContingencia(const std::string &coo,
                                                               const std::string &chaveNFCe, double valor) {
    janelas().ImprimirRelatorio(
        kModeloVoucher,
        VariaveisComprovanteCancelamento(coo, chaveNFCe, kProtocoloPendente, valor, relogio().Agora()));
}

bool ControleCancelamento::CancelaNFCeAutorizada(const std::string &chaveNFCe, const QDate &data,
                                                 const std::string &chaveCupom, const std::string &codCliente,
                                                 const std::string &arquivoNota,
                                                 const std::function<void()> &gravar,
                                                 const std::function<void()> &antesDeEnviar) {
    auto &v = modulo();
    using Desfecho = ResultadoCancelamentoNFCe::Desfecho;
    const PedidoCancelamentoNFCe pedido{chaveCupom,  chaveNFCe, data,         {}, SupervisorCancelamento,
                                        arquivoNota, gravar,    antesDeEnviar};
    // An earlier ask left without an answer stays unknown whatever this one's refusal says.
    const bool jaPedido = CancelamentoPedido && *CancelamentoPedido == app::Aparado(chaveNFCe);
    ResultadoCancelamentoNFCe r;
    if (CancelamentoNaoGravado && CancelamentoNaoGravado->chave == app::Aparado(chaveNFCe)) {
        // The authority registered it at an earlier try whose record failed: that answer is recorded now.
        r = GravaNFCeCancelada(conexao(), pedido, *CancelamentoNaoGravado);
    } else {
        PedidoCancelamentoNFCe comJustificativa = pedido;
        std::string &justificativa = comJustificativa.justificativa;
        if (v.ModuloAtivo) {
            justificativa = kJustificativaModulo;
        } else {
            if (!dialogos().CaixaEntrada("WebServices Cancelamento", "Justificativa", justificativa))
                return false;
            justificativa = inicio(app::Aparado(justificativa), 255);
            if (QString::fromStdString(justificativa).size() < kMinimoJustificativa) {
                dialogos().ExibeDialogo("A justificativa deve ter no mínimo 15 caracteres!", "NFCe",
                                        app::tdtErro);
                return false;
            }
        }
        tela().Repintar();
        Imprime_display("Aguarde tentando cancelamento da NFCe", Cor::Amarelo);
        if (!cancelamentoNFCe)
            cancelamentoNFCe = std::make_unique<CancelamentoNFCeComponente>(dados(), modulo());
        bloqueio().Bloquear(true);
        r = CancelaNFCe(*cancelamentoNFCe, conexao(), comJustificativa);
        bloqueio().Bloquear(false);
    }

    const RespostaCancelamentoNFCe &resposta = r.resposta;
    const std::string cStatEvento = std::to_string(resposta.cStatEvento);
    const auto informacao = [&](int cStat, const std::string &mensagem) {
        dialogos().ExibeDialogo("Informação do Evento\rcStat: " + std::to_string(cStat) + "\r" +
                                    "Número da NFCe: " + resposta.nNF + "\r" + "Mensagem: " + mensagem,
                                "NFCe", app::tdtInfo);
    };
    // The authority's answer shows the note not cancelled (or the event never left), and no earlier ask
    // is pending: the open coupon may be finished with it again.
    const auto naoCancelada = [&] {
        if (jaPedido || !CancelamentoPedido || *CancelamentoPedido != app::Aparado(chaveNFCe))
            return;
        CancelamentoPedido.reset();
        try {
            temp.DesmarcaCancelamentoPedido();
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Pedido de cancelamento não desmarcado no cupom aberto: ") + e.what());
        }
    };
    switch (r.desfecho) {
    case Desfecho::NaoEnviado:
        if (!resposta.enviado)
            naoCancelada();
        dialogos().ExibeDialogo("Erro ao enviar Evento\r" + resposta.erro, "NFCe", app::tdtErro);
        Imprime_display("Erro no cancelamento da NFCe", Cor::Vermelho);
        return false;
    case Desfecho::Recusado:
        naoCancelada();
        informacao(CStatRecusa(resposta), resposta.xMotivo);
        return false;
    case Desfecho::SemConfirmacao:
        informacao(resposta.cStatEvento, resposta.xMotivo + kMsgDuplicidadeSemConsulta);
        Imprime_display("Erro no cancelamento da NFCe", Cor::Vermelho);
        return false;
    case Desfecho::NaoGravado:
        // Kept: the coupon is never finished with this note, and the next try records it.
        CancelamentoNaoGravado = resposta;
        CancelamentoNaoGravado->chave = app::Aparado(chaveNFCe);
        ctx_.logs.Log("Cancelamento da NFCe " + resposta.nNF +
                      " registrado na SEFAZ e não gravado: " + r.erroGravacao);
        dialogos().ExibeDialogo("Cancelamento da NFCe " + resposta.nNF +
                                    " registrado na SEFAZ, mas não gravado no caixa:\r" + r.erroGravacao +
                                    "\rCancele o cupom outra vez (F4) para gravá-lo.",
                                "NFCe", app::tdtErro);
        Imprime_display("Erro no cancelamento da NFCe", Cor::Vermelho);
        return false;
    case Desfecho::Cancelado:
        break;
    }
    CancelamentoNaoGravado.reset();
    CancelamentoPedido.reset();

    if (!resposta.consultaRespondida) {
        dialogos().ExibeDialogo("TIMEOUT ao enviar Evento\rcStat: " + cStatEvento + "\r" +
                                    "Número da NFCe: " + resposta.nNF + "\r" + resposta.xMotivo,
                                "NFCe - Código Erro: 000005\r", app::tdtErro);
        Imprime_display("TIMEOUT no cancelamento da NFCe", Cor::Vermelho);
    } else {
        informacao(resposta.cStatEvento, "Cancelamento de NF-e homologado");
    }
    if (!resposta.erro.empty())
        ctx_.logs.Log("Cancelamento da NFCe " + resposta.nNF + ": " + resposta.erro);
    if (v.WebAtivo && !resposta.arquivoCancelado.empty()) {
        try {
            GravaCupomAdc(resposta.arquivoCancelado, false, codCliente);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao copiar o cancelamento para a web: ") + e.what());
        }
    }
    janelas().ImprimirRelatorio(
        kModeloVoucher, VariaveisComprovanteCancelamento(resposta.nNF, resposta.chave, resposta.protocolo,
                                                         resposta.vNF, relogio().Agora()));
    return true;
}

} // namespace zv::sale
