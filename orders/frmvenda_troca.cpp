/*
 * Takes back goods of a finished coupon for a voucher, and edits the vehicle data of a coupon in a
 * second, smaller window. Carregar fills the grid and keeps the working quantities in data roles
 * of the cells; ticking and F3 change only the quantity going back, which Finalizar1Click collects
 * and registrarTroca writes in one transaction. Printing comes after the commit, so a printer
 * failure leaves the exchange recorded and ReimprimirVouchers can print it later. Carregar has to
 * run before the other actions, as they rely on scod_cupom and the rows.
 */
#include "orders/frmvenda_troca.h"

#include "app/Contexto.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/Posicao.h"
#include "sale/SaleSession.h"
#include "sale/VoucherTroca.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::orders {

// Declared outside the unnamed namespace: inside it the name would have internal linkage and could
// not be defined in another source.
std::string_view ModeloTroca();

namespace {

using platform::db::Query;
using platform::db::Transaction;

// These positions follow the header labels in the constructor and the celulas array in Carregar;
// moving a column means changing all three together.
constexpr int kColMarca = 0, kColNome = 1, kColPreco = 2, kColQtde = 3, kColTotal = 4, kColCodigo = 5;
// Besides the item number (X) and the quantity held (QT), in ten-thousandths: the quantity going back and
// whether the line goes back by whole units.
constexpr int kPapelDevolver = Qt::UserRole + 1, kPapelPorUnidade = Qt::UserRole + 2;

// Shared by both dialogs. With the window context the key works whichever child has the focus, and
// the shortcut belongs to the dialog, so it goes away with it.
void atalho(QDialog *janela, Qt::Key tecla, std::function<void()> acao) {
    auto *s = new QShortcut(QKeySequence(tecla), janela);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, janela, std::move(acao));
}

// A voucher is money: its number comes from the system's secure source and is never one TROCA holds.
std::string novaIdentificacao(platform::db::Conexao &c) {
    for (;;) {
        // Draws from 0 to 999999999999 and pads to 12 digits, so 4711 becomes 000000004711. A
        // number already in TROCA sends the loop round for another draw.
        const quint64 n = QRandomGenerator::system()->bounded(Q_UINT64_C(1000000000000));
        const std::string ident = QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0')).toStdString();
        Query q(c, "select CODIGO from TROCA where IDENT = :IDENT");
        q.bind(":IDENT", ident).exec();
        if (!q.next())
            return ident;
    }
}

} // namespace

// Destino is built from the parameter and not from sessao_, which is declared after it and so is
// not yet bound at that point.
Tfrmvenda_troca::Tfrmvenda_troca(sale::SaleSession &sessao, QWidget *pai)
    : QDialog(pai), Destino(backoffice::ImpressoraPadrao(sessao.contexto())), sessao_(sessao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmvenda_troca"));
    setWindowTitle(QStringLiteral("Troca de Mercadoria"));
    const QString fundo = QString::fromStdString(platform::os::PastaDoPrograma()) + "img/fundo_pdv.jpg";
    // The selector names this dialog by its object name, so the child widgets do not take the
    // image too. Without the file the window keeps its plain background.
    if (QFileInfo::exists(fundo))
        setStyleSheet(QStringLiteral("QDialog#frmvenda_troca { border-image: url(%1); }").arg(fundo));
    auto *raiz = new QVBoxLayout(this);
    // No window manager draws a title bar on the till: the window says what it is on its own band.
    lbTitulo = new QLabel(windowTitle(), this);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    backoffice::FaixaTitulo(lbTitulo);
    raiz->addWidget(lbTitulo);
    grid_venda = new QTableWidget(0, 6, this);
    grid_venda->setObjectName(QStringLiteral("grid_venda"));
    grid_venda->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Nome do Produto"),
                                           QStringLiteral("Preço Unit"), QStringLiteral("QT"),
                                           QStringLiteral("Total"), QStringLiteral("Codigo")});
    grid_venda->setColumnHidden(kColCodigo, true);
    grid_venda->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The cells only show copies of the values; the exchange is worked out from the data roles, so
    // text typed into a cell would have no effect on it.
    grid_venda->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_venda->horizontalHeader()->setSectionResizeMode(kColNome, QHeaderView::Stretch);
    raiz->addWidget(grid_venda);
    auto *teclas = new QHBoxLayout;
    // F4 and F5 have no function in this window, so the legend does not offer them.
    for (const char *t : {"F2 - Concluir", "F3 - Quantidade", "F6 - Reimprimir Voucher", "F8 - Menu Fiscal",
                          "ESC - Retornar"})
        teclas->addWidget(new QLabel(QString::fromUtf8(t), this));
    raiz->addLayout(teclas);
    resize(720, 420);
    connect(grid_venda, &QTableWidget::cellClicked, this, [this](int l, int) { Alternar(l); });
    // Space or Enter ticks (or unticks) the current row, as a click does.
    grid_venda->installEventFilter(this);
    // Esc needs no entry here, as QDialog already turns it into reject().
    atalho(this, Qt::Key_F2, [this] { Finalizar1Click(); });
    atalho(this, Qt::Key_F3, [this] { Quantidade1Click(); });
    atalho(this, Qt::Key_F6, [this] { ReimprimirVoucher1Click(); });
    atalho(this, Qt::Key_F8, [this] { MenuFiscal1Click(); });
}

