/*
 * Lists the open pre-sales and hands one to the sale screen, cancels one, or merges several into a
 * new one. A cancellation opens a coupon, registers the pre-sale's items on it and cancels that
 * coupon. A merge takes its customer and items from a second window, then reserves the sources,
 * writes the merged pre-sale and cancels the sources' coupons inside one server transaction, and
 * the new pre-sale goes through the normal hand-over. PreVendaConciliada is the shared switch:
 * while it is set, the hand-over asks nothing and cancelar skips the steps that belong to a single
 * cancellation. The list refreshes on a timer that is stopped during a merge.
 */
#include "orders/frmPre_Venda.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmMsg_Operador.h"
#include "orders/MolduraDocumentos.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/Posicao.h"
#include "sale/ControleImportacao.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zv::orders {

namespace {

using Tipo = platform::ui::InfoDialogo::Tipo;

// grid_venda
constexpr int kCodigo = 0, kData = 1, kCliente = 2, kValor = 3, kVendedor = 4, kCodCliente = 5,
              kCodVendedor = 6, kDesconto = 7, kAcrescimo = 8, kS = 9;
// grid_produto
constexpr int kPS = 0, kPCodigo = 1, kPProduto = 2, kPQtde = 3, kPUnitario = 4, kPDesconto = 5, kPTotal = 6,
              kPVendedor = 7, kPUnidade = 8;

// Decimal comma and no thousands mark. Money uses the two decimals of the default, quantities pass
// 3: 1.5 becomes "1,500".
QString valor(double v, int casas = 2) {
    return QString::number(v, 'f', casas).replace('.', ',');
}
// Rounds to whole cents. Truncating would lose one where the double falls just short: 0.29 * 100
// is 28.999..., which must give 29.
long long centavos(double v) {
    return std::llround(v * 100);
}
// "000045" gives 45; an empty text or one that is not a number gives 0.
int inteiro(const std::string &t) {
    return QString::fromStdString(t).trimmed().toInt();
}

// A cell with a check box that can be ticked but not typed into. The table owns the item once
// setItem receives it.
QTableWidgetItem *caixa(bool marcada) {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    return item;
}
// Table items are editable by default, so the flags are set without that bit unless asked for. The
// quantity of the merge window is the one column that asks.
QTableWidgetItem *texto(const QString &t, bool editavel = false) {
    auto *item = new QTableWidgetItem(t);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editavel)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

} // namespace

// --- The list -------------------------------------------------------------------------------------------

TfrmPre_Venda::TfrmPre_Venda(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai), importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmPre_Venda"));
    setWindowTitle(QStringLiteral("Atendimento de Pré-Venda"));
    // The window is a local variable in RegistrarJanelaPreVenda; deleting itself on close would
    // free an object on the stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The titles follow the order of the grid_venda constants, by which the cells are written and
    // read.
    const MolduraLista moldura = MontarMolduraLista(
        this,
        {"Código", "Data", "Cliente", "Valor", "Vendedor", "cod_cliente", "cod_vendedor", "desconto",
         "acrescimo", "S"},
        {kCodCliente, kCodVendedor, kDesconto, kAcrescimo}, kCliente,
        {"F2 - Concluir", "F4 - Cancelar", "F5 - Conciliar", "F8 - Menu Fiscal", "ESC - Retornar"});
    painel_ = moldura.painel;
    grid_venda = moldura.grade;
    // Centred at its own size: at the list's small natural size its value column ran under the scroll bar.
    painel_->setMinimumSize(760, 440);
    resize(800, 480);

    Atalho(this, Qt::Key_F2, [this] { Finalizar1Click(); });
    Atalho(this, Qt::Key_F4, [this] { Cancelar1Click(); });
    Atalho(this, Qt::Key_F5, [this] { Conciliar1Click(); });
    Atalho(this, Qt::Key_F8, [this] { MenuFiscal1Click(); });
    // The timer is only set up here. tm_AtualizaTimer starts it at the end of the first listing.
    tm_Atualiza.setObjectName(QStringLiteral("tm_Atualiza"));
    tm_Atualiza.setInterval(10000);
    connect(&tm_Atualiza, &QTimer::timeout, this, &TfrmPre_Venda::tm_AtualizaTimer);
}

