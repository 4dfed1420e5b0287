/*
 * Searches the back office's quotes by number, customer and period, lists them in a grid and
 * passes the chosen one to the sale screen. A search starts from a filter field or from the window
 * being shown, fills the grid and ends in a status line that also places the keyboard. The grid is
 * the window's working memory: F3 reads the code, DAV number and customer back from its cells,
 * hidden columns included, and fetches the items from the server. The result leaves through
 * importacao_ and its module variables, which must be set before accept() closes the window.
 */
#include "orders/frmOrcamento_Abrir.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "orders/PreVendas.h"
#include "platform/ui/Cores.h"
#include "platform/ui/EnterBotoes.h"
#include "sale/ControleImportacao.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

namespace {

using Tipo = platform::ui::InfoDialogo::Tipo;

// Column positions of the grid. They must keep the order of the header labels in the constructor
// and of the celulas array in bt_filtrarClick. The quote's code sits in kNumero; the kCodigo
// column is filled with an empty text.
constexpr int kNumero = 0, kDav = 1, kData = 2, kCliente = 3, kValor = 4, kCodigo = 5, kCpf = 6,
              kSubtotal = 7, kDesconto = 8, kAcrescimo = 9, kDavAnterior = 10, kCodCliente = 11;

// Two decimals with a decimal comma and no thousands mark: 1234.5 becomes "1234,50".
QString valor(double v) {
    return QString::number(v, 'f', 2).replace('.', ',');
}

QString textoData(const QDate &d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The back office keeps its codes with six digits: "202" is looked for as "000202" too.
bool soDigitosCurtos(const QString &numero) {
    // One to five digits and nothing else. An empty text, a six-digit code or a code with letters
    // does not match, so none of them gets the padded second search. Static, so the pattern is
    // built once.
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,5}$"));
    return digitos.match(numero).hasMatch();
}

} // namespace