// Turns the number the operator knows (NUMERO) into the internal key (CODIGO) that TrocaDoCupom
// takes, then hands over to the other overload.
void Tfrmvenda_troca::Carregar(const std::string &numeroCupom) {
    Query q(sessao_.conexao(), "select CODIGO from CUPOM where NUMERO = :NUM");
    q.bind(":NUM", numeroCupom).exec();
    sale::TrocaCupom troca;
    if (q.next())
        troca = sale::TrocaDoCupom(sessao_.conexao(), q.texto("CODIGO"), numeroCupom, casas());
    // Set in both cases: when no coupon is found the grid is empty, yet later messages and queries
    // still have the number.
    troca.scod_cupom = numeroCupom;
    Carregar(troca);
}

void Tfrmvenda_troca::Carregar(const sale::TrocaCupom &troca) {
    scod_cupom = troca.scod_cupom;
    // Dropping the old rows first lets the window be loaded again without mixing two coupons.
    grid_venda->setRowCount(0);
    for (const auto &it : troca.itens) {
        const int l = grid_venda->rowCount();
        grid_venda->insertRow(l);
        const std::string celulas[] = {"", it.nome, it.precoUnit, it.qtde, it.total, it.codigo};
        for (int c = 0; c < 6; ++c)
            grid_venda->setItem(l, c, new QTableWidgetItem(QString::fromStdString(celulas[c])));
        // The item's own number and what the customer holds go with the row: two items of one product
        // stay apart, and a part of a line is returned by its quantity.
        grid_venda->item(l, kColMarca)->setData(Qt::UserRole, it.item);
        // Rows start unticked. The LL suffix stores a 64-bit value, the type Devolvendo reads
        // back.
        grid_venda->item(l, kColMarca)->setData(kPapelDevolver, 0LL);
        // In ten-thousandths, so 3 units are stored as 30000. Marcar, Devolver and
        // Quantidade1Click read this value and not the text in the cell.
        grid_venda->item(l, kColQtde)->setData(Qt::UserRole, it.retida);
        grid_venda->item(l, kColQtde)->setData(kPapelPorUnidade, it.porUnidade);
        grid_venda->item(l, kColTotal)->setData(Qt::UserRole, it.totalCentavos);
    }
    PrimeiraLinha();
}

void Tfrmvenda_troca::PrimeiraLinha() {
    if (grid_venda->rowCount() > 0)
        grid_venda->setCurrentCell(0, kColNome);
    // The event filter that handles Space and Enter sits on the grid, so the grid needs the focus
    // for those keys to tick a row.
    grid_venda->setFocus();
}

// A row out of range is ignored here, because Devolver uses the cells without checking that they
// exist.
void Tfrmvenda_troca::Marcar(int l, bool m) {
    if (l >= 0 && l < grid_venda->rowCount())
        Devolver(l, m ? grid_venda->item(l, kColQtde)->data(Qt::UserRole).toLongLong() : 0);
}

