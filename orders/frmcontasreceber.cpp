/*
 * Lists a customer's receivable titles, or those found by a boleto or sale number, and hands the
 * ticked ones to the receiving window. Both searches end in bfiltrarClick, which loads QRCr;
 * mostrarLista then rebuilds the grid in the same order, so a row number is an index into QRCr.
 * The customer search applies while cliente is set and edit1 has text, otherwise the number in
 * edit2 counts. Ticks live in each title's FILTRO and in selecao, which Alternar changes together
 * and a new list clears. Receiving reloads the list, so amounts on screen come from the database
 * again.
 */
#include "orders/frmcontasreceber.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/UtilitariosTela.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/frmxloc_cliente.h"
#include "fiscal/base/texto.h"
#include "orders/frmcontasreceber_boleto_achado.h"
#include "orders/frmcontasreceber_pgto.h"
#include "platform/db/Conexao.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"
#include "platform/ui/Posicao.h"
#include "sale/ModuloPedidos.h"
#include "sale/SaleSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

using backoffice::Q;
using platform::ui::CaixaMensagem;
using platform::ui::FocarControle;
using Tipo = platform::ui::InfoDialogo::Tipo;

namespace {

// The light yellow of the field being typed in.
const QString kCampoFoco = QStringLiteral("QLineEdit:focus { background-color: rgb(248, 251, 160); }");

// The grid's column numbers, in the order of kColunas. A column inserted in one must be inserted
// in the other at the same place.
enum Coluna {
    cFiltro,
    cSituacao,
    cEmissao,
    cCodigo,
    cVencimento,
    cDocumento,
    cOriginal,
    cPago,
    cAtual,
    cJuros,
    cDias,
    cRestante
};

// The last entry is the column that takes the leftover width: montarAbas passes the size minus
// one, here 11, which is cRestante.
constexpr const char *kColunas[] = {"S",          "?",           "Data Compra", "Venda/Nº",
                                    "Vencimento", "Documento",   "Vlr.Orignal", "Vlr.Pago",
                                    "Vlr.Atual",  "Juros/Multa", "Dias",        "Líquido"};

// The legend's names and colours, by SITUACAO2.
struct Legenda {
    const char *nome;
    QColor cor;
};
// Indexed by SITUACAO2 minus one: 1 is "A vencer" and 5 is "Crédito do Cliente". The range tests
// in icone and mostrarLista and the loop in montarLegenda depend on there being five entries.
const Legenda kLegenda[] = {{"A vencer", QColor(0, 120, 215)},
                            {"Pagas", QColor(0, 160, 0)},
                            {"Vencidas", QColor(220, 0, 0)},
                            {"Vencendo Hoje", QColor(240, 180, 0)},
                            {"Crédito do Cliente", QColor(128, 0, 160)}};

// A value outside 1 to 5 gives a transparent icon instead of reading past kLegenda. The painter
// lives in the inner block so that it has finished with the pixmap before the icon is made from
// it.
QIcon icone(int situacao2) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    if (situacao2 >= 1 && situacao2 <= 5) {
        QPainter g(&p);
        g.setBrush(kLegenda[situacao2 - 1].cor);
        g.setPen(Qt::NoPen);
        g.drawEllipse(0, 0, 11, 11);
    }
    return QIcon(p);
}

// Takes whole cents, so the amounts stay exact integers until they become text.
QString dinheiro(long long centavos) {
    return Q(FormatarDinheiro(centavos));
}

// The item has no owner until it is given to a grid with setItem, which then deletes it.
QTableWidgetItem *celula(const QString &texto, bool numero = false) {
    auto *i = new QTableWidgetItem(texto);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// The row must already exist: callers set the row count first. Cells come out left-aligned,
// amounts included.
void preencher(QTableWidget *grade, int linha, const QStringList &textos) {
    for (int c = 0; c < textos.size(); ++c)
        grade->setItem(linha, c, celula(textos[c]));
}

} // namespace

// Builds the panels first, because the layout and the signals use their widgets. montarLegenda
// comes before montarBotoes since the button it returns goes into the command row. Hoje is fixed
// when the window is created and is the date passed to each title search.
Tfrmcontasreceber::Tfrmcontasreceber(app::TContexto &contexto, platform::db::Conexao &servidor,
                                     std::function<bool()> senhaSupervisor, QDate hoje, QWidget *pai)
    : QDialog(pai), Hoje(hoje), ctx_(contexto), servidor_(servidor),
      senhaSupervisor_(std::move(senhaSupervisor)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmcontasreceber"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Módulo de Consulta e Baixa"));
    // No wider than the screen: on a till's 1024 x 768 the right-hand columns and buttons were cut off.
    QSize tamanho(1100, 640);
    // boundedTo takes the smaller of each dimension: a free area of 1024 x 768 gives 1024 x 640.
    // Without a primary screen the full size stands.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size());
    resize(tamanho);

    QGridLayout *topo = montarTopo();
    montarAbas();
    QGridLayout *totais = montarTotais();
    QPushButton *legenda = montarLegenda();
    QHBoxLayout *botoes = montarBotoes(legenda);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(painel_capa);
    layout->addWidget(FlatPanel5);
    layout->addLayout(totais);
    layout->addWidget(pselecao);
    layout->addWidget(painel_legenda);
    layout->addLayout(botoes);

    ligarSinais(legenda);
    menu();

    // A replaceable function: breceberClick calls whatever is stored here and skips the call when
    // it is empty.
    AbrirRecebimento = AbrirRecebimentoParcelas;
    // Opening: the rates of the configuration, an empty list.
    taxas = LerTaxas(servidor_);
    mostrarSelecao();
    mostrarLista(true);
    edit1->setFocus();
}