// Every opening begins outside a merge and lists at once instead of waiting ten seconds for the
// first tick.
void TfrmPre_Venda::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    PreVendaConciliada = false;
    tm_AtualizaTimer();
}

std::string TfrmPre_Venda::celula(int linha, int coluna) const {
    const QTableWidgetItem *item = grid_venda->item(linha, coluna);
    return item ? item->text().toStdString() : std::string();
}

// Adds the pre-sales not yet in the grid and leaves the rows already there alone, so ticks in the
// S column survive a refresh. A pre-sale finished at another till therefore keeps its row until
// the grid is emptied, which is why aindaAberta asks the server before a row is used.
void TfrmPre_Venda::tm_AtualizaTimer() {
    // With no current row Qt gives -1, taken here as the first row.
    const int selecionada = std::max(grid_venda->currentRow(), 0);
    // Stopped while the list is read and started again at the end, so the ten seconds count from
    // the end of one listing to the next.
    tm_Atualiza.stop();
    try {
        for (const PreVendaAberta &p : PreVendasAbertas(importacao_.BaseServidor())) {
            const QString codigo = QString::fromStdString(p.codigo);
            bool listada = false;
            for (int l = 0; l < grid_venda->rowCount() && !listada; ++l)
                listada = grid_venda->item(l, kCodigo)->text() == codigo;
            if (listada)
                continue;
            const int l = grid_venda->rowCount();
            grid_venda->insertRow(l);
            grid_venda->setItem(l, kCodigo, texto(codigo));
            grid_venda->setItem(l, kData, texto(p.data.toString(QStringLiteral("dd/MM/yyyy"))));
            // The date is kept as a QDate beside its text because cancelar and Conciliar1Click
            // pass it to ItensDocumento.
            grid_venda->item(l, kData)->setData(Qt::UserRole, p.data);
            grid_venda->setItem(l, kCliente, texto(QString::fromStdString(p.cliente)));
            grid_venda->setItem(l, kValor, texto(valor(p.total)));
            grid_venda->setItem(l, kVendedor, texto(QString::fromStdString(p.vendedor)));
            grid_venda->setItem(l, kCodCliente, texto(QString::fromStdString(p.codCliente)));
            grid_venda->setItem(l, kCodVendedor, texto(QString::fromStdString(p.codVendedor)));
            grid_venda->setItem(l, kDesconto, texto(valor(p.desconto)));
            grid_venda->setItem(l, kAcrescimo, texto(valor(p.acrescimo)));
            grid_venda->setItem(l, kS, caixa(false));
        }
    } catch (const std::exception &e) {
        // A message box here could come back at every tick, so the failure goes to the log. The
        // rows stay and the next tick tries again.
        importacao_.contexto().logs.Log(std::string("Erro ao listar as pré-vendas: ") + e.what());
    }
    // False when the list is empty: there is no row to select.
    if (selecionada < grid_venda->rowCount())
        grid_venda->selectRow(selecionada);
    grid_venda->setFocus();
    tm_Atualiza.start();
}