// Builds the filter row, the grid, the status line and the buttons, then wires them. No data is
// read here: the first search runs in showEvent.
TfrmOrcamento_Abrir::TfrmOrcamento_Abrir(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai), importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmOrcamento_Abrir"));
    setWindowTitle(QStringLiteral("Orçamentos"));
    auto *raiz = new QVBoxLayout(this);
    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Número:"), this));
    ed_numero = new QLineEdit(this);
    ed_numero->setObjectName(QStringLiteral("ed_numero"));
    filtro->addWidget(ed_numero);
    filtro->addWidget(new QLabel(QStringLiteral("Cliente:"), this));
    ed_cod_cliente = new QLineEdit(this);
    ed_cod_cliente->setObjectName(QStringLiteral("ed_cod_cliente"));
    filtro->addWidget(ed_cod_cliente);
    filtro->addWidget(new QLabel(QStringLiteral("Período:"), this));
    ed_inicial = new QDateEdit(this);
    ed_inicial->setObjectName(QStringLiteral("ed_inicial"));
    ed_final = new QDateEdit(this);
    ed_final->setObjectName(QStringLiteral("ed_final"));
    for (QDateEdit *d : {ed_inicial, ed_final}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        filtro->addWidget(d);
    }
    bt_filtrar = new QPushButton(QStringLiteral("&Filtrar"), this);
    bt_filtrar->setObjectName(QStringLiteral("bt_filtrar"));
    // Each field's Enter does its own step; no button takes Enter over.
    bt_filtrar->setAutoDefault(false);
    filtro->addWidget(bt_filtrar);
    raiz->addLayout(filtro);

    // Twelve columns, the same count as the k constants and the celulas array; a new column has to
    // be added in all three places and in the labels.
    grid = new QTableWidget(0, 12, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({"Número", "DAV", "Data", "Cliente", "Valor-R$", "Código", "CPF",
                                     "subtotal", "desconto", "acrescimo", "dav_anterior", "COD_CLIENTE"});
    // Hidden columns still hold their items, and Button2Click reads the customer's code from one
    // of them.
    for (int c : {kCodigo, kCpf, kCodCliente})
        grid->setColumnHidden(c, true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(kCliente, QHeaderView::Stretch);
    raiz->addWidget(grid);
    // What the last search found, or what to do when it found nothing.
    lb_situacao = new QLabel(this);
    lb_situacao->setObjectName(QStringLiteral("lb_situacao"));
    lb_situacao->setWordWrap(true);
    raiz->addWidget(lb_situacao);

    auto *botoes = new QHBoxLayout;
    bt_imprimir = new QPushButton(QStringLiteral("F2 &Imprimir DAV"), this);
    bt_imprimir->setObjectName(QStringLiteral("bt_imprimir"));
    Button2 = new QPushButton(QStringLiteral("F3 &Cupom Fiscal"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("ESC &Fechar"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // In a QDialog a push button is auto-default, so Enter in a field would click it besides
    // running the field's own step.
    for (QPushButton *b : {bt_imprimir, Button2, Button3}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    resize(820, 480);

    connect(bt_filtrar, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::bt_filtrarClick);
    connect(bt_imprimir, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::bt_imprimirClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::Button3Click);
    connect(ed_numero, &QLineEdit::returnPressed, this, &TfrmOrcamento_Abrir::ed_numeroKeyPress);
    connect(ed_cod_cliente, &QLineEdit::returnPressed, this, &TfrmOrcamento_Abrir::bt_filtrarClick);
    // editingFinished comes on Enter and also when the field loses the focus. The focus test keeps
    // the Enter case; without it, leaving the date by mouse or Shift+Tab would throw the keyboard
    // into the last date.
    connect(ed_inicial, &QDateEdit::editingFinished, this, [this] {
        if (ed_inicial->hasFocus())
            ed_final->setFocus();
    });
    // Enter in the last date searches the period.
    connect(ed_final, &QDateEdit::editingFinished, this, [this] {
        // The same test as for the first date. The search itself moves the focus away, which fires
        // the signal again, and without the test that would start a second search.
        if (ed_final->hasFocus())
            bt_filtrarClick();
    });
    // The shortcut belongs to the window and works whichever of its fields has the focus. Esc
    // needs none, since QDialog rejects on it by itself.
    const auto atalho = [this](Qt::Key tecla, void (TfrmOrcamento_Abrir::*acao)()) {
        auto *s = new QShortcut(QKeySequence(tecla), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, acao);
    };
    atalho(Qt::Key_F2, &TfrmOrcamento_Abrir::bt_imprimirClick);
    atalho(Qt::Key_F3, &TfrmOrcamento_Abrir::Button2Click);
    atalho(Qt::Key_F8, &TfrmOrcamento_Abrir::MenuFiscal2Click);
    // The buttons exist now: Enter presses the focused one from the first show on.
    platform::ui::EnterPressionaBotoes(this);
}

// Each show starts with an empty grid and with today, by the program's clock, as both ends of the
// period, and searches at once. The number field takes the focus after the search because a search
// that finds something moves it to the grid.
void TfrmOrcamento_Abrir::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    grid->setRowCount(0);
    const QDate hoje = importacao_.relogio().Agora().date();
    ed_inicial->setDate(hoje);
    ed_final->setDate(hoje);
    bt_filtrarClick();
    bt_imprimir->setVisible(false);
    // The keyboard starts in the number: a typed number and Enter find the quote.
    ed_numero->setFocus();
}

// A cell without an item reads as an empty string.
std::string TfrmOrcamento_Abrir::celula(int linha, int coluna) const {
    const QTableWidgetItem *item = grid->item(linha, coluna);
    return item ? item->text().toStdString() : std::string();
}

// Searches with the fields as they are, then rebuilds the grid. A short number that finds nothing
// is tried again with zeros in front, "202" as "000202", this time with null dates and no customer
// code, so a quote outside the period on screen can be found by its number.
void TfrmOrcamento_Abrir::bt_filtrarClick() {
    try {
        auto &servidor = importacao_.BaseServidor();
        const QString numero = ed_numero->text().trimmed();
        auto lista = FiltraOrcamentos(servidor, numero.toStdString(), ed_inicial->date(), ed_final->date(),
                                      ed_cod_cliente->text().toStdString());
        if (lista.empty() && soDigitosCurtos(numero))
            lista = FiltraOrcamentos(servidor, numero.rightJustified(6, '0').toStdString(), {}, {}, {});
        // Emptied after the searches have returned: if one of them throws, the previous rows stay.
        grid->setRowCount(0);
        // Taken by value because the DAV number may be filled in below.
        for (Orcamento o : lista) {
            // Listing a quote whose DAV number is blank numbers it at once. The number lands in
            // the grid, where F3 later picks it up as NumeroDAV.
            if (QString::fromStdString(o.dav).trimmed().isEmpty())
                o.dav = NumeraDAVOrcamento(importacao_.contexto(), servidor, o);
            const int l = grid->rowCount();
            grid->insertRow(l);
            // The order here is the order of the k constants. Subtotal, discount and surcharge are
            // formatted like the total.
            const QString celulas[] = {QString::fromStdString(o.codigo),
                                       QString::fromStdString(o.dav),
                                       o.data.toString(QStringLiteral("dd/MM/yyyy")),
                                       QString::fromStdString(o.cliente),
                                       valor(o.total),
                                       QString(),
                                       QString::fromStdString(o.cpf),
                                       valor(o.subtotal),
                                       valor(o.desconto),
                                       valor(o.acrescimo),
                                       QString::fromStdString(o.davAnterior),
                                       QString::fromStdString(o.codCliente)};
            for (int c = 0; c < 12; ++c)
                grid->setItem(l, c, new QTableWidgetItem(celulas[c]));
        }
    } catch (const std::exception &e) {
        importacao_.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
    // Runs after an error message as well, so the status line and the focus follow whatever rows
    // the grid now has.
    informarResultado();
}

// The list found something: the first quote chosen, the arrows and F3 ready. Nothing: the window says what
// was sought and how to widen it, and the keyboard goes back to the number.
void TfrmOrcamento_Abrir::informarResultado() {
    // A copy of the palette: the colour chosen below shows when setPalette gives it back to the
    // label at the end.
    QPalette p = lb_situacao->palette();
    const int linhas = grid->rowCount();
    if (linhas > 0) {
        p.setColor(QPalette::WindowText, QColor::fromRgb(platform::ui::cores::kPreto));
        lb_situacao->setText((linhas == 1 ? QStringLiteral("1 orçamento listado.")
                                          : QStringLiteral("%1 orçamentos listados.").arg(linhas)) +
                             QStringLiteral(" Escolha com as setas e tecle F3 para o cupom."));
        // With a row selected at once, F3 works without the cashier touching the list first.
        grid->selectRow(0);
        grid->setFocus();
    } else {
        p.setColor(QPalette::WindowText, QColor::fromRgb(platform::ui::cores::kVermelhoEscuro));
        // A typed number decides the message, even when dates and customer were set too. In the
        // period message the three texts go into one arg() call, which replaces them in a single
        // pass, so a "%1" typed as customer is not taken for a placeholder.
        const QString numero = ed_numero->text().trimmed();
        if (!numero.isEmpty())
            lb_situacao->setText(
                QStringLiteral("Nenhum orçamento com o número %1. Confira o número ou apague-o "
                               "e filtre pelo período.")
                    .arg(numero));
        else
            lb_situacao->setText(
                QStringLiteral("Nenhum orçamento de %1 a %2%3. Amplie o período (Tab até as datas) e tecle "
                               "Enter, ou digite o número do orçamento.")
                    .arg(textoData(ed_inicial->date()), textoData(ed_final->date()),
                         ed_cod_cliente->text().trimmed().isEmpty()
                             ? QString()
                             : QStringLiteral(" do cliente %1").arg(ed_cod_cliente->text().trimmed())));
        // The old number is selected, so the next one typed replaces it.
        ed_numero->setFocus();
        ed_numero->selectAll();
    }
    lb_situacao->setPalette(p);
}

// Enter with a number searches; Enter on an empty number goes on to the customer field, whose own
// Enter searches.
void TfrmOrcamento_Abrir::ed_numeroKeyPress() {
    if (!ed_numero->text().trimmed().isEmpty())
        bt_filtrarClick();
    else
        ed_cod_cliente->setFocus();
}

void TfrmOrcamento_Abrir::bt_imprimirClick() {
    // The DAV print is not offered: the button stays hidden.
    if (!bt_imprimir->isVisible())
        return;
}

// Checks the list, the selection and the quote's items, asks for confirmation, then fills
// importacao_ for the sale screen. Each check that fails leaves the window open with a message.
// ConsumidorRetaguarda is called for customer codes other than "000001".
void TfrmOrcamento_Abrir::Button2Click() {
    if (grid->rowCount() == 0) {
        importacao_.dialogos().CaixaMensagem(
            "Nenhum orçamento na lista. Digite o número do orçamento ou amplie "
            "o período e tecle Enter.",
            "Atenção", Tipo::Aviso);
        ed_numero->setFocus();
        return;
    }
    const auto selecao = grid->selectionModel()->selectedRows();
    auto &d = importacao_.dialogos();
    if (selecao.isEmpty()) {
        d.CaixaMensagem("Favor selecionar uma orçamento!", "Atenção", Tipo::Aviso);
        return;
    }
    // The grid allows a single selected row, so the first one is the choice.
    const int linha = selecao.front().row();
    try {
        // The code comes from kNumero, not from kCodigo, which is empty.
        const std::string codigo = celula(linha, kNumero);
        auto itens = ItensDocumento(importacao_.BaseServidor(), ChaveItens::Orcamento, codigo);
        if (itens.empty()) {
            d.CaixaMensagem("Não itens ou serviços lançados para este Orçamento!", "Atenção!", Tipo::Aviso,
                            true);
            return;
        }
        if (!d.CaixaMensagem("Confirma a impressão do cupom para este orçamento?", "Atenção", Tipo::Pergunta,
                             true))
            return;
        // The quote's customer is the coupon's, as a pre-sale's is: named on the note, the record and the
        // screen.
        if (const std::string cliente = celula(linha, kCodCliente); cliente != "000001")
            ConsumidorRetaguarda(importacao_.BaseServidor(), cliente, importacao_.consumidor());
        auto &v = importacao_.modulo();
        // From here on the quote is marked as handed over. The server reads come before this
        // point, so an exception in them leaves no mark behind.
        importacao_.DocumentoEntregue() = sale::TipoImportacao::Orcamento;
        v.NumeroDAV = celula(linha, kDav);
        v.VendedorDAV = QString::fromStdString(celula(linha, kCodCliente)).trimmed().toInt();
        v.ClienteDAV = 0;
        // The code turns into a number without its leading zeros, "000202" into 202; a text that
        // is not a number gives 0.
        v.CodDAV = QString::fromStdString(codigo).trimmed().toInt();
        v.RefDAV = "DAV" + app::CompletaZeros(v.NumeroDAV, 10);
        importacao_.ItensImportados.assign(itens.begin(), itens.end());
        // Reads the quote's items anew over the connection it is given. The code is captured by
        // value because the window, a local of the registered function, is gone once that function
        // returns.
        importacao_.LeDocumento = [codigo](platform::db::Conexao &s) {
            const std::vector<ItemDocumento> agora = ItensDocumento(s, ChaveItens::Orcamento, codigo);
            return std::vector<sale::ItemImportado>(agora.begin(), agora.end());
        };
        accept();
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
}

void TfrmOrcamento_Abrir::Button3Click() {
    reject();
}

void TfrmOrcamento_Abrir::MenuFiscal2Click() {
    importacao_.janelas().MenuFiscal();
}

void RegistrarJanelaOrcamento() {
    // The sale side opens the window through this registered function. A new window lives on the
    // stack for each opening, and exec() holds the call until it closes. Its result is not passed
    // on: a chosen quote shows in what importacao now holds.
    sale::JanelaOrcamentoRegistrada() = [](sale::ControleImportacao &importacao) {
        TfrmOrcamento_Abrir janela(importacao, QApplication::activeWindow());
        janela.exec();
    };
}

} // namespace zv::orders