void Tfrmcontasreceber::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    // As wide as the screen, its frame was not: on an 800-pixel screen the right edge fell 4 pixels off.
    platform::ui::CaberNaTela(this);
}

QGridLayout *Tfrmcontasreceber::montarTopo() {
    // Customer, boleto and situation.
    edit1 = backoffice::Campo(this, "edit1");
    bt_localizar = backoffice::Botao(this, "bt_localizar", QStringLiteral("..."));
    // Without focus on click, the field being typed in keeps it and the focusChanged handler is
    // not set off.
    bt_localizar->setFocusPolicy(Qt::NoFocus);
    Edit3 = backoffice::Campo(this, "Edit3");
    // Read-only, but it still takes the focus, and Enter in it searches with the text of edit1.
    Edit3->setReadOnly(true);
    Edit3->setMaximumWidth(90);
    edit2 = backoffice::Campo(this, "edit2");
    for (auto *e : {edit1, Edit3, edit2})
        e->setStyleSheet(kCampoFoco);
    combo_situacao = new QComboBox(this);
    combo_situacao->setObjectName(QStringLiteral("combo_situacao"));
    // The order must match FiltroSituacao, because bfiltrarClick casts the selected index straight
    // to it.
    combo_situacao->addItems({QStringLiteral("Abertas"), QStringLiteral("Vencidas"),
                              QStringLiteral("Recebidas"), QStringLiteral("Todas")});
    lendereco = backoffice::Rotulo(this, "lendereco");
    lcpf = backoffice::Rotulo(this, "lcpf");
    llimite = backoffice::Rotulo(this, "llimite");

    auto *topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 0, 0);
    topo->addWidget(edit1, 0, 1);
    topo->addWidget(bt_localizar, 0, 2);
    topo->addWidget(Edit3, 0, 3);
    topo->addWidget(new QLabel(QStringLiteral("Boleto/Venda:"), this), 0, 4);
    topo->addWidget(edit2, 0, 5);
    topo->addWidget(new QLabel(QStringLiteral("Situação:"), this), 0, 6);
    topo->addWidget(combo_situacao, 0, 7);
    topo->addWidget(lendereco, 1, 1, 1, 3);
    topo->addWidget(lcpf, 1, 5);
    topo->addWidget(llimite, 1, 7);
    return topo;
}

// The order in which the tabs are added fixes their indexes: 0 titles, 1 receipts, 2 products.
// mostrarLista, Recebimentos, Produtos and the F1 command use these numbers.
void Tfrmcontasreceber::montarAbas() {
    // The tabs: titles, receipts, products and services.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    QStringList titulos;
    for (const char *c : kColunas)
        titulos << QString::fromUtf8(c);
    backoffice::PrepararGrade(wwDBGrid1, titulos);
    // Each column as wide as its head and values ("Data Compra", "Juros/Multa" and the sale numbers were
    // cut at 1024 x 768); the net value takes the room left.
    backoffice::ColunasNaLargura(wwDBGrid1, static_cast<int>(std::size(kColunas)) - 1);
    PageControl1->addTab(wwDBGrid1, QStringLiteral("Relação de Contas"));

    grid_recebimentos = new QTableWidget(this);
    grid_recebimentos->setObjectName(QStringLiteral("grid_recebimentos"));
    backoffice::PrepararGrade(grid_recebimentos, {QStringLiteral("DATA"), QStringLiteral("VALOR - R$")});
    PageControl1->addTab(grid_recebimentos, QStringLiteral("Recebimentos"));

    auto *produtos = new QWidget(this);
    grid_produtos = new QTableWidget(produtos);
    grid_produtos->setObjectName(QStringLiteral("grid_produtos"));
    backoffice::PrepararGrade(grid_produtos,
                              {QStringLiteral("CÓDIGO"), QStringLiteral("PRODUTO"), QStringLiteral("UN."),
                               QStringLiteral("QTDE."), QStringLiteral("SERIAL"), QStringLiteral("UNITÁRIO"),
                               QStringLiteral("TOTAL"), QStringLiteral("CST"), QStringLiteral("ICMS")});
    grid_servicos = new QTableWidget(produtos);
    grid_servicos->setObjectName(QStringLiteral("grid_servicos"));
    backoffice::PrepararGrade(grid_servicos, {QStringLiteral("CÓDIGO"), QStringLiteral("SERVIÇO"),
                                              QStringLiteral("VALOR"), QStringLiteral("TÉCNICO")});
    auto *lp = new QVBoxLayout(produtos);
    // Products get two thirds of the spare height and services one third.
    lp->addWidget(grid_produtos, 2);
    lp->addWidget(grid_servicos, 1);
    PageControl1->addTab(produtos, QStringLiteral("Produtos"));

    // Carries the notices of the receipts and products tabs, such as no title selected or nothing
    // received; hidden while there is nothing to say.
    painel_capa = backoffice::Rotulo(this, "painel_capa");
    painel_capa->setAlignment(Qt::AlignCenter);
    painel_capa->hide();

    // The current title's boleto number.
    FlatPanel5 = new QFrame(this);
    FlatPanel5->setObjectName(QStringLiteral("FlatPanel5"));
    FlatPanel5->setFrameShape(QFrame::StyledPanel);
    DBText2 = backoffice::Rotulo(FlatPanel5, "DBText2");
    DBText2->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so the mouse release is caught in eventFilter and passed to
    // DBText2Click.
    DBText2->installEventFilter(this);
    auto *lb = new QHBoxLayout(FlatPanel5);
    lb->addWidget(new QLabel(QStringLiteral("Nosso Número:"), FlatPanel5));
    lb->addWidget(DBText2, 1);
}

