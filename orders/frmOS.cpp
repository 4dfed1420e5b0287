/*
 * Lists the open service orders and lets the operator turn one into a coupon, cancel it or print
 * its DAV. The refresh fills the grid and numbers orders that have no current DAV; the actions
 * then read the chosen row back as text through celula(). Since another till may change an order
 * meanwhile, each action looks it up again before using it. Concluding leaves the items and the
 * DAV fields in importacao_ and accepts the window, while cancelling opens, fills and cancels a
 * coupon from inside it. The refresh timer is held during these actions, because their questions
 * and processEvents calls would let it fire.
 */
#include "orders/frmOS.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/UtilitariosTela.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmMsg_Operador.h"
#include "orders/MolduraDocumentos.h"
#include "orders/PreVendas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/Posicao.h"
#include "sale/ControleImportacao.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

namespace zv::orders {

namespace {

using Tipo = platform::ui::InfoDialogo::Tipo;

// Column positions, shared by the heading list in the constructor and the celulas array in the
// refresh. A column added or moved must change in all three places, and kColunas with them, as it
// sizes the array and ends the fill loop.
constexpr int kNumero = 0, kDav = 1, kData = 2, kCliente = 3, kValor = 4, kAtendente = 5, kCodCliente = 6,
              kCodVendedor = 7, kDesconto = 8, kAcrescimo = 9, kDavAnterior = 10, kDavImpresso = 11;
constexpr int kColunas = 12;

// Two decimals with a comma and no thousands separator: 1234.5 becomes "1234,50".
QString valor(double v) {
    return QString::number(v, 'f', 2).replace('.', ',');
}
// Blank or non-numeric text gives 0, and leading zeros are dropped: "000123" gives 123.
int inteiro(const std::string &t) {
    return QString::fromStdString(t).trimmed().toInt();
}

// The list stays as it is while an order is being handled (its questions run the event loop, and a
// refresh would move the rows under the one chosen); it refreshes again afterwards while shown.
class PausaAtualizacao {
public:
    PausaAtualizacao(QTimer &timer, const QWidget &janela) : timer_(timer), janela_(janela) { timer_.stop(); }
    ~PausaAtualizacao() {
        // After accept() the window is hidden and the timer stays off. A timer already running is
        // left alone, since start() would begin its countdown again.
        if (janela_.isVisible() && !timer_.isActive())
            timer_.start();
    }
    PausaAtualizacao(const PausaAtualizacao &) = delete;
    PausaAtualizacao &operator=(const PausaAtualizacao &) = delete;

private:
    QTimer &timer_;
    const QWidget &janela_;
};

// The flags leave out ItemIsEditable, so a cell can be selected but not typed over. The item
// belongs to the table once setItem takes it.
QTableWidgetItem *texto(const QString &t) {
    auto *item = new QTableWidgetItem(t);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TfrmOS::TfrmOS(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai),
      Relatorio(backoffice::RelatorioGerencialDoCaixa(importacao.contexto(), importacao.impressora())),
      importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmOS"));
    setWindowTitle(QStringLiteral("Ordens de Serviço"));
    const MolduraLista moldura = MontarMolduraLista(
        this,
        {"Número", "DAV", "Data", "Cliente", "Valor", "Atendente", "cod_cliente", "cod_vendedor", "desconto",
         "acrescimo", "dav_anterior", "dav_impresso"},
        {kCodCliente, kCodVendedor, kDesconto, kAcrescimo, kDavAnterior, kDavImpresso}, kCliente,
        {"F2 - Concluir", "F4 - Cancelar", "F5 - Imprimir", "F8 - Menu Fiscal", "ESC - Retornar"});
    painel_ = moldura.painel;
    grid_venda = moldura.grade;
    painel_->setMinimumSize(760, 440);
    resize(800, 480);

    Atalho(this, Qt::Key_F2, [this] { Finalizar1Click(); });
    Atalho(this, Qt::Key_F4, [this] { Cancelar1Click(); });
    Atalho(this, Qt::Key_F5, [this] { Imprimir1Click(); });
    Atalho(this, Qt::Key_F8, [this] { MenuFiscal1Click(); });
    // The slot stops and restarts the timer itself, so the five seconds count from the end of one
    // load, however long the reading and numbering took. The first start comes through showEvent.
    tm_Atualiza.setObjectName(QStringLiteral("tm_Atualiza"));
    tm_Atualiza.setInterval(5000);
    connect(&tm_Atualiza, &QTimer::timeout, this, &TfrmOS::tm_AtualizaTimer);
}

void TfrmOS::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    tm_AtualizaTimer();
}

// A cell without an item reads as empty text, the same as an order that has no DAV number yet.
std::string TfrmOS::celula(int linha, int coluna) const {
    const QTableWidgetItem *item = grid_venda->item(linha, coluna);
    return item ? item->text().toStdString() : std::string();
}

// Gives -1 when no row is selected; callers must test for it before using the row.
int TfrmOS::linhaSelecionada() const {
    const auto selecao = grid_venda->selectionModel()->selectedRows();
    return selecao.isEmpty() ? -1 : selecao.front().row();
}

// Reloads the list and finds the selected order again by its code, not by its row: order 120 stays
// selected even if newer orders push it down. Rows are cleared before the query, so a failed read
// leaves an empty or partial list until the next tick.
void TfrmOS::tm_AtualizaTimer() {
    tm_Atualiza.stop();
    // The selected order stays selected when it is still listed.
    const int antes = linhaSelecionada();
    const std::string selecionada = antes >= 0 ? celula(antes, kNumero) : std::string();
    grid_venda->setRowCount(0);
    try {
        auto &servidor = importacao_.BaseServidor();
        // Each order is a copy, so a number given in this pass can be stored in davAtual and shown
        // at once.
        for (OrdemServico o : OrdensServicoAbertas(servidor)) {
            // The inner try keeps a numbering failure to its own order; the others are still
            // listed.
            if (o.davAtual.empty()) {
                try {
                    o.davAtual = NumeraDAVOS(importacao_.contexto(), servidor, o);
                } catch (const std::exception &e) {
                    // Listed without a number: it cannot be handed over until a later refresh gives it one.
                    importacao_.contexto().logs.Log("Erro ao numerar o DAV da O.S. " + o.codigo + ": " +
                                                    e.what());
                }
            }
            const int l = grid_venda->rowCount();
            grid_venda->insertRow(l);
            // Follows the column constants. The two empty strings hold the places of desconto and
            // acrescimo; kDav shows the current number, while kDavAnterior keeps the order's dav
            // field.
            const QString celulas[kColunas] = {QString::fromStdString(o.codigo),
                                               QString::fromStdString(o.davAtual),
                                               o.data.toString(QStringLiteral("dd/MM/yyyy")),
                                               QString::fromStdString(o.cliente),
                                               valor(o.total),
                                               QString::fromStdString(o.atendente),
                                               QString::fromStdString(o.codCliente),
                                               QString::fromStdString(o.codAtendente),
                                               QString(),
                                               QString(),
                                               QString::fromStdString(o.dav),
                                               QString::number(o.davImpresso)};
            for (int c = 0; c < kColunas; ++c)
                grid_venda->setItem(l, c, texto(celulas[c]));
            grid_venda->item(l, kValor)->setData(Qt::UserRole, o.total);
            if (!selecionada.empty() && o.codigo == selecionada)
                grid_venda->selectRow(l);
        }
    } catch (const std::exception &e) {
        importacao_.contexto().logs.Log(std::string("Erro ao listar as ordens de serviço: ") + e.what());
    }
    // As in a grid that always has a current row: the first order when the chosen one left the list.
    if (grid_venda->rowCount() > 0 && grid_venda->selectionModel()->selectedRows().isEmpty())
        grid_venda->selectRow(0);
    grid_venda->setFocus();
    // Outside the try, so that a failed read does not end the refreshing.
    tm_Atualiza.start();
}

// Asks the database and not the grid, and tells the operator when the order is gone, so callers
// only have to return. A database error passes through to the caller's catch.
bool TfrmOS::aindaAberta(int linha) {
    // Another till may have sold or cancelled it since it was listed.
    OrdemServico o;
    if (OrdemServicoAberta(importacao_.BaseServidor(), celula(linha, kNumero), o))
        return true;
    importacao_.dialogos().CaixaMensagem("O.S. já finalizada!", "Atenção", Tipo::Aviso);
    return false;
}

// Copies the row into the module's DAV fields and marks the pending document as a service order.
// It trusts the row index, so the list must not be refreshed between choosing the row and this
// call. RefDAV is built from NumeroDAV and has to come after it.
void TfrmOS::entrega(int linha) {
    auto &v = importacao_.modulo();
    importacao_.DocumentoEntregue() = sale::TipoImportacao::OrdemServico;
    v.NumeroDAV = celula(linha, kDav);
    v.VendedorDAV = inteiro(celula(linha, kCodCliente));
    v.ClienteDAV = inteiro(celula(linha, kCodVendedor));
    v.CodDAV = inteiro(celula(linha, kNumero));
    v.RefDAV = "DAV-OS" + app::CompletaZeros(v.NumeroDAV, 10);
}

void TfrmOS::Finalizar1Click() {
    if (grid_venda->rowCount() == 0)
        return;
    // Declared before the first question, so linha keeps pointing at the same order until the
    // method returns.
    PausaAtualizacao pausa(tm_Atualiza, *this);
    auto &d = importacao_.dialogos();
    const int linha = linhaSelecionada();
    if (linha < 0) {
        d.CaixaMensagem("Favor selecionar uma ordem de serviço!", "Atenção", Tipo::Aviso);
        return;
    }
    // Happens when numbering failed in the refresh. The order is refused because NumeroDAV and
    // RefDAV would be built from a blank.
    if (QString::fromStdString(celula(linha, kDav)).trimmed().isEmpty()) {
        d.CaixaMensagem("O DAV desta OS não foi impresso!", "Atenção", Tipo::Aviso);
        return;
    }
    try {
        if (!aindaAberta(linha))
            return;
        auto &servidor = importacao_.BaseServidor();
        const std::string codigo = celula(linha, kNumero);
        const std::vector<ItemDocumento> pecas = PecasOS(servidor, codigo);
        const std::vector<ServicoOS> servicos = ServicosOS(servidor, codigo);
        // An order with neither parts nor services gets no coupon: it is cancelled if the operator
        // agrees, and the method returns either way.
        if (pecas.empty() && servicos.empty()) {
            if (d.CaixaMensagem("Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?",
                                "Atenção!", Tipo::Pergunta, true))
                Cancelar1Click();
            return;
        }
        // Nothing has been written to importacao_ up to here, so answering no leaves the sale as
        // it was.
        if (!d.CaixaMensagem("Confirma a impressão do cupom para esta O.s.?", "Atenção", Tipo::Pergunta,
                             true))
            return;
        // The order's customer is the coupon's, as a pre-sale's is: named on the note, the record and the
        // screen.
        if (const std::string cliente = celula(linha, kCodCliente); cliente != "000001")
            ConsumidorRetaguarda(servidor, cliente, importacao_.consumidor());
        entrega(linha);
        // Services enter as a single sum, while the parts are passed as a list.
        importacao_.ItensImportados = ItensCupomOS(SomaServicosOS(servidor, codigo), pecas);
        // Reads the same items again on whichever connection it is given. It captures only the
        // code, by value, because the window no longer exists once the sale goes on.
        importacao_.LeDocumento = [codigo](platform::db::Conexao &s) {
            return ItensCupomOS(SomaServicosOS(s, codigo), PecasOS(s, codigo));
        };
        accept();
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
}

void TfrmOS::Cancelar1Click() {
    const int linha = linhaSelecionada();
    if (linha < 0) {
        importacao_.dialogos().CaixaMensagem("Favor selecionar uma o.s.!", "Atenção", Tipo::Aviso);
        return;
    }
    cancelar(linha);
}

// Cancels an order by passing it through a coupon: open it, register the services and parts, then
// cancel it. Supervisor password, confirmation and a fresh look at the order come first, so a
// refusal at any of them opens no coupon.
void TfrmOS::cancelar(int linha) {
    PausaAtualizacao pausa(tm_Atualiza, *this);
    auto &s = importacao_;
    auto &v = s.modulo();
    // Kept in a variable so that the display is restored before the answer is tested, also when
    // the password was refused.
    const bool autorizado = s.janelas().SenhaSupervisor();
    s.Imprime_display_anterior();
    if (!autorizado ||
        !s.dialogos().CaixaMensagem("Confirma o cancelamento desta o.s.?", "Atenção", Tipo::Pergunta, true))
        return;
    app::TfrmMsg_Operador mensagem(this);
    // Whatever happens, nothing of this order reaches the next sale and the wait window goes.
    const auto encerrar = [&] {
        // While a coupon is still open, the imported items and DAV fields belong to it and are
        // kept; they are cleared only when none is left.
        if (!s.CupomAberto()) {
            s.LimpaImportacao();
            v.NumeroDAV.clear();
            v.CodDAV = v.VendedorDAV = v.ClienteDAV = 0;
        }
        mensagem.hide();
        v.IdentificaVendedor = s.ParametroCaixa("IDENTIFICA_VENDEDOR");
        s.bloqueio().Bloquear(false);
    };
    try {
        // Returns without encerrar because the wait window has not been shown and no module field
        // has been changed yet.
        if (!aindaAberta(linha))
            return;
        const std::string codigo = celula(linha, kNumero);
        auto &servidor = s.BaseServidor();
        // Both reads come before the coupon is opened, so a failing query cannot leave one open.
        const double soma = SomaServicosOS(servidor, codigo);
        const std::vector<ItemDocumento> pecas = PecasOS(servidor, codigo);
        entrega(linha);
        const std::string aguarde = "Aguarde cancelando o.s. nº " + codigo + "...";
        mensagem.lb_msg->setText(QString::fromStdString(aguarde));
        mensagem.show();
        // Lets the wait text be painted, as the work below does not return to the event loop by
        // itself.
        QApplication::processEvents();
        // Holds only while this coupon is handled; encerrar puts back the till's
        // IDENTIFICA_VENDEDOR parameter.
        v.IdentificaVendedor = 1;
        if (!s.Abre_Venda()) {
            // Cleans up first, so that the wait window is gone before the error message appears.
            encerrar();
            s.dialogos().CaixaMensagem("Erro ao abrir o cupom fiscal", "Erro", Tipo::Erro);
            return;
        }
        // Marked from its opening: a stop before the printer lets the coupon go resumes it unsellable.
        s.MarcaDocumentoSemReserva(true);
        for (const sale::ItemImportado &it : ItensCupomOS(soma, pecas)) {
            s.RegistraItemImportado(it, true);
            mensagem.lb_msg->setText(QString::fromStdString(aguarde));
            QApplication::processEvents();
        }
        s.Cancela_cupom_aberto(v.CodSupervisor);
        // A coupon the printer did not let go stays with its order, to be cancelled again at the screen, and
        // is never sold: the order was not claimed for it.
        if (!s.CupomAberto())
            importacao_.DocumentoEntregue().reset();
        // The mark stays only if the coupon is still open. Set before encerrar, which decides by
        // the same state what to clear.
        s.MarcaDocumentoSemReserva(s.CupomAberto());
        encerrar();
        tm_AtualizaTimer();
    } catch (const std::exception &e) {
        // The exception may come from before or after the opening, so CupomAberto decides whether
        // the mark stays.
        s.MarcaDocumentoSemReserva(s.CupomAberto());
        encerrar();
        s.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
}

void TfrmOS::Imprimir1Click() {
    auto &d = importacao_.dialogos();
    const int linha = linhaSelecionada();
    if (linha < 0) {
        d.CaixaMensagem("Favor selecionar uma O.S.!", "Atenção", Tipo::Aviso);
        return;
    }
    // Stopped by hand and not through PausaAtualizacao: every path from here ends in
    // tm_AtualizaTimer, which reloads the list and starts the timer again.
    tm_Atualiza.stop();
    try {
        auto &servidor = importacao_.BaseServidor();
        DadosDAVOS dados;
        // Fills dados.ordem from the database, so the sheet shows the order as it is now and not
        // as it was listed.
        if (!OrdemServicoAberta(servidor, celula(linha, kNumero), dados.ordem)) {
            d.CaixaMensagem("O.S. já finalizada!", "Atenção", Tipo::Aviso);
            tm_AtualizaTimer();
            return;
        }
        dados.servicos = ServicosOS(servidor, dados.ordem.codigo);
        dados.pecas = PecasOS(servidor, dados.ordem.codigo);
        // The callback supplies a new number when one is asked for. It commits on the till's own
        // connection before the printing starts, so a failed print does not give the number back.
        NumeroDAVImpressao(dados, [this, &servidor] {
            auto &local = importacao_.conexao();
            platform::db::Transaction t(local);
            std::string numero = ProximoNumeroDAV(local, servidor);
            t.commit();
            return numero;
        });
        ImpressaoDAVOS impressao;
        const bool impresso = ImprimeDAVOS(
            *Relatorio, dados,
            [&](const std::string &texto) { return d.CaixaMensagem(texto, "Erro", Tipo::Erro, true); },
            impressao);
        // The impression is recorded, and its number announced, only after ImprimeDAVOS reports
        // success.
        if (impresso) {
            GravaImpressaoDAVOS(importacao_.contexto(), servidor, dados, impressao);
            d.CaixaMensagem("Número do DAV: " + dados.numero, "Zorvanatec", Tipo::Info);
        }
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
    tm_AtualizaTimer();
}

void TfrmOS::MenuFiscal1Click() {
    importacao_.janelas().MenuFiscal();
}

void RegistrarJanelaOS() {
    sale::JanelaOSRegistrada() = [](sale::ControleImportacao &importacao) {
        {
            // The inner block destroys the window and its timer before the serial check. What was
            // chosen survives in importacao.
            TfrmOS janela(importacao, QApplication::activeWindow());
            // Centred over the sale screen: its heading (till, operator, state) stays in sight.
            platform::ui::CentrarSobre(&janela, janela.parentWidget());
            janela.exec();
        }
        auto &ctx = importacao.contexto();
        // The fiscal printer's serial must be this till's before the order's coupon opens (a till
        // without a fiscal printer has none to compare).
        if (importacao.DocumentoEntregue() == sale::TipoImportacao::OrdemServico &&
            ctx.principal.TipoImpressora == app::TImpressora::Fiscal) {
            importacao.Imprime_display("Iniciando impressão da O.S.!", sale::Cor::Branco);
            // On a mismatch the import is dropped and the till unlocked, so the order does not go
            // on to a coupon.
            if (!app::ConfereSerieECF(ctx)) {
                importacao.LimpaImportacao();
                importacao.bloqueio().Bloquear(false);
            }
        }
    };
}

} // namespace zv::orders