void TfrmPre_Venda::Marcar(int linha, bool marcado) {
    if (linha >= 0 && linha < grid_venda->rowCount())
        grid_venda->item(linha, kS)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// Returns -1 when nothing is selected, which callers must test before using the row.
int TfrmPre_Venda::linhaSelecionada(bool avisar) {
    const auto selecao = grid_venda->selectionModel()->selectedRows();
    if (!selecao.isEmpty())
        return selecao.front().row();
    if (avisar)
        importacao_.dialogos().CaixaMensagem("Favor selecionar uma pré-venda!", "Atenção", Tipo::Aviso);
    return -1;
}

// Situation 1 is the one that counts as open. Any other answer shows the message and returns
// false.
bool TfrmPre_Venda::aindaAberta(int linha) {
    // Another till may have sold or cancelled it since it was listed.
    if (SituacaoDocumento(importacao_.BaseServidor(), celula(linha, kCodigo)) == 1)
        return true;
    importacao_.dialogos().CaixaMensagem("Pré-venda já finalizada!", "Atenção", Tipo::Aviso);
    return false;
}

// Marks a pre-sale as the document handed over and fills the module's variables from its row. The
// field names do not tell what they hold: VendedorPreVenda takes the pre-sale's code, CodPreVenda
// the seller's code and CodPreVendaTexto the seller's name. For code "000045", VendedorPreVenda is
// 45 and RefPreVenda is built from "45". Both the hand-over and cancelar depend on this.
void TfrmPre_Venda::entrega(int linha) {
    auto &v = importacao_.modulo();
    importacao_.DocumentoEntregue() = sale::TipoImportacao::PreVenda;
    v.ClientePreVenda = inteiro(celula(linha, kCodCliente));
    v.CodPreVenda = inteiro(celula(linha, kCodVendedor));
    v.CodPreVendaTexto = celula(linha, kVendedor);
    v.VendedorPreVenda = inteiro(celula(linha, kCodigo));
    v.RefPreVenda = "PV" + app::CompletaZeros(std::to_string(v.VendedorPreVenda), 10);
}

// Hands the selected pre-sale to the sale screen: checks that it is still open, reads its items,
// asks for confirmation and closes with accept(). Conciliar1Click calls it too, with the merged
// pre-sale selected.
void TfrmPre_Venda::Finalizar1Click() {
    if (grid_venda->rowCount() == 0)
        return;
    const int linha = linhaSelecionada(true);
    if (linha < 0)
        return;
    try {
        if (!aindaAberta(linha))
            return;
        auto &servidor = importacao_.BaseServidor();
        const std::vector<ItemDocumento> itens =
            ItensDocumento(servidor, ChaveItens::PreVenda, celula(linha, kCodigo));
        auto &d = importacao_.dialogos();
        // A pre-sale without items cannot become a coupon, so its cancellation is offered instead;
        // cancelar then asks for the supervisor.
        if (itens.empty()) {
            if (d.CaixaMensagem("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?",
                                "Atenção!", Tipo::Pergunta, true))
                cancelar(linha, true);
            return;
        }
        // After a merge the question is skipped, as the cashier has already pressed Ok in the
        // merge window.
        if (!PreVendaConciliada && !d.CaixaMensagem("Confirma a impressão do cupom desta pré-venda?",
                                                    "Atenção", Tipo::Pergunta, true))
            return;
        // The customer comes from the first item, not from the grid; the test above guarantees
        // there is one.
        if (itens.front().codCliente != "000001")
            ConsumidorRetaguarda(servidor, itens.front().codCliente, importacao_.consumidor());
        // Comes after the server reads, so an exception in them leaves no pre-sale marked as
        // handed over.
        entrega(linha);
        importacao_.ItensImportados.assign(itens.begin(), itens.end());
        // Reads the items again by code when called. The code is copied into the function because
        // the window no longer exists after RegistrarJanelaPreVenda's function returns.
        importacao_.LeDocumento = [codigo = celula(linha, kCodigo)](platform::db::Conexao &s) {
            const std::vector<ItemDocumento> agora = ItensDocumento(s, ChaveItens::PreVenda, codigo);
            return std::vector<sale::ItemImportado>(agora.begin(), agora.end());
        };
        accept();
    } catch (const std::exception &e) {
        importacao_.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
}

void TfrmPre_Venda::Cancelar1Click() {
    if (grid_venda->rowCount() == 0)
        return;
    const int linha = linhaSelecionada(true);
    if (linha >= 0)
        cancelar(linha, !PreVendaConciliada);
}

// Cancels a pre-sale by way of a coupon: open it, register the items, cancel it. With perguntar
// the supervisor's password and a confirmation come first, and refusing either returns false
// before anything is changed. Returns true when no coupon is left open at the end; conciliar stops
// the merge on false.
bool TfrmPre_Venda::cancelar(int linha, bool perguntar) {
    auto &s = importacao_;
    auto &v = s.modulo();
    if (perguntar) {
        const bool autorizado = s.janelas().SenhaSupervisor();
        s.Imprime_display_anterior();
        if (!autorizado || !s.dialogos().CaixaMensagem("Confirma o cancelamento desta pré-venda?", "Atenção",
                                                       Tipo::Pergunta, true))
            return false;
    }
    app::TfrmMsg_Operador mensagem(this);
    // Undoes what the steps below change for the time of the coupon: the waiting message and
    // IdentificaVendedor, which is read from its parameter again. Each exit after that change must
    // call it, and the error exits do so before their message box, so the waiting message is not
    // left on screen beside it.
    const auto encerrar = [&] {
        mensagem.hide();
        v.IdentificaVendedor = s.ParametroCaixa("IDENTIFICA_VENDEDOR");
        s.bloqueio().Bloquear(false);
    };
    try {
        // A coupon left open (its cancellation refused) is never opened over.
        if (s.CupomAberto()) {
            s.dialogos().CaixaMensagem(
                "Existe um cupom aberto: cancele-o (F4) antes de cancelar a pré-venda.", "Atenção",
                Tipo::Aviso);
            return false;
        }
        // In a merge the sources have already been reserved by conciliar's transaction, so their
        // situation is not asked again.
        if (!PreVendaConciliada && !aindaAberta(linha))
            return false;
        const std::string codigo = celula(linha, kCodigo);
        const std::vector<ItemDocumento> itens =
            ItensDocumento(s.BaseServidor(), ChaveItens::PreVenda, codigo,
                           grid_venda->item(linha, kData)->data(Qt::UserRole).toDate());
        // The row is marked as handed over before the coupon opens, so a failed opening has to
        // clear it with LimpaImportacao.
        entrega(linha);
        mensagem.lb_msg->setText(QString::fromStdString("Aguarde cancelando pré-venda nº " + codigo + "..."));
        mensagem.show();
        // Lets the waiting message paint now; the calls that follow keep the event loop busy. The
        // item loop does the same after each item.
        QApplication::processEvents();
        // Holds for this coupon alone; encerrar puts the configured value back.
        v.IdentificaVendedor = 1;
        if (!s.Abre_Venda()) {
            // Nothing was opened: no flag of this pre-sale may reach the next sale.
            s.LimpaImportacao();
            encerrar();
            s.dialogos().CaixaMensagem("Erro ao abrir o cupom fiscal", "Erro", Tipo::Erro);
            return false;
        }
        // Opened only to be cancelled, with the pre-sale's items: a stop before its cancellation leaves a
        // coupon the restart must not sell either.
        s.MarcaDocumentoSemReserva(true);
        v.VendedorPreVenda = inteiro(codigo);
        for (const ItemDocumento &it : itens) {
            s.RegistraItemImportado(it, true);
            QApplication::processEvents();
        }
        // A merge's source is cancelled in the back office by the merge's own transaction: its coupon's end
        // leaves the back office alone.
        if (PreVendaConciliada)
            s.DocumentoEntregue().reset();
        // The supervisor's code goes along when the password was asked for here; otherwise no
        // supervisor is given.
        s.Cancela_cupom_aberto(perguntar ? std::optional<int>(v.CodSupervisor) : std::nullopt);
        // Dropped whatever the outcome, so the cancelled pre-sale is not taken for the document of
        // the next sale.
        s.DocumentoEntregue().reset();
        // Success is judged by the coupon no longer being open.
        const bool cancelado = !s.CupomAberto();
        // The pre-sale was never claimed for this coupon (a merge's claim goes with its transaction): what
        // the printer did not let go is only cancelled.
        s.MarcaDocumentoSemReserva(!cancelado);
        // Emptied so that the next refresh lists what is still open. In a merge the rows must
        // stay, because conciliar goes on using the row numbers of the other marked pre-sales.
        if (!PreVendaConciliada)
            grid_venda->setRowCount(0);
        encerrar();
        return cancelado;
    } catch (const std::exception &e) {
        // With no coupon open the hand-over is simply cleared. With one still open it keeps its
        // mark as a document without a reservation, like the coupon opened above.
        if (!s.CupomAberto())
            s.LimpaImportacao();
        else
            s.MarcaDocumentoSemReserva(true);
        encerrar();
        s.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
        return false;
    }
}

// Turns the marked rows and the merge window's result into one pre-sale: reserve the sources,
// write the new one, cancel the sources, commit. A false return comes before the commit in each
// case and after a message to the cashier.
bool TfrmPre_Venda::conciliar(const std::vector<int> &marcadas, const TfrmPrevenda_conciliar &janela) {
    auto &d = importacao_.dialogos();
    // The codes are collected first, for the reservation and for naming the source that failed.
    std::vector<std::string> codigos;
    for (int l : marcadas)
        codigos.push_back(celula(l, kCodigo));
    try {
        const CodigosConciliacao novos =
            CodigosPreVendaConciliada(importacao_.contexto(), janela.ItensConciliados.size());
        auto &servidor = importacao_.BaseServidor();
        // Stays open through the coupons of all the sources, and is left without a commit by each
        // early return.
        platform::db::Transaction t(servidor);
        // An empty answer means all the sources were reserved; otherwise it is the code of one
        // already taken, and nothing has been printed yet.
        if (const std::string tomada = ReservaPreVendasConciliadas(servidor, codigos); !tomada.empty()) {
            d.CaixaMensagem("Pré-venda nº " + tomada + " já finalizada! A conciliação não foi feita.",
                            "Atenção", Tipo::Aviso);
            return false;
        }
        // The window's total is in cents: 12345 is written as 123.45.
        const std::string codigo = GravaPreVendaConciliada(
            servidor, novos, janela.ClienteConciliado, janela.ItensConciliados,
            janela.TotalConciliado / 100.0, importacao_.principal().DataMovimento.date());
        // Each source printed and cancelled; the first that is not stops the merge, and the transaction not
        // committed leaves every source open and the merged pre-sale unwritten.
        PreVendaConciliada = true;
        // The flag has to be set before this loop: cancelar reads it to skip the situation check,
        // to drop the hand-over before the coupon's cancellation and to keep the grid's rows.
        for (size_t i = 0; i < marcadas.size(); ++i)
            if (!cancelar(marcadas[i], false)) {
                // Back to normal, so that a later F2 or F4 asks its questions again.
                PreVendaConciliada = false;
                d.CaixaMensagem(
                    "O cancelamento da pré-venda nº " + codigos[i] +
                        " não foi concluído: a conciliação não foi feita e as pré-vendas continuam "
                        "abertas." +
                        (importacao_.CupomAberto() ? "\rCancele o cupom aberto (F4)." : ""),
                    "Atenção", Tipo::Aviso);
                return false;
            }
        // Reached once each source's coupon has been cancelled. PreVendaConciliada stays set on
        // this path, and the hand-over that follows uses it.
        t.commit();
        CodigoPreVendaConciliada = codigo;
        return true;
    } catch (const std::exception &e) {
        PreVendaConciliada = false;
        d.CaixaMensagem(std::string("Erro ao gravar a pré-venda: ") + e.what(), "Erro", Tipo::Erro);
        return false;
    }
}

// Gathers the ticked rows, lets the cashier choose customer and items in the merge window, has
// conciliar do the merge, then hands the new pre-sale over as F2 would.
void TfrmPre_Venda::Conciliar1Click() {
    // The ticked rows are held by number from here on, and a refresh in the middle of the merge
    // would also take the focus to the grid and move the selection.
    tm_Atualiza.stop();
    PreVendaConciliada = false;
    std::vector<int> marcadas;
    for (int l = 0; l < grid_venda->rowCount(); ++l)
        if (grid_venda->item(l, kS)->checkState() == Qt::Checked)
            marcadas.push_back(l);
    std::vector<std::string> codigos;
    for (int l : marcadas)
        codigos.push_back(celula(l, kCodigo));

    // A merge needs at least two sources.
    if (marcadas.size() < 2) {
        importacao_.dialogos().CaixaMensagem("Favor selecionar mais de uma pré-venda!", "Erro", Tipo::Erro);
    } else {
        bool escolhida = false;
        try {
            TfrmPrevenda_conciliar janela(importacao_, this);
            // The customers of the sources are listed once per code, while items are added line by
            // line, even when two sources hold the same product.
            for (int l : marcadas) {
                janela.AdicionaCliente(celula(l, kCodCliente), celula(l, kCliente));
                for (const ItemDocumento &it :
                     ItensDocumento(importacao_.BaseServidor(), ChaveItens::PreVenda, celula(l, kCodigo),
                                    grid_venda->item(l, kData)->data(Qt::UserRole).toDate()))
                    janela.AdicionaProduto(it);
            }
            // conciliar runs after Ok alone, and needs the window still alive because it reads the
            // chosen customer, items and total from it.
            escolhida = janela.exec() == QDialog::Accepted && conciliar(marcadas, janela);
        } catch (const std::exception &e) {
            importacao_.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
        }
        if (escolhida) {
            // The sources left the list with their cancelled coupons; the new one is handed over.
            grid_venda->setRowCount(0);
            tm_AtualizaTimer();
            // The refresh just above started the timer again; it must not tick while the hand-over
            // may be showing a message.
            tm_Atualiza.stop();
            // Finds the merged pre-sale by its new code. If the server did not list it, nothing is
            // handed over and the window stays open.
            for (int l = 0; l < grid_venda->rowCount(); ++l)
                if (celula(l, kCodigo) == CodigoPreVendaConciliada) {
                    grid_venda->selectRow(l);
                    Finalizar1Click();
                    break;
                }
        } else if (importacao_.CupomAberto()) {
            // A source's coupon the printer did not let go: the cashier cancels it at the sale screen.
            reject();
        }
    }
    // The ticks are cleared on every outcome, so the next merge starts from none.
    for (int l = 0; l < grid_venda->rowCount(); ++l)
        Marcar(l, false);
    // An accepted window is closing with its pre-sale handed over and needs no more refreshes.
    if (result() != QDialog::Accepted)
        tm_Atualiza.start();
}

void TfrmPre_Venda::MenuFiscal1Click() {
    importacao_.janelas().MenuFiscal();
}

// --- The merge window -----------------------------------------------------------------------------------

TfrmPrevenda_conciliar::TfrmPrevenda_conciliar(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai), importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmPrevenda_conciliar"));
    setWindowTitle(QStringLiteral("Pre-Venda - Conciliação"));
    auto *raiz = new QVBoxLayout(this);
    grid_cliente = new QTableWidget(0, 3, this);
    grid_cliente->setObjectName(QStringLiteral("grid_cliente"));
    grid_cliente->setHorizontalHeaderLabels({"S", "Código", "Nome do Cliente"});
    grid_cliente->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    raiz->addWidget(grid_cliente);
    grid_produto = new QTableWidget(0, 9, this);
    grid_produto->setObjectName(QStringLiteral("grid_produto"));
    grid_produto->setHorizontalHeaderLabels(
        {"S", "Código", "Produto", "Qtde.", "Unitário", "Desconto", "Total", "cod_vendedor", "Unidade"});
    // The seller and the unit are hidden but still read by bt_okClick for the merged items.
    grid_produto->setColumnHidden(kPVendedor, true);
    grid_produto->setColumnHidden(kPUnidade, true);
    grid_produto->horizontalHeader()->setSectionResizeMode(kPProduto, QHeaderView::Stretch);
    raiz->addWidget(grid_produto);
    auto *totais = new QHBoxLayout;
    totais->addWidget(new QLabel(QStringLiteral("Qtde:"), this));
    ed_qtde = new QLineEdit(QStringLiteral("0"), this);
    ed_qtde->setObjectName(QStringLiteral("ed_qtde"));
    // Count and total are derived from the ticked lines by grid_produtoAfterEdit, so neither is
    // typed.
    ed_qtde->setReadOnly(true);
    totais->addWidget(ed_qtde);
    totais->addWidget(new QLabel(QStringLiteral("Total:"), this));
    ed_total = new QLineEdit(QStringLiteral("0,00"), this);
    ed_total->setObjectName(QStringLiteral("ed_total"));
    ed_total->setReadOnly(true);
    totais->addWidget(ed_total);
    bt_ok = new QPushButton(QStringLiteral("&Ok"), this);
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    totais->addWidget(bt_ok);
    totais->addWidget(bt_cancelar);
    raiz->addLayout(totais);
    resize(760, 520);
    connect(bt_ok, &QPushButton::clicked, this, &TfrmPrevenda_conciliar::bt_okClick);
    connect(bt_cancelar, &QPushButton::clicked, this, &TfrmPrevenda_conciliar::bt_cancelarClick);
    // itemChanged also fires when the code itself changes a cell. preenchendo_ marks those
    // moments, so filling the grid or unticking the other customers does not come back here.
    connect(grid_cliente, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!preenchendo_ && item->column() == 0)
            grid_clienteAfterEdit(item->row());
    });
    // Quantity and tick box are the cells the cashier can change: a quantity recalculates its
    // line, a tick just the totals.
    connect(grid_produto, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (preenchendo_)
            return;
        // The point is dropped as a thousands mark and the comma becomes the decimal point:
        // "1.234,5" is read as 1234.5, and a typed "1.5" as 15. A text that is not a number gives
        // 0.
        if (item->column() == kPQtde)
            DefineQuantidade(item->row(), item->text().replace('.', "").replace(',', '.').toDouble());
        else
            grid_produtoAfterEdit();
    });
}