// The one place that changes the quantity going back, so the stored number and the visible mark
// stay in step. The row must exist. With 30000 held, 0 leaves the mark blank, 20000 shows 2 and
// 30000 shows X.
void Tfrmvenda_troca::Devolver(int l, long long quantidade) {
    auto *marca = grid_venda->item(l, kColMarca);
    const long long retida = grid_venda->item(l, kColQtde)->data(Qt::UserRole).toLongLong();
    marca->setData(kPapelDevolver, quantidade);
    // X: all the customer holds of the line; a part shows how many units go back.
    marca->setText(quantidade <= 0        ? QString()
                   : quantidade >= retida ? QStringLiteral("X")
                                          : QString::number(quantidade / 10000));
}

// Expects an existing row; callers check the index or loop over the row count first.
long long Tfrmvenda_troca::Devolvendo(int l) const {
    return grid_venda->item(l, kColMarca)->data(kPapelDevolver).toLongLong();
}

// A partly returned row counts as ticked: with 2 of 3 units marked, the next toggle clears it and
// the one after marks all 3. The range check also covers the -1 that currentRow() gives when there
// is no current row.
void Tfrmvenda_troca::Alternar(int l) {
    if (l >= 0 && l < grid_venda->rowCount())
        Marcar(l, Devolvendo(l) <= 0);
}