QGridLayout *Tfrmcontasreceber::montarTotais() {
    // Totals and the selection.
    rjuro = backoffice::Rotulo(this, "rjuro");
    rcredito = backoffice::Rotulo(this, "rcredito");
    rtotal = backoffice::Rotulo(this, "rtotal");
    rpago = backoffice::Rotulo(this, "rpago");
    roriginal = backoffice::Rotulo(this, "roriginal");
    rvalor = backoffice::Rotulo(this, "rvalor");
    auto *totais = new QGridLayout;
    const std::pair<const char *, QLabel *> rotulos[] = {{"Original:", roriginal}, {"Pago:", rpago},
                                                         {"Subtotal:", rvalor},    {"Juros/Multa:", rjuro},
                                                         {"Crédito:", rcredito},   {"Total:", rtotal}};
    // Each pair takes two columns of one row: "Original:" falls in 0 with its value in 1, and
    // "Total:" in 10 with its value in 11.
    int coluna = 0;
    for (const auto &[texto, rotulo] : rotulos) {
        totais->addWidget(new QLabel(QString::fromUtf8(texto), this), 0, coluna++);
        totais->addWidget(rotulo, 0, coluna++);
    }
    pselecao = new QFrame(this);
    pselecao->setObjectName(QStringLiteral("pselecao"));
    rconta = backoffice::Rotulo(pselecao, "rconta");
    rselecao = backoffice::Rotulo(pselecao, "rselecao");
    auto *ls = new QHBoxLayout(pselecao);
    ls->addWidget(new QLabel(QStringLiteral("Total das Prestações Selecionadas:"), pselecao));
    ls->addWidget(rconta);
    ls->addWidget(rselecao);
    return totais;
}

// The legend of the situations' icons and the rates; the button that shows it.
QPushButton *Tfrmcontasreceber::montarLegenda() {
    // The legend.
    painel_legenda = new QFrame(this);
    painel_legenda->setObjectName(QStringLiteral("painel_legenda"));
    painel_legenda->setFrameShape(QFrame::Box);
    ltaxa = backoffice::Rotulo(painel_legenda, "ltaxa");
    lmulta = backoffice::Rotulo(painel_legenda, "lmulta");
    lcarencia = backoffice::Rotulo(painel_legenda, "lcarencia");
    auto *ll = new QGridLayout(painel_legenda);
    int linha = 0;
    // The five situations take rows 0 to 4, the three rates rows 5 to 7 and the close button row
    // 8. linha moves on with the second cell of a row, so both cells share it.
    for (int s = 1; s <= 5; ++s) {
        auto *img = new QLabel(painel_legenda);
        img->setPixmap(icone(s).pixmap(12, 12));
        ll->addWidget(img, linha, 0);
        ll->addWidget(new QLabel(QString::fromUtf8(kLegenda[s - 1].nome), painel_legenda), linha++, 1);
    }
    ll->addWidget(new QLabel(QStringLiteral("Juros ao dia:"), painel_legenda), linha, 0);
    ll->addWidget(ltaxa, linha++, 1);
    ll->addWidget(new QLabel(QStringLiteral("Multa:"), painel_legenda), linha, 0);
    ll->addWidget(lmulta, linha++, 1);
    ll->addWidget(new QLabel(QStringLiteral("Carência:"), painel_legenda), linha, 0);
    ll->addWidget(lcarencia, linha++, 1);
    auto *fecharLegenda = backoffice::Botao(painel_legenda, "bfechar_legenda", QStringLiteral("&Fechar"));
    ll->addWidget(fecharLegenda, linha, 0, 1, 2);
    // Starts hidden: button1Click fills in the rates and shows it, and a new search hides it
    // again.
    painel_legenda->hide();
    auto *button1 = backoffice::Botao(this, "button1", QStringLiteral("&Legenda"));
    button1->setFocusPolicy(Qt::NoFocus);
    connect(fecharLegenda, &QPushButton::clicked, painel_legenda, &QWidget::hide);
    return button1;
}