// A customer already listed by code is not repeated. The first one added starts ticked, so there
// is a choice from the beginning.
void TfrmPrevenda_conciliar::AdicionaCliente(const std::string &codigo, const std::string &nome) {
    const QString c = QString::fromStdString(codigo);
    for (int l = 0; l < grid_cliente->rowCount(); ++l)
        if (grid_cliente->item(l, 1)->text() == c)
            return;
    preenchendo_ = true;
    const int l = grid_cliente->rowCount();
    grid_cliente->insertRow(l);
    grid_cliente->setItem(l, 0, caixa(l == 0));
    grid_cliente->setItem(l, 1, texto(c));
    grid_cliente->setItem(l, 2, texto(QString::fromStdString(nome)));
    preenchendo_ = false;
}

// Adds the item as a ticked line of its own. The cells show rounded texts, while the values used
// in calculations are kept under Qt::UserRole.
void TfrmPrevenda_conciliar::AdicionaProduto(const ItemDocumento &it) {
    preenchendo_ = true;
    const int l = grid_produto->rowCount();
    grid_produto->insertRow(l);
    grid_produto->setItem(l, kPS, caixa(true));
    grid_produto->setItem(l, kPCodigo, texto(QString::fromStdString(it.codProduto)));
    grid_produto->setItem(l, kPProduto, texto(QString::fromStdString(it.produto)));
    grid_produto->setItem(l, kPQtde, texto(valor(it.qtde, 3), true));
    grid_produto->setItem(l, kPUnitario, texto(valor(it.unitario.ToDouble())));
    grid_produto->setItem(l, kPDesconto, texto(valor(it.desconto.ToDouble())));
    grid_produto->setItem(l, kPTotal, texto(valor(it.total.ToDouble())));
    grid_produto->setItem(l, kPVendedor, texto(QString::fromStdString(it.codVendedor)));
    grid_produto->setItem(l, kPUnidade, texto(QString::fromStdString(it.unidade)));
    // A unit price of 1.999 shows as "2,00" but still multiplies as 1.999. The line total is
    // stored in whole cents.
    grid_produto->item(l, kPQtde)->setData(Qt::UserRole, it.qtde);
    grid_produto->item(l, kPUnitario)->setData(Qt::UserRole, it.unitario.ToDouble());
    grid_produto->item(l, kPDesconto)->setData(Qt::UserRole, it.desconto.ToDouble());
    grid_produto->item(l, kPTotal)->setData(Qt::UserRole, centavos(it.total.ToDouble()));
    preenchendo_ = false;
    // The signals were ignored during the filling, so the totals are brought up to date here.
    grid_produtoAfterEdit();
}