void Tfrmvenda_troca::Quantidade1Click() {
    const int l = grid_venda->currentRow();
    if (l < 0 || l >= grid_venda->rowCount())
        return;
    auto &d = sessao_.dialogos();
    const long long retida = grid_venda->item(l, kColQtde)->data(Qt::UserRole).toLongLong();
    // Weighed goods (a fractional quantity) are taken back whole, as they were sold.
    if (!grid_venda->item(l, kColQtde)->data(kPapelPorUnidade).toBool()) {
        d.CaixaMensagem("Item fracionado (pesado): devolvido por inteiro.", "Atenção",
                        platform::ui::InfoDialogo::Tipo::Aviso);
        // Whole, whatever was marked before: pressing F3 on such a row never unticks it.
        Marcar(l, true);
        return;
    }
    const long long unidades = retida / 10000;
    // With a single unit there is nothing to ask, so the row is ticked at once.
    if (unidades <= 1) {
        Marcar(l, true);
        return;
    }
    const std::string faixa = "0 a " + std::to_string(unidades);
    // The box opens with the full quantity filled in, so confirming it unchanged returns
    // everything held.
    std::string valor = std::to_string(unidades);
    if (!d.CaixaEntrada("Troca de Mercadoria", "Quantidade a devolver (" + faixa + "):", valor))
        return;
    const QString texto = QString::fromStdString(valor).trimmed();
    bool ok = false;
    const long long n = texto.toLongLong(&ok);
    // Text that is not a whole number, such as 1,5 or a blank, fails the conversion and is refused
    // along with values out of range. The row then keeps its earlier mark.
    if (!ok || n < 0 || n > unidades) {
        d.CaixaMensagem("Quantidade inválida: informe de " + faixa + ".", "Atenção",
                        platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    // Back to ten-thousandths: 2 becomes 20000. An answer of 0 is valid and unticks the row.
    Devolver(l, n * 10000);
}

bool Tfrmvenda_troca::eventFilter(QObject *alvo, QEvent *evento) {
    if (alvo == grid_venda && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const int k = tecla->key();
        // Enter on the numeric keypad arrives with KeypadModifier set, so it is accepted too;
        // combinations with Ctrl, Alt or Shift go on to the normal handling.
        if (tecla->modifiers() == Qt::NoModifier || tecla->modifiers() == Qt::KeypadModifier)
            if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
                Alternar(grid_venda->currentRow());
                // Returning true ends the event here, so the grid does not act on the same key as
                // well.
                return true;
            }
    }
    return QDialog::eventFilter(alvo, evento);
}

void Tfrmvenda_troca::MenuFiscal1Click() {
    sessao_.janelas().MenuFiscal();
}

// Used both when loading by number and when recording, so the two work with the same number of
// decimals.
int Tfrmvenda_troca::casas() {
    return sessao_.ParametroCaixa("CONFERE_CASA_DECIMAL") != 0 ? 3 : 2;
}

void Tfrmvenda_troca::ReimprimirVoucher1Click() {
    if (ReimprimirVouchers() == 0)
        sessao_.dialogos().CaixaMensagem("Nenhum voucher de troca em aberto do cupom " + scod_cupom + ".",
                                         "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
}

void Tfrmvenda_troca::Finalizar1Click() {
    auto &d = sessao_.dialogos();
    // Nothing ticked would issue an empty voucher.
    std::vector<std::pair<int, long long>> devolver; // item, quantity
    // Gathers item numbers and not row positions, because registrarTroca looks each item up again
    // in the database.
    for (int l = 0; l < grid_venda->rowCount(); ++l)
        if (Devolvendo(l) > 0)
            devolver.emplace_back(grid_venda->item(l, kColMarca)->data(Qt::UserRole).toInt(), Devolvendo(l));
    if (devolver.empty()) {
        d.CaixaMensagem("Nenhum item marcado para a troca!", "Atenção",
                        platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    long long centavos = 0;
    std::string ident;
    try {
        // On an exception the window stays open with its ticks, and neither voucher_ nor the
        // printer is touched.
        ident = registrarTroca(devolver, centavos);
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    // Set before printing, so Voucher() gives the number even if the print fails. The print result
    // is not checked: the exchange is already committed, and the window closes because its
    // quantities are now out of date.
    voucher_ = ident;
    imprimirVoucher(ident, centavos, sessao_.relogio().Agora(), "Troca registrada");
    accept();
}

std::string Tfrmvenda_troca::registrarTroca(const std::vector<std::pair<int, long long>> &devolver,
                                            long long &centavos) {
    auto &conexao = sessao_.conexao();
    // Opened before the first read, so that the checks and the writes below belong to the same
    // transaction. Each throw in this method leaves before the commit.
    Transaction t(conexao);
    Query c(conexao, "select CODIGO, CANCELADO from CUPOM where NUMERO = :NUM");
    c.bind(":NUM", scod_cupom).exec();
    if (!c.next())
        throw std::runtime_error("Cupom " + scod_cupom + " não encontrado!");
    const std::string codigo = c.texto("CODIGO");
    // What the customer holds now, read in the transaction: an exchange of the same coupon made meanwhile
    // (another window, another instance) has already taken its units.
    const auto linhas = sale::LinhasTrocaveis(conexao, codigo, casas());
    // The result is tested here before it is dereferenced below; an empty one gets the same
    // message as a cancelled coupon.
    if (c.inteiro("CANCELADO") != 0 || !linhas)
        throw std::runtime_error("Cupom já trocado ou cancelado!");
    // The sale stands: the customer keeps and paid for the other goods, and the money stays in the
    // drawer. Only the returned units are recorded on their lines (a line returned whole is marked as the
    // back office reads a returned item), and the coupon is flagged for the upload of that change; the
    // voucher is the value the store owes.
    Query(conexao, "update CUPOM set CANC_EX = 0 where CODIGO = :COD").bind(":COD", codigo).exec();
    centavos = 0;
    for (const auto &[item, quantidade] : devolver) {
        // The quantities from the grid may be older than the rows just read, so each item must
        // still be there and still have that much left.
        const auto l = std::ranges::find(*linhas, item, &sale::LinhaTrocavel::item);
        if (l == linhas->end() || quantidade > l->Retida())
            throw std::runtime_error("O item " + std::to_string(item) +
                                     " já foi devolvido em outra troca: abra a troca do cupom de novo.");
        // Raw() divided by 100 gives cents: 125000 adds 1250, written to VALOR as 12.50. The
        // division is by whole numbers, line by line.
        centavos += sale::ValorDevolvido(*l, quantidade).Raw() / 100;
        // The new running total of the line. With 50000 sold and 20000 already returned, giving
        // back 30000 makes 50000, so the line gets QTDE_TROCADA 5 and CANCELADO 1; giving back
        // 10000 makes 30000 and it stays open.
        const long long total = l->devolvida + quantidade;
        // The update repeats in its condition the returned quantity that was read (:ANTES). If
        // another exchange has changed the line since, no row matches and nothing is overwritten.
        Query u(conexao,
                "update CUPOM_ITEM set QTDE_TROCADA = :TOTAL, CANCELADO = :CANCELADO where COD_CUPOM "
                "= :COD and ITEM = :ITEM and CANCELADO = 0 and coalesce(QTDE_TROCADA, 0) = :ANTES");
        u.bind(":TOTAL", static_cast<double>(total) / 10000.0)
            .bind(":CANCELADO", total >= l->vendida ? 1 : 0)
            .bind(":COD", codigo)
            .bind(":ITEM", item)
            .bind(":ANTES", static_cast<double>(l->devolvida) / 10000.0)
            .exec();
        // Anything but one row means the line is no longer as it was read. The throw abandons the
        // whole exchange, including lines updated earlier in this loop.
        if (u.linhasAfetadas() != 1)
            throw std::runtime_error("O item " + std::to_string(item) +
                                     " já foi devolvido em outra troca: abra a troca do cupom de novo.");
    }
    // The next code is one above the highest, which is what lets ReimprimirVouchers list vouchers
    // in order of issue.
    Query m(conexao, "select MAX(CODIGO) as COD from TROCA");
    m.exec();
    const long long cod = (m.next() ? m.inteiro("COD") : 0) + 1;
    const std::string ident = novaIdentificacao(conexao);
    // COD_CUPOM here receives the coupon's NUMERO, while in CUPOM_ITEM the column of the same name
    // is matched against CODIGO. DATA_RESGATE is not filled in, and that is how the voucher counts
    // as open.
    Query(conexao, "insert into TROCA (CODIGO, IDENT, COD_CUPOM, DATA_ABERTO, VALOR) values (:COD, :IDENT, "
                   ":COD_CUPOM, :DATA_ABERTO, :VALOR)")
        .bind(":COD", cod)
        .bind(":IDENT", ident)
        .bind(":COD_CUPOM", scod_cupom)
        .bind(":DATA_ABERTO", sessao_.relogio().Agora())
        .bind(":VALOR", static_cast<double>(centavos) / 100.0)
        .exec();
    // The number goes back to the caller only after this, so no voucher is printed for an exchange
    // that was not committed.
    t.commit();
    return ident;
}

// Reports a failure through the return value and a message instead of throwing, so a caller can go
// on with the next voucher.
bool Tfrmvenda_troca::imprimirVoucher(const std::string &ident, long long centavos, const QDateTime &hora,
                                      const std::string &situacao) {
    try {
        platform::report::Report r;
        const std::string_view modelo = ModeloTroca();
        // The length is passed along because a string_view need not end in a null character.
        r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                       QStringLiteral("impTroca"));
        r.setVariable(QStringLiteral("numero"), QString::fromStdString(scod_cupom));
        r.setVariable(QStringLiteral("hora"), hora.toString(QStringLiteral("dd/MM/yy hh:mm:ss")));
        r.setVariable(QStringLiteral("valor"), QString::fromStdString(base::FormatarValorBr(
                                                   static_cast<double>(centavos) / 100.0, "#,##0.00")));
        r.setVariable(QStringLiteral("barras"), QString::fromStdString(ident));
        r.prepare();
        // Inside the try, so an exception raised while sending to the printer is handled like one
        // from the template.
        Destino(r);
        return true;
    } catch (const std::exception &e) {
        // The voucher stands; the operator gets its number and value, and F6 of the exchange window of the
        // coupon (Ctrl+Shift+T and its number) prints it again while it is open.
        const std::string valor = base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "#,##0.00");
        sessao_.contexto().logs.Log("Erro ao imprimir o voucher de troca " + ident + ": " + e.what());
        sessao_.dialogos().CaixaMensagem(situacao + ", mas o voucher de troca " + ident + " (R$ " + valor +
                                             ") não foi impresso: " + e.what() +
                                             "\rPara imprimi-lo de novo: Ctrl+Shift+T, o número do cupom " +
                                             scod_cupom + " e F6.",
                                         "Erro", platform::ui::InfoDialogo::Tipo::Erro);
        return false;
    }
}

int Tfrmvenda_troca::ReimprimirVouchers() {
    // Matches on the coupon's NUMERO, the value registrarTroca stores in this column.
    Query q(sessao_.conexao(), "select IDENT, VALOR, DATA_ABERTO from TROCA where COD_CUPOM = :NUM and "
                               "DATA_RESGATE is null order by CODIGO");
    q.bind(":NUM", scod_cupom).exec();
    int impressos = 0;
    while (q.next()) {
        // Rounding and not truncating matters here: 0.29 times 100 is slightly under 29 in
        // floating point and would otherwise become 28 cents.
        const long long centavos = std::llround(base::ArredondarABNT(q.real("VALOR"), 2) * 100.0);
        // Passes the stored opening time, so a reprint carries the time of the exchange and not
        // the present one. A voucher that fails is not counted, and the loop goes on to the next.
        impressos += imprimirVoucher(q.texto("IDENT"), centavos, q.value("DATA_ABERTO").toDateTime(),
                                     "Voucher em aberto")
                         ? 1
                         : 0;
    }
    return impressos;
}

// --- Vehicle data -----------------------------------------------------------------------------------------

Tfrm_placa::Tfrm_placa(sale::VeiculoCupom &veiculo, QWidget *pai) : QDialog(pai), veiculo_(veiculo) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_placa"));
    setWindowTitle(QStringLiteral("Informações Extras"));
    auto *g = new QGridLayout(this);
    // Builds one labelled line of the form and returns its field, so that the three fields share
    // the same behaviour.
    const auto campo = [this, g](const char *nome, const char *rotulo, int linha) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        // Typed in upper case.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            // setText moves the cursor to the end; without restoring it, a letter typed in the
            // middle of a plate would send the next one to the end.
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), this), linha, 0);
        g->addWidget(e, linha, 1);
        return e;
    };
    Placa = campo("Placa", "Placa:", 0);
    Km = campo("Km", "Km:", 1);
    Motorista = campo("Motorista", "Motorista:", 2);
    auto *gravar = new QPushButton(QStringLiteral("F2 | Gravar"), this);
    gravar->setObjectName(QStringLiteral("btn_gravar"));
    auto *cancelar = new QPushButton(QStringLiteral("ESC | Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btn_cancelar"));
    // Buttons in a QDialog are auto-default, so Enter in a field could press one of them; this
    // turns that off.
    for (QPushButton *b : {gravar, cancelar})
        b->setAutoDefault(false);
    g->addWidget(gravar, 3, 0);
    g->addWidget(cancelar, 3, 1);
    connect(gravar, &QPushButton::clicked, this, &Tfrm_placa::btn_gravarClick);
    connect(cancelar, &QPushButton::clicked, this, &Tfrm_placa::btn_cancelarClick);
    atalho(this, Qt::Key_F2, [this] { btn_gravarClick(); });
}