QHBoxLayout *Tfrmcontasreceber::montarBotoes(QPushButton *legenda) {
    // Commands.
    breceber = backoffice::Botao(this, "breceber", QStringLiteral("F2 | Receber"));
    bliquidar = backoffice::Botao(this, "bliquidar", QStringLiteral("F3 | Liquidar"));
    bextornar = backoffice::Botao(this, "bextornar", QStringLiteral("F6 | Extornar"));
    brelatorios = backoffice::Botao(this, "brelatorios", QStringLiteral("F8 | Extrato"));
    bfechar = backoffice::Botao(this, "bfechar", QStringLiteral("ESC | Fechar"));
    auto *botoes = new QHBoxLayout;
    // The buttons do not take the focus when clicked. Fechar depends on this: it looks at whether
    // the grid has the focus, which a click on the close button would otherwise have taken away.
    for (auto *b : {breceber, bliquidar, bextornar, brelatorios, legenda, bfechar}) {
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    return botoes;
}

// Needs the widgets of all the panels to exist already, so the constructor calls it after building
// them.
void Tfrmcontasreceber::ligarSinais(QPushButton *legenda) {
    connect(bt_localizar, &QPushButton::clicked, this, [this] { LocalizarCliente(); });
    // activated fires on the user's choice and not on setCurrentIndex, which is why
    // ProximaSituacao calls bfiltrarClick itself.
    connect(combo_situacao, &QComboBox::activated, this, [this] { bfiltrarClick(); });
    connect(wwDBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int l) { Alternar(l); });
    // Also fires when the code moves the current cell, so the boleto number follows the row in
    // both cases.
    connect(wwDBGrid1, &QTableWidget::currentCellChanged, this, [this] { mostrarAtual(); });
    connect(wwDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c == cSituacao)
            button1Click();
    });
    connect(legenda, &QPushButton::clicked, this, [this] { button1Click(); });
    connect(breceber, &QPushButton::clicked, this, [this] { breceberClick(); });
    connect(bliquidar, &QPushButton::clicked, this, [this] { bliquidarClick(); });
    connect(bfechar, &QPushButton::clicked, this, [this] { Fechar(); });
    connect(bextornar, &QPushButton::clicked, this, [this] { Indisponivel("Extornar"); });
    connect(brelatorios, &QPushButton::clicked, this, [this] { Indisponivel("Extrato"); });
    // This signal covers the whole application: agora may belong to another window, or be null
    // when the program loses the focus. Giving this as the context ends the connection with the
    // window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        bfechar->setText(agora == wwDBGrid1 ? QStringLiteral("ESC | Retornar")
                                            : QStringLiteral("ESC | Fechar"));
        if (agora == edit2) {
            // Typing a boleto number leaves the customer's list.
            edit1->clear();
        } else if (agora == edit1 || agora == Edit3) {
            // The name is selected from either customer field, so typing in edit1 replaces the old
            // customer's name.
            edit1->selectAll();
        }
    });
    // The casts give the list one element type, which the loop needs. The filter lets these
    // widgets treat Enter, and the grid Space, before their own handling.
    for (QWidget *w : {static_cast<QWidget *>(edit1), static_cast<QWidget *>(Edit3),
                       static_cast<QWidget *>(edit2), static_cast<QWidget *>(wwDBGrid1)})
        w->installEventFilter(this);
}

Tfrmcontasreceber::~Tfrmcontasreceber() = default;

// The window's popup menu: its commands and their keys.
void Tfrmcontasreceber::menu() {
    // Each command becomes an action of the window, which serves both as shortcut and as entry of
    // the right-click menu, so text, key and action are kept together in one table row.
    struct Comando {
        const char *nome, *texto;
        QKeySequence tecla;
        std::function<void()> acao;
    };
    // Returns a function with its own copy of the tab index, since it runs long after this method
    // has ended.
    auto aba = [this](int i) { return [this, i] { PageControl1->setCurrentIndex(i); }; };
    // The commands this till does not carry say so, rather than doing nothing.
    auto nada = [this](const char *comando) { return [this, comando] { Indisponivel(comando); }; };
    const Comando comandos[] = {
        {"RelacaoContas1", "Relação de Contas", Qt::Key_F1, aba(0)},
        {"Receber1", "Receber", Qt::Key_F2, [this] { breceberClick(); }},
        {"Liquidar1", "Liquidar", Qt::Key_F3, [this] { bliquidarClick(); }},
        {"Incluir1", "Incluir", Qt::Key_F4, nada("Incluir")},
        {"Alterar1", "Alterar", Qt::Key_F5, nada("Alterar")},
        {"Extornar1", "Extornar", Qt::Key_F6, nada("Extornar")},
        {"Recebimentos1", "Recebimentos", Qt::Key_F7, [this] { Recebimentos(); }},
        {"Relatorios1", "Relatórios", Qt::Key_F8, nada("Extrato")},
        {"Produtos1", "Produtos", Qt::Key_F9, [this] { Produtos(); }},
        {"Localizar1", "Localizar", Qt::Key_F10, [this] { ProximaSituacao(); }},
        {"Excluir1", "Excluir", Qt::Key_Delete, nada("Excluir")},
        {"Renegociar1", "Renegociar", Qt::Key_F11, nada("Renegociar")},
        {"GerarBoletos1", "Gerar Boletos", Qt::Key_F12, nada("Gerar Boletos")},
        {"ImprimirCheque1", "Imprimir Cheque", QKeySequence(Qt::CTRL | Qt::Key_I), nada("Imprimir Cheque")},
        {"LocalizarCliente1", "Localizar Cliente", QKeySequence(Qt::CTRL | Qt::Key_L),
         [this] { LocalizarCliente(); }},
    };
    for (const auto &c : comandos) {
        auto *a = new QAction(QString::fromUtf8(c.texto), this);
        a->setObjectName(QString::fromLatin1(c.nome));
        a->setShortcut(c.tecla);
        // Window scope, so the function keys work from the fields as well as from the grid.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, c.acao);
        addAction(a);
    }
    // With this policy Qt builds the right-click menu from the actions added above, in their
    // order; no separate menu object is needed.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void Tfrmcontasreceber::Indisponivel(const char *comando) {
    CaixaMensagem(this, std::string("Função \"") + comando + "\" indisponível neste caixa.", "Atenção",
                  Tipo::Info);
}