// Ticks through the same signal as the cashier's click, so choosing one customer unticks the
// others. Rows out of range are ignored.
void TfrmPrevenda_conciliar::MarcaCliente(int linha, bool marcado) {
    if (linha >= 0 && linha < grid_cliente->rowCount())
        grid_cliente->item(linha, 0)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

void TfrmPrevenda_conciliar::MarcaProduto(int linha, bool marcado) {
    if (linha >= 0 && linha < grid_produto->rowCount())
        grid_produto->item(linha, kPS)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// Recalculates a line for a new quantity. The discount is the line's amount and does not grow with
// the quantity: 3 at 2.50 with 0.50 off gives 7.00, stored as 700.
void TfrmPrevenda_conciliar::DefineQuantidade(int linha, double qtde) {
    if (linha < 0 || linha >= grid_produto->rowCount())
        return;
    // Writing the quantity back would otherwise fire itemChanged and call this method again
    // without end.
    preenchendo_ = true;
    const double unitario = grid_produto->item(linha, kPUnitario)->data(Qt::UserRole).toDouble();
    const double desconto = grid_produto->item(linha, kPDesconto)->data(Qt::UserRole).toDouble();
    const long long total = centavos(unitario * qtde - desconto);
    grid_produto->item(linha, kPQtde)->setText(valor(qtde, 3));
    grid_produto->item(linha, kPQtde)->setData(Qt::UserRole, qtde);
    grid_produto->item(linha, kPTotal)->setText(valor(total / 100.0));
    grid_produto->item(linha, kPTotal)->setData(Qt::UserRole, total);
    preenchendo_ = false;
    grid_produtoAfterEdit();
}

// Counts ticked lines, not units: two ticked lines of 5 and 3 pieces show 2.
void TfrmPrevenda_conciliar::grid_produtoAfterEdit() {
    int quantos = 0;
    for (int l = 0; l < grid_produto->rowCount(); ++l)
        if (grid_produto->item(l, kPS)->checkState() == Qt::Checked)
            ++quantos;
    ed_qtde->setText(QString::number(quantos));
    ed_total->setText(valor(totalCentavos() / 100.0));
}

// Adds whole cents, so no fraction builds up over many lines: 0.10 and 0.20 are 10 + 20 = 30.
long long TfrmPrevenda_conciliar::totalCentavos() const {
    long long total = 0;
    for (int l = 0; l < grid_produto->rowCount(); ++l)
        if (grid_produto->item(l, kPS)->checkState() == Qt::Checked)
            total += grid_produto->item(l, kPTotal)->data(Qt::UserRole).toLongLong();
    return total;
}

// Makes the tick boxes behave as a single choice. Unticking changes nothing else, so it is
// possible to have no customer chosen; bt_okClick checks for that.
void TfrmPrevenda_conciliar::grid_clienteAfterEdit(int linha) {
    if (grid_cliente->item(linha, 0)->checkState() != Qt::Checked)
        return;
    preenchendo_ = true;
    for (int l = 0; l < grid_cliente->rowCount(); ++l)
        if (l != linha)
            grid_cliente->item(l, 0)->setCheckState(Qt::Unchecked);
    preenchendo_ = false;
}

// Checks the total and the customer, then publishes the result in the fields conciliar reads once
// exec() has returned. If a check fails, those fields are not touched and the window stays open.
void TfrmPrevenda_conciliar::bt_okClick() {
    auto &d = importacao_.dialogos();
    const long long total = totalCentavos();
    // Covers both nothing ticked and ticked lines that add up to zero or less.
    if (total <= 0) {
        d.CaixaMensagem("Total está ZERADO!", "Erro", Tipo::Erro);
        return;
    }
    std::string cliente;
    for (int l = 0; l < grid_cliente->rowCount(); ++l)
        if (grid_cliente->item(l, 0)->checkState() == Qt::Checked)
            cliente = grid_cliente->item(l, 1)->text().toStdString();
    if (cliente.empty()) {
        d.CaixaMensagem("Favor selecionar um cliente!", "Erro", Tipo::Erro);
        return;
    }
    std::vector<ItemConciliado> itens;
    for (int l = 0; l < grid_produto->rowCount(); ++l) {
        if (grid_produto->item(l, kPS)->checkState() != Qt::Checked)
            continue;
        ItemConciliado it;
        it.codProduto = grid_produto->item(l, kPCodigo)->text().toStdString();
        it.unidade = grid_produto->item(l, kPUnidade)->text().toStdString();
        it.codVendedor = grid_produto->item(l, kPVendedor)->text().toStdString();
        // The stored values are used, not the cell texts, which are rounded and written with a
        // comma.
        it.qtde = grid_produto->item(l, kPQtde)->data(Qt::UserRole).toDouble();
        it.unitario = grid_produto->item(l, kPUnitario)->data(Qt::UserRole).toDouble();
        it.desconto = grid_produto->item(l, kPDesconto)->data(Qt::UserRole).toDouble();
        // From whole cents back to an amount: 700 becomes 7.00.
        it.total = grid_produto->item(l, kPTotal)->data(Qt::UserRole).toLongLong() / 100.0;
        itens.push_back(it);
    }
    ClienteConciliado = cliente;
    ItensConciliados = std::move(itens);
    // Stays in cents; conciliar divides by 100 when it writes the pre-sale.
    TotalConciliado = total;
    accept();
}

void RegistrarJanelaPreVenda() {
    // Creates the window anew for each opening and blocks in exec() until it closes. The outcome
    // is not returned: a chosen pre-sale is found in importacao.
    sale::JanelaPreVendaRegistrada() = [](sale::ControleImportacao &importacao) {
        TfrmPre_Venda janela(importacao, QApplication::activeWindow());
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        janela.exec();
    };
}

} // namespace zv::orders