void Tfrm_placa::btn_gravarClick() {
    // Converted again because textEdited does not fire for text set by code. The vehicle is
    // written only here, and all three fields at once, so a blank field stores an empty text.
    veiculo_.Placa = Placa->text().toUpper().toStdString();
    veiculo_.Km = Km->text().toUpper().toStdString();
    veiculo_.Motorista = Motorista->text().toUpper().toStdString();
    accept();
}

void RegistrarJanelaTroca() {
    // Fills the slot through which the sale code opens this window, so it has to run before that
    // code uses it; a second call replaces the first.
    sale::JanelaTrocaRegistrada() = [](sale::SaleSession &sessao, const sale::TrocaCupom &troca) {
        Tfrmvenda_troca janela(sessao, QApplication::activeWindow());
        // Centred over the sale screen: its heading (till, operator, state) stays in sight.
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        // Loads before the test below, as ReimprimirVouchers searches by the scod_cupom set here.
        janela.Carregar(troca);
        // A coupon whose exchanges took everything back: its open vouchers printed again (a print that
        // failed, a lost paper); while goods are left, F6 of the window prints them.
        if (troca.trocado) {
            if (janela.ReimprimirVouchers() == 0)
                sessao.contexto().logs.Log("Nenhum voucher de troca em aberto impresso para o cupom " +
                                           troca.scod_cupom);
            return;
        }
        janela.exec();
    };
}

void RegistrarJanelaPlaca() {
    // exec() blocks until the window closes, so the reference to the caller's vehicle stays valid
    // for as long as the window uses it.
    sale::JanelaPlacaRegistrada() = [](sale::VeiculoCupom &veiculo) {
        Tfrm_placa janela(veiculo, QApplication::activeWindow());
        janela.exec();
    };
}

} // namespace zv::orders