// Returning true consumes the event, so neither the widget nor the dialog acts on the same key
// again. What is not handled here goes on to the base class.
bool Tfrmcontasreceber::eventFilter(QObject *alvo, QEvent *evento) {
    if (evento->type() == QEvent::MouseButtonRelease && alvo == DBText2) {
        DBText2Click();
        return true;
    }
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, evento);
    const int k = static_cast<QKeyEvent *>(evento)->key();
    if (alvo == wwDBGrid1) {
        // Space ticks or unticks the current row; with no current row, -1 reaches Alternar, which
        // ignores it.
        if (k == Qt::Key_Space) {
            Alternar(wwDBGrid1->currentRow());
            return true;
        }
        if (backoffice::TeclaEnter(k)) {
            breceberClick();
            return true;
        }
    } else if (backoffice::TeclaEnter(k)) {
        if (alvo == edit1 || alvo == Edit3) {
            BuscarCliente();
            return true;
        }
        if (alvo == edit2) {
            // Enter in an empty number field goes back to the customer field instead of starting a
            // search.
            if (edit2->text().trimmed().isEmpty()) {
                FocarControle(edit1);
            } else {
                // A boleto typed again after a search is a new search, not the last customer's list.
                edit1->clear();
                bfiltrarClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

// Keeps the customer and the two fields in step, so that bfiltrarClick, called next by the
// searches, takes the customer path. The code also goes to the shared module state.
void Tfrmcontasreceber::definirCliente(const ClienteReceber &c) {
    cliente = c;
    edit1->setText(Q(c.nome));
    Edit3->setText(Q(c.codigo));
    ctx_.modulo.ClienteSelCodigo = c.codigo;
}

// Tries the text as a code first and then as a name. One match is taken at once, several open the
// search window, and none gives a message with the focus back on the field.
void Tfrmcontasreceber::BuscarCliente() {
    const std::string texto = edit1->text().trimmed().toStdString();
    // A typed 12 becomes 000012. An empty field becomes 000000, which is not looked up as a code.
    // The length is then measured through QString, so accented letters count as one character and
    // not as their UTF-8 bytes.
    const std::string codigo = app::CompletaZeros(texto, 6);
    // A customer's code has six characters: a longer text (a name) is looked up by name only.
    if (codigo != "000000" && QString::fromStdString(codigo).size() <= 6)
        if (auto c = ClientePorCodigo(servidor_, codigo)) {
            definirCliente(*c);
            bfiltrarClick();
            return;
        }
    const std::string nome = base::Maiusculas(texto);
    const auto achados = ClientesPorNome(servidor_, nome);
    if (achados.empty()) {
        CaixaMensagem(this, "Cliente não encontrado!", "Atenção!", Tipo::Erro);
        FocarControle(edit1);
        return;
    }
    if (achados.size() == 1) {
        definirCliente(achados.front());
        bfiltrarClick();
        return;
    }
    // The search window receives no argument for the name: it is left in the module state before
    // the window opens.
    ctx_.modulo.ClienteFiltro = nome;
    LocalizarCliente();
}

// The choice comes back through ClienteSelCodigo. It is cleared first, so an empty value after the
// window closes means nobody was chosen, and the previous customer is not taken for a choice.
void Tfrmcontasreceber::LocalizarCliente() {
    ctx_.modulo.ClienteSelCodigo.clear();
    {
        backoffice::Tfrmxloc_cliente picker(ctx_, this);
        picker.exec();
    }
    const std::string escolhido = ctx_.modulo.ClienteSelCodigo;
    if (escolhido.empty()) {
        FocarControle(edit1);
        return;
    }
    if (auto c = ClientePorCodigo(servidor_, app::CompletaZeros(escolhido, 6))) {
        definirCliente(*c);
        bfiltrarClick();
    } else {
        CaixaMensagem(this, "Cliente não encontrado!", "Atenção!", Tipo::Erro);
        FocarControle(edit1);
    }
}

// Runs the current search with the chosen situation. It is also the way to refresh, called after a
// receipt or a change of situation, so it works from the fields alone and takes no arguments.
void Tfrmcontasreceber::bfiltrarClick() {
    const auto filtro = static_cast<FiltroSituacao>(combo_situacao->currentIndex());
    painel_legenda->hide();
    // cliente outlives a cleared field, so the text is tested too: an empty edit1 sends the search
    // to the number.
    if (cliente && !edit1->text().trimmed().isEmpty()) {
        QRCr = TitulosDoCliente(servidor_, cliente->codigo, filtro, Hoje, taxas);
        // A blocked customer who owes nothing any more is active again.
        if (QRCr.empty() && cliente->situacao == 3 && DesbloquearClienteQuitado(servidor_, cliente->codigo))
            cliente->situacao = 1;
        mostrarLista(true);
        return;
    }
    QString texto = edit2->text().trimmed();
    // With neither customer nor number the list is emptied without a message.
    if (texto.isEmpty()) {
        QRCr.clear();
        mostrarLista(true);
        return;
    }
    // Emptied before searching, so a number that is not found, or an abandoned choice, leaves an
    // empty list and not the previous titles.
    QRCr.clear();
    std::vector<TituloReceber> achados;
    // Text that looks like a title code is completed to the full code, shown that way in the field
    // and searched as a code; other text is searched as a boleto number.
    if (PareceCodigoTitulo(texto.toStdString())) {
        texto = Q(CodigoTituloDigitado(texto.toStdString()));
        edit2->setText(texto);
        achados = TitulosPorCodigo(servidor_, texto.toStdString(), filtro, Hoje, taxas);
    } else {
        achados = TitulosPorBoleto(servidor_, texto.toStdString(), filtro, Hoje, taxas);
    }
    if (achados.empty()) {
        mostrarLista(false);
        CaixaMensagem(this, "Boleto não encontrado!", "Aviso", Tipo::Aviso);
        FocarControle(edit2);
        return;
    }
    if (achados.size() > 1) {
        // The picker of several titles answers through the same module field as the customer
        // search, but here the value is a boleto number. Clearing it first makes an empty value
        // mean that nothing was picked.
        ctx_.modulo.ClienteSelCodigo.clear();
        {
            Tfrmcontasreceber_boleto_achado picker(ctx_, achados, this);
            picker.exec();
        }
        if (ctx_.modulo.ClienteSelCodigo.empty()) {
            mostrarLista(false);
            return;
        }
        edit2->setText(Q(ctx_.modulo.ClienteSelCodigo));
        // Searches again by the picked number, with the same situation, instead of filtering the
        // titles found before.
        achados = TitulosPorBoleto(servidor_, ctx_.modulo.ClienteSelCodigo, filtro, Hoje, taxas);
        if (achados.empty()) {
            mostrarLista(false);
            return;
        }
    }
    // The header shows the customer of the first title found. With edit1 filled again, a later
    // change of situation or a receipt lists the titles of this customer, no longer just the
    // number searched.
    if (auto c = ClientePorCodigo(servidor_, achados.front().CODCLIENTE)) {
        cliente = c;
        edit1->setText(Q(c->nome));
        Edit3->setText(Q(c->codigo));
    }
    // Moved last, since the customer lookup above still reads the first title.
    QRCr = std::move(achados);
    mostrarLista(false);
}

// Rebuilds the grid, the customer's details, the totals and the selection from QRCr, which the
// caller has already loaded. porCliente changes nothing in the rows; it is passed on to Totalizar.
void Tfrmcontasreceber::mostrarLista(bool porCliente) {
    // The selection lives only in this list: a new list starts unmarked.
    for (auto &t : QRCr)
        t.FILTRO = 0;
    if (cliente) {
        lendereco->setText(
            Q(cliente->endereco + " " + cliente->bairro + " - " + cliente->cidade + "/" + cliente->uf));
        lcpf->setText(Q(cliente->cpf));
        llimite->setText(dinheiro(cliente->limite));
    } else {
        lendereco->clear();
        lcpf->clear();
        llimite->clear();
    }
    wwDBGrid1->setRowCount(static_cast<int>(QRCr.size()));
    for (int i = 0; i < wwDBGrid1->rowCount(); ++i) {
        const auto &t = QRCr[static_cast<size_t>(i)];
        auto *marca = celula({});
        // Setting a state is what makes the cell show a check box. Later changes come from
        // Alternar.
        marca->setCheckState(Qt::Unchecked);
        wwDBGrid1->setItem(i, cFiltro, marca);
        auto *sit = celula({});
        sit->setIcon(icone(t.SITUACAO2));
        // The cell has no text, so the situation number is stored with it as data.
        sit->setData(Qt::UserRole, t.SITUACAO2);
        if (t.SITUACAO2 >= 1 && t.SITUACAO2 <= 5)
            sit->setToolTip(QString::fromUtf8(kLegenda[t.SITUACAO2 - 1].nome));
        wwDBGrid1->setItem(i, cSituacao, sit);
        wwDBGrid1->setItem(i, cEmissao, celula(t.DATA_EMISSAO.toString("dd/MM/yyyy")));
        wwDBGrid1->setItem(i, cCodigo, celula(Q(t.CODIGO)));
        wwDBGrid1->setItem(i, cVencimento, celula(t.DATA_VENCIMENTO.toString("dd/MM/yyyy")));
        wwDBGrid1->setItem(i, cDocumento, celula(Q(t.DOCUMENTO)));
        wwDBGrid1->setItem(i, cOriginal, celula(dinheiro(t.VALOR_ORIGINAL), true));
        wwDBGrid1->setItem(i, cPago, celula(dinheiro(t.VALOR_PAGO), true));
        wwDBGrid1->setItem(i, cAtual, celula(dinheiro(t.VALOR_ATUAL), true));
        // Blank when the title is flagged as having no interest value, so that it can be told
        // apart from an interest of zero.
        wwDBGrid1->setItem(i, cJuros, celula(t.JurosVazio ? QString() : dinheiro(t.JUROS), true));
        wwDBGrid1->setItem(i, cDias, celula(QString::number(t.DIAS), true));
        wwDBGrid1->setItem(i, cRestante, celula(dinheiro(t.RESTANTE), true));
    }
    const auto totais = Totalizar(QRCr, porCliente);
    rjuro->setText(dinheiro(totais.rjuro));
    rcredito->setText(dinheiro(totais.rcredito));
    rtotal->setText(dinheiro(totais.rtotal));
    rpago->setText(dinheiro(totais.rpago));
    roriginal->setText(dinheiro(totais.roriginal));
    rvalor->setText(dinheiro(totais.rvalor));
    // Goes with the FILTRO reset above: titles unmarked while selecao kept its sums would leave a
    // total with no ticked row behind it.
    selecao.Limpar();
    mostrarSelecao();
    // The other two tabs may still hold rows of a title from the previous list, so the window
    // returns to the titles.
    PageControl1->setCurrentIndex(0);
    painel_capa->hide();
    if (!QRCr.empty())
        wwDBGrid1->setCurrentCell(0, cCodigo);
    // Called directly because currentCellChanged does not fire when the current cell stays the
    // same, and an empty list must clear the boleto number too.
    mostrarAtual();
}

void Tfrmcontasreceber::mostrarSelecao() {
    rconta->setText(QString::number(selecao.rconta));
    rselecao->setText(dinheiro(selecao.rselecao));
    // Visibility follows the amount and not the number of titles selected.
    pselecao->setVisible(selecao.rselecao != 0);
}

// Points into QRCr, so it holds until the next search replaces the list; null when no row is
// current.
TituloReceber *Tfrmcontasreceber::atual() {
    const int r = wwDBGrid1->currentRow();
    return r >= 0 && r < static_cast<int>(QRCr.size()) ? &QRCr[static_cast<size_t>(r)] : nullptr;
}

void Tfrmcontasreceber::mostrarAtual() {
    const auto *t = atual();
    DBText2->setText(t ? Q(t->NOSSONUMERO) : QString());
    // The panel stands out while the title has a boleto number.
    FlatPanel5->setStyleSheet(
        t && !t->NOSSONUMERO.empty()
            ? QStringLiteral("QFrame#FlatPanel5 { background-color: rgb(255, 255, 160); }")
            : QString());
}

// The one place that flips a tick. selecao changes the title's FILTRO and the sums, then the check
// box is set from FILTRO, so the three agree. Rows out of range, such as -1 with nothing current,
// are ignored.
void Tfrmcontasreceber::Alternar(int linha) {
    if (linha < 0 || linha >= static_cast<int>(QRCr.size()))
        return;
    auto &t = QRCr[static_cast<size_t>(linha)];
    selecao.Alternar(t);
    if (auto *i = wwDBGrid1->item(linha, cFiltro))
        i->setCheckState(t.FILTRO == 1 ? Qt::Checked : Qt::Unchecked);
    mostrarSelecao();
}

// Selects the whole list and goes on as if receiving. Sums and marks are zeroed first because
// Alternar flips: marks of 1, 0, 1 would otherwise become 0, 1, 0 instead of three ticks.
void Tfrmcontasreceber::bliquidarClick() {
    selecao.Limpar();
    for (int i = 0; i < static_cast<int>(QRCr.size()); ++i) {
        QRCr[static_cast<size_t>(i)].FILTRO = 0;
        Alternar(i);
    }
    breceberClick();
}

void Tfrmcontasreceber::breceberClick() {
    // With nothing selected the current row is taken, so F2 or Enter on a title receives it
    // without ticking it first. This happens before the till is checked, so the row stays ticked
    // if the till is closed.
    if (selecao.rselecao == 0)
        Alternar(wwDBGrid1->currentRow());
    if (!CaixaAberto(servidor_, ctx_.modulo.CodCaixa)) {
        CaixaMensagem(this, "Este caixa está fechado! Favor verificar...", "Atenção", Tipo::Aviso);
        return;
    }
    // Reached with no title when the list is empty or no row is current, as Alternar then did
    // nothing.
    if (selecao.rconta == 0) {
        CaixaMensagem(this, "Não tem nenhuma conta selecionada!", "Atenção", Tipo::Aviso);
        return;
    }
    // The credit label changes from the credit of the list to that of the selected titles while
    // receiving; the reload below puts the list's figure back.
    rcredito->setText(dinheiro(selecao.SelecaoCredito));
    if (AbrirRecebimento)
        AbrirRecebimento(*this);
    // Reloads whether or not anything was received, since the receiving window reports no result
    // here. The ticks are gone afterwards.
    bfiltrarClick();
    if (!QRCr.empty())
        wwDBGrid1->setCurrentCell(0, cCodigo);
}

void Tfrmcontasreceber::Recebimentos() {
    PageControl1->setCurrentIndex(1);
    // Emptied before the title is looked up, so the early return leaves no receipts of another
    // title under the notice.
    grid_recebimentos->setRowCount(0);
    const auto *t = atual();
    if (!t) {
        painel_capa->setText(QStringLiteral("Não tem nenhuma conta selecionada!"));
        painel_capa->show();
        return;
    }
    const auto linhas = RecebimentosDoTitulo(servidor_, *t);
    grid_recebimentos->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < grid_recebimentos->rowCount(); ++i) {
        const auto &r = linhas[static_cast<size_t>(i)];
        preencher(grid_recebimentos, i, {r.DATA.toString("dd/MM/yyyy"), dinheiro(r.VALOR_PAGO)});
    }
    if (linhas.empty()) {
        painel_capa->setText(QStringLiteral("Esta conta não possue nenhum recebimento!"));
        painel_capa->show();
    } else {
        painel_capa->hide();
    }
}

void Tfrmcontasreceber::Produtos() {
    PageControl1->setCurrentIndex(2);
    grid_produtos->setRowCount(0);
    grid_servicos->setRowCount(0);
    const auto *t = atual();
    if (!t) {
        painel_capa->setText(QStringLiteral("Não tem nenhuma conta selecionada!"));
        painel_capa->show();
        return;
    }
    try {
        // Both queries run before either grid is filled, so a failure in one leaves the two grids
        // empty under the error notice instead of half the data.
        const auto produtos = ProdutosDoTitulo(servidor_, *t);
        const auto servicos = ServicosDoTitulo(servidor_, *t);
        grid_produtos->setRowCount(static_cast<int>(produtos.size()));
        for (int i = 0; i < grid_produtos->rowCount(); ++i) {
            const auto &p = produtos[static_cast<size_t>(i)];
            // Quantities carry three decimals with a comma, so 1.5 shows as "1,500"; the values
            // are cents.
            preencher(grid_produtos, i,
                      {Q(p.CODPRODUTO), Q(p.produto), Q(p.UNIDADE),
                       QString::number(p.QTDE, 'f', 3).replace('.', ','), Q(p.SERIAL), dinheiro(p.UNITARIO),
                       dinheiro(p.TOTAL), Q(p.CST), Q(p.ALIQUOTA)});
        }
        grid_servicos->setRowCount(static_cast<int>(servicos.size()));
        for (int i = 0; i < grid_servicos->rowCount(); ++i) {
            const auto &s = servicos[static_cast<size_t>(i)];
            preencher(grid_servicos, i, {Q(s.CODSERVICO), Q(s.SERVICO), dinheiro(s.VALOR), Q(s.TECNICO)});
        }
        painel_capa->hide();
    } catch (const std::exception &) {
        painel_capa->setText(QStringLiteral("Houve erro no filtro! Verifique os Dados!"));
        painel_capa->show();
    }
}

void Tfrmcontasreceber::ProximaSituacao() {
    // Wraps around at the end: 0, 1, 2, 3 and back to 0 with the four situations of the list.
    combo_situacao->setCurrentIndex((combo_situacao->currentIndex() + 1) % combo_situacao->count());
    bfiltrarClick();
}

// Changes the boleto number of the current title. The supervisor's password is asked until it is
// accepted once; the flag then spares it for later changes in this window.
void Tfrmcontasreceber::DBText2Click() {
    auto *t = atual();
    if (!t)
        return;
    if (!SupervisorNossoNumero) {
        // Without a password function the answer is false, so the number cannot be changed.
        SupervisorNossoNumero = senhaSupervisor_ && senhaSupervisor_();
        if (!SupervisorNossoNumero)
            return;
    }
    // The input box edits a copy, so giving up leaves the title as it was.
    std::string numero = t->NOSSONUMERO;
    if (!app::CaixaEntradaMascara("Alterar Boleto", "Informe o \"Nosso Número\":", "", false, numero, this))
        return;
    // The database comes first: if the update throws, the list still shows the old number.
    AlterarNossoNumero(servidor_, t->CODIGO, numero);
    t->NOSSONUMERO = numero;
    mostrarAtual();
}

// Fills the rates in at each opening of the legend. The daily interest is shown as an amount in R$
// or as a percentage, depending on JurosDinheiro; the fine is a percentage and the grace period a
// number of days.
void Tfrmcontasreceber::button1Click() {
    ltaxa->setText(taxas.JurosDinheiro ? Q("R$ " + base::FormatarValorBr(taxas.TaxaJuros, "###,###,##0.00"))
                                       : Q(base::NumeroParaTexto(taxas.TaxaJuros, ',') + "%"));
    lmulta->setText(Q(base::NumeroParaTexto(taxas.TaxaMulta, ',') + "%"));
    lcarencia->setText(QString::number(taxas.CarenciaJuros) + QStringLiteral(" dia(s)"));
    painel_legenda->show();
}

// Leaves in two steps: from the grid the first call returns to the customer field, and the window
// closes when the focus is elsewhere. The button's text, changed with the focus, tells which of
// the two comes next.
void Tfrmcontasreceber::Fechar() {
    if (wwDBGrid1->hasFocus()) {
        FocarControle(edit1);
        return;
    }
    QDialog::reject();
}

// Stores the function that opens this window for a sale session. The session is captured by
// reference, which holds because exec blocks and the window is gone before the function returns.
void RegistrarJanelaContasReceber() {
    sale::JanelaContasReceberRegistrada() = [](sale::SaleSession &sessao) {
        Tfrmcontasreceber janela(
            sessao.contexto(), sessao.retaguarda.BaseServidor(),
            [&sessao] { return sessao.janelas().SenhaSupervisor(); }, sessao.relogio().Agora().date(),
            QApplication::activeWindow());
        // The raw receipt goes to the till's receipt printer; a till without one keeps it as a PDF.
        if (sessao.principal().TipoImpressora == app::TImpressora::NaoFiscal)
            janela.ImprimeLinha = [&sessao](const std::string &porta, const std::string &linha) {
                // The printer answers with a text, and anything other than "OK" is thrown as an
                // error, so a failed line stops the receipt at that point.
                if (const std::string r = sessao.impressora().ImprimeLinha(porta, linha); r != "OK")
                    throw std::runtime_error(r);
            };
        // Centred over the sale screen: its heading (till, operator, state) stays in sight.
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        janela.exec();
    };
}

} // namespace zv::orders
