/*
 * Shows the closing summary of a till or operator period and closes that period. The first show
 * sets the limits and montarResumo builds the summary into resumo_, from which the closing grid,
 * the printed report and the stored till closing all draw. Filtering by dates rebuilds it for
 * viewing and printing. Closing keeps a fixed order: supervisor password, printing, database, and
 * after that files, flags and messages, so that an error in printing or in the database leaves the
 * period open. Password, fiscal menu, report output and program end are callbacks held by the
 * window.
 */
#include "backoffice/frmCaixa_Fechamento.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmDialog.h"
#include "app/frmmodulo.h"
#include "backoffice/FechamentoCaixa.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/frm_conf.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/DataSet.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/ui/Cores.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace zv::backoffice {

using platform::db::Query;
using platform::os::JuntarCaminho;
using platform::os::PastaDoPrograma;

namespace {

// The column count follows the header list. The grid starts without rows; montarResumo and
// preencherGrade add them later.
QTableWidget *grade(const char *nome, const QStringList &colunas) {
    auto *g = new QTableWidget(0, static_cast<int>(colunas.size()));
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colunas);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A button in the Tab order (Space presses it) and, when given one, on the key its caption shows.
QPushButton *botao(const char *nome, const QString &texto, bool visivel = true, QKeySequence tecla = {}) {
    auto *b = new QPushButton(texto);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    // A button takes its shortcut from an & in its caption when the text is set, so an explicit
    // key has to come after the text. "ESC | &Sair" passes no key and keeps Alt+S.
    if (!tecla.isEmpty())
        b->setShortcut(tecla);
    b->setVisible(visivel);
    return b;
}

// Only the day can be seen and edited; btnfiltrar_periodoClick sets the times of the period's
// limits itself.
QDateTimeEdit *campoData(const char *nome) {
    auto *d = new QDateTimeEdit;
    d->setObjectName(QString::fromLatin1(nome));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// The widgets laid one after another; a null one stands for the stretch between them.
template <typename Layout> Layout *emSequencia(Layout *layout, std::initializer_list<QWidget *> widgets) {
    for (QWidget *w : widgets) {
        if (w)
            layout->addWidget(w);
        else
            layout->addStretch();
    }
    // Handed back so that a layout can be created, filled and stored or placed in a single
    // expression.
    return layout;
}

// Peds.txt and Comandos, which btfecharClick clears, lie under this folder: a PrefixoSistema of
// abc gives abc_module inside the program's folder.
std::string pastaModulo(const app::TContexto &ctx) {
    return JuntarCaminho(PastaDoPrograma(), ctx.modulo.PrefixoSistema + "_module");
}

} // namespace

// Builds the widgets without any figures. The period is worked out at the first show, so
// bFecharCaixa and the callbacks may still change between construction and then.
TfrmCaixa_Fechamento::TfrmCaixa_Fechamento(app::TContexto &contexto, QWidget *pai)
    : QDialog(pai), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmCaixa_Fechamento"));
    setWindowTitle(QStringLiteral("Caixa - Fechamento"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowFullScreen);
    // The default leaves the event loop with code 0. btfecharClick calls it as its last step, and
    // an empty function there means the program stays open.
    EncerrarPrograma = [] { QCoreApplication::exit(0); };

    pnTitulo = new QLabel(QStringLiteral("Fechamento do CAIXA"));
    pnTitulo->setObjectName(QStringLiteral("pnTitulo"));
    pnTitulo->setAlignment(Qt::AlignCenter);
    QFont fonte = pnTitulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    pnTitulo->setFont(fonte);

    ed_data = campoData("ed_data");
    ed_operador = new QLineEdit;
    ed_operador->setObjectName(QStringLiteral("ed_operador"));
    ed_ecf = new QLineEdit;
    ed_ecf->setObjectName(QStringLiteral("ed_ecf"));
    lb_operador = new QLabel(QStringLiteral("Operador:"));
    for (QWidget *campo : {static_cast<QWidget *>(ed_data), static_cast<QWidget *>(ed_operador),
                           static_cast<QWidget *>(ed_ecf)}) {
        platform::ui::SomenteLeitura(campo);
        campo->setMaximumWidth(260);
    }
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Data do Movimento:"), ed_data);
    campos->addRow(lb_operador, ed_operador);
    campos->addRow(QStringLiteral("Número do Caixa:"), ed_ecf);

    btnselecionar_periodo = botao("btnselecionar_periodo", QStringLiteral("F7 Selecionar outro período..."),
                                  true, QKeySequence(Qt::Key_F7));
    gb_periodo = new QGroupBox(QStringLiteral("Período "));
    gb_periodo->setObjectName(QStringLiteral("gb_periodo"));
    dtp_inicio = campoData("dtp_inicio");
    dtp_final = campoData("dtp_final");
    btnfiltrar_periodo =
        botao("btnfiltrar_periodo", QStringLiteral("F9 Filtrar"), true, QKeySequence(Qt::Key_F9));
    // Enter in a date moves to the next one and, in the last, filters.
    dtp_inicio->installEventFilter(this);
    dtp_final->installEventFilter(this);
    emSequencia(new QHBoxLayout(gb_periodo),
                {new QLabel(QStringLiteral("De")), dtp_inicio, new QLabel(QStringLiteral("Até")), dtp_final,
                 btnfiltrar_periodo});
    // Hidden until the supervisor's password is given. Qt does not fire the shortcut of a hidden
    // button, so F9 filters nothing before that.
    gb_periodo->setVisible(false);

    // Left buttons; the hidden ones have no tab to show.
    btnFechamento = botao("btnFechamento", QStringLiteral("F4 Fechamento"), true, QKeySequence(Qt::Key_F4));
    btn245800 = botao("btn245800", QStringLiteral("F5 Outros"), true, QKeySequence(Qt::Key_F5));
    btn2477aas = botao("btn2477aas", QStringLiteral("F6 Formas Pagto."), true, QKeySequence(Qt::Key_F6));
    auto *esquerda = emSequencia(
        new QVBoxLayout,
        {btnFechamento, btn245800, btn2477aas, botao("btn2454f", "Mesas Abertas", false),
         botao("btn245888", "Davs", false), botao("btn247789", "Pré Vendas", false),
         botao("btnAliquotas", "Alíquotas", false), botao("btnResumo", "Resumo", false), nullptr});

    // montarResumo fills the first two of the four columns, and btnImpirmirClick reads the same
    // two back for the report.
    GridFechamento = grade("GridFechamento", {"Forma", "Valor", "", ""});
    grid_outros = grade("grid_outros", {"ID", "Descrição", "Valor-R$"});
    grid_forma = grade("grid_forma", {"ID", "Descrição", "Valor-R$"});
    // Each label and value whole, on one line: the columns as wide as their contents.
    ColunasNaLargura(GridFechamento, 3);
    ColunasNaLargura(grid_outros, 1);
    ColunasNaLargura(grid_forma, 1);
    // Tab leaves the grids for the buttons; the arrows move inside them.
    for (QTableWidget *g : {GridFechamento, grid_outros, grid_forma})
        g->setTabKeyNavigation(false);
    // The order in which the pages are added is the index the three tab buttons pass to
    // mostrarPagina: 0 closing, 1 non-fiscal movements, 2 payment forms. Adding a page in between
    // shifts them.
    paginas = new QStackedWidget;
    paginas->setObjectName(QStringLiteral("paginas"));
    auto *pagFechamento = new QWidget;
    (new QVBoxLayout(pagFechamento))->addWidget(GridFechamento);
    paginas->addWidget(pagFechamento);
    paginas->addWidget(grid_outros);
    paginas->addWidget(grid_forma);

    // F2 and Esc are the pop-up menu's keys.
    btnImpirmir = botao("btnImpirmir", QStringLiteral("F3 Leitura X"), true, QKeySequence(Qt::Key_F3));
    // Were the button given F2 as well, Qt would find two takers for the key in one window, treat
    // it as ambiguous and run neither action.
    btfechar = botao("btfechar", QStringLiteral("F2 Fechar Caixa"));
    AdvGlowButton4 = botao("AdvGlowButton4", QStringLiteral("ESC | &Sair"));
    auto *rodape = emSequencia(new QHBoxLayout, {btnImpirmir, nullptr, btfechar, AdvGlowButton4});

    auto *centro = new QHBoxLayout;
    centro->addLayout(esquerda);
    centro->addWidget(paginas, 1);
    auto *topo = new QHBoxLayout;
    topo->addLayout(campos);
    topo->addWidget(btnselecionar_periodo);
    topo->addWidget(gb_periodo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnTitulo);
    layout->addLayout(topo);
    layout->addLayout(centro, 1);
    layout->addLayout(rodape);

    montarMenu();

    connect(btnselecionar_periodo, &QPushButton::clicked, this, [this] { btnselecionar_periodoClick(); });
    connect(btnfiltrar_periodo, &QPushButton::clicked, this, [this] { btnfiltrar_periodoClick(); });
    connect(btnFechamento, &QPushButton::clicked, this, [this] { btnFechamentoClick(); });
    connect(btn245800, &QPushButton::clicked, this, [this] { btn245800Click(); });
    connect(btn2477aas, &QPushButton::clicked, this, [this] { btn2477aasClick(); });
    connect(btfechar, &QPushButton::clicked, this, [this] { btfecharClick(); });
    connect(AdvGlowButton4, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnImpirmir, &QPushButton::clicked, this, [this] {
        // A missing template or printer is told to the operator; the window stays as it was.
        try {
            // The argument decides the kind of report: this button gives a Leitura X, while
            // btfechar gives the closing report with its own title and number of copies.
            btnImpirmirClick(btnImpirmir);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao imprimir a Leitura X: ") + e.what());
            app::ExibeDialogo(ctx_, e.what(), "Zorvana", app::tdtErro, true);
        }
    });

    // FormCreate.
    CodOperadorFechamento = ctx_.principal.CodOperador;
    const int tipoZ = parametro("TIPO_Z");
    // The blind modes: the operator closes without seeing the computed totals.
    if (tipoZ == 2 || tipoZ == 3)
        GridFechamento->setVisible(false);
}

// The window's keys live on its pop-up menu.
void TfrmCaixa_Fechamento::montarMenu() {
    pop_fechamento = new QMenu(this);
    pop_fechamento->setObjectName(QStringLiteral("pop_fechamento"));
    auto *infoEcf = pop_fechamento->addMenu(QStringLiteral("Informações do ECF"));
    const auto acao = [this](QMenu *menu, const char *nome, const QString &texto, QKeySequence tecla,
                             std::function<void()> f) {
        auto *a = menu->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        // Only an action with a key is added to the window, which lets the key work while the menu
        // is closed. The two ECF items have no key and are reached through the menu alone.
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    };
    acao(infoEcf, "VendaBruta1", QStringLiteral("Venda Bruta "), {}, [this] { VendaBruta1Click(); });
    acao(infoEcf, "otalizadorGeral1", QStringLiteral("Totalizador Geral"), {},
         [this] { otalizadorGeral1Click(); });
    acao(pop_fechamento, "MenuFiscal1", QStringLiteral("Menu Fiscal"), QKeySequence(Qt::Key_F8), [this] {
        // Without a callback F8 does nothing.
        if (MenuFiscal)
            MenuFiscal();
    });
    acao(pop_fechamento, "Cancelar1", QStringLiteral("Cancelar"), QKeySequence(Qt::Key_Escape),
         [this] { reject(); });
    acao(pop_fechamento, "F1", QStringLiteral("Fechamento"), QKeySequence(Qt::Key_F2), [this] { F1Click(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pop_fechamento->popup(mapToGlobal(p)); });
}

TfrmCaixa_Fechamento::~TfrmCaixa_Fechamento() = default;

// Reads one PARAMETROS column of this till and answers 0 when there is no frmmodulo. Zero does not
// mean off for all columns: ENVIA_EST at 0 sends the minimum stock mail and IMP_ENC at 0 prints
// the report, while TIPO_Z at 0 picks the simple summary.
int TfrmCaixa_Fechamento::parametro(const char *coluna) const {
    if (!ctx_.frmmodulo)
        return 0;
    return ctx_.frmmodulo->RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", ctx_.modulo.CodCaixa);
}

void TfrmCaixa_Fechamento::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    // Only the first show builds the summary. A later one, after the window was hidden for
    // instance, keeps a filtered period and, with TIPO_Z 3, does not ask for the blind count
    // again.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TfrmCaixa_Fechamento::FormShow() {
    const auto &p = ctx_.principal;
    // 1.
    lb_operador->setVisible(!bFecharCaixa);
    ed_operador->setVisible(!bFecharCaixa);
    if (bFecharCaixa) {
        btfechar->setText(QStringLiteral("F2 Fechar Caixa"));
        InicioPeriodo = p.DataAbertura;
        pnTitulo->setText(QStringLiteral("Fechamento do CAIXA"));
    } else {
        btfechar->setText(QStringLiteral("F2 Fechar Operador"));
        InicioPeriodo = p.DataOperador;
        pnTitulo->setText(QStringLiteral("Fechamento do OPERADOR"));
    }
    ed_data->setDateTime(InicioPeriodo);
    // 2. The end of tomorrow.
    FimPeriodo = QDateTime(QDate::currentDate().addDays(1), QTime(23, 59, 59));
    // 3.
    ed_operador->setText(QString::fromStdString(p.NomeOperador));
    // montarResumo reads the till number and the operator's name back from these fields, so they
    // are filled before it runs, the name even when a till closing hides its field.
    ed_ecf->setText(QString::number(ctx_.modulo.CodCaixa));
    // The till number and the operator's name of the closing row are fixed here; btfecharClick
    // uses these copies and not the fields, which the period filter writes again.
    CodCaixaFechamento = ctx_.modulo.CodCaixa;
    NomeOperadorFechamento = p.NomeOperador;
    // 4-5.
    montarResumo();
    btnFechamentoClick();
}

void TfrmCaixa_Fechamento::montarResumo() {
    auto &local = ctx_.frmmodulo->Local();
    // Agora is left empty, which makes the summary take the current moment.
    ParametrosFechamento p;
    LerParametrosFechamento(local, ctx_.modulo.CodCaixa, p);
    p.InicioPeriodo = InicioPeriodo;
    p.FimPeriodo = FimPeriodo;
    p.bFecharCaixa = bFecharCaixa;
    p.CodOperadorFechamento = CodOperadorFechamento;
    p.FechamentoAgruparVendedor = ctx_.modulo.FechamentoAgruparVendedor;
    p.EmitenteCNPJ = ctx_.modulo.EmitenteCNPJ;
    p.CodCaixa = ed_ecf->text().toStdString();
    p.NomeOperador = ed_operador->text().toStdString();
    // Records whether the blind count was answered. The function below holds it by reference,
    // which works because p, the function and this variable all end with this call.
    bool contado = false;
    p.conferencia = [&contado, conferencia = ConferenciaNaTela(ctx_, this)](const ResultadoFechamento &r) {
        auto divergencias = conferencia(r);
        contado = divergencias.has_value();
        return divergencias;
    };
    // The blind modes keep the computed totals out of sight until a count is recorded.
    const bool cego = p.TIPO_Z == 2 || p.TIPO_Z == 3;
    // Emptied before the build, so that an error or an unanswered count leaves no totals of an
    // earlier period in view. With TIPO_Z 2 no count is asked, contado stays false and both grids
    // remain empty; with 3 they fill after an answer; with other values they fill at once.
    grid_forma->setRowCount(0);
    grid_outros->setRowCount(0);
    try {
        auto janela = MontarFechamentoJanela(local, p);
        // Kept even when the two totals grids stay empty, because btfecharClick stores it: a blind
        // closing still records computed figures.
        resumo_ = std::move(janela.resumo);
        if (!cego || contado) {
            preencherGrade(grid_forma, janela.formas);
            preencherGrade(grid_outros, janela.outros);
        }
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro no resumo do fechamento: ") + e.what());
        app::ExibeDialogo(ctx_, std::string("Erro ao montar o resumo do fechamento: ") + e.what(), "Zorvana",
                          app::tdtErro, true);
    }
    // Filled in the blind modes too, where the grid is hidden, since btnImpirmirClick takes the
    // report's lines from these cells and not from resumo_.
    GridFechamento->setRowCount(0);
    for (const auto &l : resumo_.GridFechamento) {
        const int linha = GridFechamento->rowCount();
        GridFechamento->insertRow(linha);
        auto *forma = new QTableWidgetItem(QString::fromStdString(l.Forma));
        auto *valor = new QTableWidgetItem(QString::fromStdString(l.Valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (l.negrito) {
            QFont f = forma->font();
            f.setBold(true);
            forma->setFont(f);
            // Bold on a title or detail row touches the label alone; the amount turns bold just on
            // a total row.
            if (l.tipo == TipoLinha::Total)
                valor->setFont(f);
        }
        GridFechamento->setItem(linha, 0, forma);
        GridFechamento->setItem(linha, 1, valor);
    }
}

// Replaces all rows of a totals grid. QTableWidget owns the items given to setItem and deletes
// them when the row count drops to zero, so nothing is freed here.
void TfrmCaixa_Fechamento::preencherGrade(QTableWidget *g, const std::vector<LinhaTotal> &linhas) {
    g->setRowCount(0);
    for (const auto &l : linhas) {
        const int n = g->rowCount();
        g->insertRow(n);
        g->setItem(n, 0, new QTableWidgetItem(QString::fromStdString(l.ID)));
        g->setItem(n, 1, new QTableWidgetItem(QString::fromStdString(l.Descricao)));
        auto *v = new QTableWidgetItem(QString::fromStdString(l.Valor));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(n, 2, v);
    }
}

void TfrmCaixa_Fechamento::btnFechamentoClick() {
    mostrarPagina(0, GridFechamento);
}
void TfrmCaixa_Fechamento::btn245800Click() {
    mostrarPagina(1, grid_outros);
}
void TfrmCaixa_Fechamento::btn2477aasClick() {
    mostrarPagina(2, grid_forma);
}

// The arrows then scroll the tab just shown.
void TfrmCaixa_Fechamento::mostrarPagina(int pagina, QTableWidget *grade) {
    paginas->setCurrentIndex(pagina);
    // In the blind modes the constructor hid GridFechamento. The page still changes, but the focus
    // stays where it was instead of going to a grid that cannot be seen.
    if (grade->isVisibleTo(this))
        grade->setFocus();
}

bool TfrmCaixa_Fechamento::eventFilter(QObject *alvo, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the keypad. Returning true
        // ends the key press here; passed on, it would reach the dialog, which has its own use for
        // Enter.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (alvo == dtp_inicio) {
                dtp_final->setFocus();
                return true;
            }
            if (alvo == dtp_final) {
                btnfiltrar_periodoClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void TfrmCaixa_Fechamento::VendaBruta1Click() {
    std::string texto;
    // Whatever the call leaves in texto is shown, an empty text included.
    ctx_.ECF.VendaBrutaECF(0, texto);
    platform::ui::CaixaMensagem(this, texto, "Zorvana", platform::ui::InfoDialogo::Tipo::Info);
}

void TfrmCaixa_Fechamento::otalizadorGeral1Click() {
    std::string texto;
    ctx_.ECF.DadosUltimaReducaoECF(0, texto);
    platform::ui::CaixaMensagem(this, texto, "Zorvana", platform::ui::InfoDialogo::Tipo::Info);
}

// ---- period filter ----

void TfrmCaixa_Fechamento::btnselecionar_periodoClick() {
    // A missing callback counts as a refusal, here and in btfecharClick: without one neither
    // another period nor the closing can be reached.
    if (!SenhaSupervisor || !SenhaSupervisor())
        return;
    // A filtered period can be viewed and printed, never closed.
    btfechar->setVisible(false);
    gb_periodo->setVisible(true);
    // Both limits start at the current day, so F9 pressed right away shows today from 00:00:00 to
    // 23:59:59.
    dtp_inicio->setDateTime(QDateTime::currentDateTime());
    dtp_final->setDateTime(QDateTime::currentDateTime());
    dtp_inicio->setFocus();
}

void TfrmCaixa_Fechamento::btnfiltrar_periodoClick() {
    // Whole days with both ends included: from the 3rd to the 4th, the period runs from 00:00:00
    // of the 3rd to 23:59:59 of the 4th.
    InicioPeriodo = QDateTime(dtp_inicio->date(), QTime(0, 0, 0));
    FimPeriodo = QDateTime(dtp_final->date(), QTime(23, 59, 59));
    GridFechamento->setRowCount(0);
    ed_data->setDateTime(ctx_.principal.DataOperador);
    ed_operador->setText(QString::fromStdString(ctx_.principal.NomeOperador));
    ed_ecf->setText(QString::number(ctx_.modulo.CodCaixa));
    // Each rebuild with TIPO_Z 3 asks for the blind count again. It also puts the filtered figures
    // into resumo_, which is why the closing button has to stay hidden once another period can be
    // chosen.
    montarResumo();
    btnFechamentoClick();
}

// ---- report ----

void TfrmCaixa_Fechamento::btnImpirmirClick(QObject *Sender) {
    // 1.
    platform::report::Report relatorio;
    // Loaded first, so an exception over the template leaves before ViasFechamento changes or any
    // page goes out. Both callers catch it: the Leitura X button just reports it, and
    // btfecharClick also gives up the closing.
    relatorio.loadFromFile(QString::fromStdString(
        JuntarCaminho(JuntarCaminho(PastaDoPrograma(), "Report"), "FechamentoPDV.fr3")));
    // 2.
    QStringList rotulos, valores;
    for (int i = 0; i < GridFechamento->rowCount(); ++i) {
        const auto *f = GridFechamento->item(i, 0);
        const auto *v = GridFechamento->item(i, 1);
        QString rotulo = f ? f->text() : QString();
        QString valor = v ? v->text() : QString();
        // The label's font decides for the pair, so the amount of a bold row is marked bold in the
        // report even where the grid shows it plain.
        if (f && f->font().bold()) {
            rotulo = "<b>" + rotulo + "</b>";
            valor = "<b>" + valor + "</b>";
        }
        rotulos << rotulo;
        valores << valor;
    }
    // 3.
    const bool fechamento = Sender == btfechar;
    int copias = 1;
    QString titulo;
    if (fechamento) {
        // With 2 in QTD_VIAS_FECHAMENTO the loop below sends the report twice; with 0 it sends
        // none, though without a printer the PDF is still written once. A Leitura X keeps the
        // single copy set above.
        copias = parametro("QTD_VIAS_FECHAMENTO");
        titulo =
            bFecharCaixa ? QStringLiteral("Fechamento de Caixa") : QStringLiteral("Fechamento de Operador");
    } else {
        titulo =
            bFecharCaixa ? QStringLiteral("Leitura X de Caixa") : QStringLiteral("Leitura X de operador");
    }
    ctx_.modulo.ViasFechamento = copias;
    // 4.
    relatorio.setVariable(QStringLiteral("titulo"), titulo);
    relatorio.setVariable(QStringLiteral("texto"), rotulos.join('\n'));
    relatorio.setVariable(QStringLiteral("texto2"), valores.join('\n'));
    relatorio.setVariable(QStringLiteral("dataHoraAbertura"),
                          "Abertura em " + InicioPeriodo.toString(QStringLiteral("dd/MM/yyyy")) + " às " +
                              InicioPeriodo.toString(QStringLiteral("hh:mm:ss")));
    relatorio.setVariable(QStringLiteral("operador"),
                          QString::fromStdString("Operador: " + ctx_.principal.NomeOperador));
    relatorio.setVariable(QStringLiteral("numcaixa"), ed_ecf->text());
    // 5.
    if (!relatorio.prepare())
        return;
    platform::report::PrintOptions opcoes;
    opcoes.printer = QString::fromStdString(ctx_.principal.PortaImpressora);
    // Destino, when set, takes the report in place of the printer, once per copy. The PDF is the
    // way out when there is neither a Destino nor a printer.
    if (!Destino && platform::report::noPrinter(opcoes)) {
        // Without a printer the report is kept once as a PDF, and the operator told where.
        const QString pdf = platform::report::printOrPdf(
            relatorio, opcoes, QString::fromStdString(app::PastaPDF()),
            fechamento ? QStringLiteral("Fechamento") : QStringLiteral("LeituraX"));
        ctx_.logs.Log(titulo.toStdString() + " gravado em " + pdf.toStdString());
        app::ExibeDialogo(ctx_,
                          "Sem impressora. O relatório \"" + titulo.toStdString() +
                              "\" foi gravado em PDF:\n" + pdf.toStdString(),
                          "Zorvana", app::tdtInfo, true);
    } else {
        for (int i = 0; i < copias; ++i) {
            if (Destino)
                Destino(relatorio);
            else
                relatorio.print(opcoes);
        }
    }
    // 6.
    if (fechamento && ctx_.modulo.EmailFechamento) {
        // The mail depends on printing: btfecharClick comes here only with ImpFechamento on, so
        // with it off no closing is mailed, whatever EmailFechamento says. The attachment has one
        // fixed name in the program's folder.
        const std::string anexo = JuntarCaminho(PastaDoPrograma(), "Attach.pdf");
        relatorio.exportPdf(QString::fromStdString(anexo), {});
        ctx_.frmmodulo->EnviarFEmail("Fechamento de Caixa", "", "", anexo);
    }
}

// ---- closing ----

void TfrmCaixa_Fechamento::F1Click() {
    // F2 belongs to the menu and still arrives when the button is hidden. This check is what stops
    // the key from closing a filtered period.
    if (btfechar->isVisible())
        btfecharClick();
}

void TfrmCaixa_Fechamento::btfecharClick() {
    // A second F2 while the first still runs never closes twice.
    if (emFechamento_)
        return;
    // Holds the flag up for the length of the call and lowers it on every return and on an
    // exception. Dialogs opened below keep handling events, which is how a second F2 can arrive in
    // the middle.
    struct Guarda {
        bool &f;
        explicit Guarda(bool &b) : f(b) { f = true; }
        ~Guarda() { f = false; }
    } guarda(emFechamento_);

    // 1.
    if (!SenhaSupervisor || !SenhaSupervisor())
        return;
    // 2. A printing error leaves everything as it was.
    if (ctx_.modulo.ImpFechamento) {
        try {
            btnImpirmirClick(btfechar);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao imprimir o fechamento: ") + e.what());
            app::ExibeDialogo(ctx_, e.what(), "Zorvana", app::tdtErro, true);
            return;
        }
    }
    auto &local = ctx_.frmmodulo->Local();
    // Taken after the password and the printing, which may last a while. Both kinds of database
    // closing get this moment; registrarEncerrantes takes a later one of its own.
    const QDateTime agora = QDateTime::currentDateTime();
    DadosFechamentoCaixa dados;
    dados.agora = agora;
    dados.DataOperador = ctx_.principal.DataOperador;
    dados.CodCaixa = CodCaixaFechamento;
    dados.NomeOperador = NomeOperadorFechamento;
    dados.ModuloAtivo = ctx_.modulo.ModuloAtivo;
    const std::string modulo = pastaModulo(ctx_);
    bool terminar = false;
    if (bFecharCaixa) {
        // 3.1
        if (parametro("ENVIA_EST") == 0)
            emailEstoqueMinimo();
        // 3.2-3.4 together: a failure keeps the till open and changes nothing.
        try {
            // The figures passed are those of the last montarResumo, the same that the grid and
            // the printed report came from; they are not built again here.
            FecharCaixaNoBanco(local, resumo_, dados);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao gravar fechamento: ") + e.what());
            app::ExibeDialogo(ctx_, std::string("Erro ao gravar fechamento: ") + e.what(), "", app::tdtInfo);
            return;
        }
        if (ctx_.modulo.ModuloAtivo) {
            // With an error_code, remove does not throw when Peds.txt is locked or absent. The
            // closing is already stored at this point, so a leftover file must not break off the
            // remaining steps.
            std::error_code erro;
            std::filesystem::remove(JuntarCaminho(modulo, "Peds.txt"), erro);
            LimpaPasta(JuntarCaminho(modulo, "Comandos"));
        }
        // 3.5
        ctx_.principal.CaixaAberto = false;
        // 3.6
        if (ctx_.modulo.HabPosto)
            registrarEncerrantes();
        // 3.7
        app::ExibeDialogo(ctx_, "Procedimento concluído com sucesso!", "Zorvana", app::tdtInfo);
        // 3.8
        if (parametro("SOLICITA_DES") != 0) {
            // Any SOLICITA_DES other than 0 ends the program without the question about the
            // computer. With 0 the operator is asked: a yes shuts the computer down and ends the
            // program, a no returns to the main window.
            terminar = true;
        } else if (app::ExibeDialogo(ctx_, "Deseja desligar o computador?", "Zorvanatec", app::tdtPergunta,
                                     true)) {
            desligarComputador();
            terminar = true;
        }
    } else {
        // 4.
        try {
            // This path closes only the operator's period: resumo_ is not passed on, and there is
            // no stock mail, no registrarEncerrantes and no question about the computer.
            FecharOperadorNoBanco(local, ctx_.principal.CodOperador, agora);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao fechar o operador: ") + e.what());
            app::ExibeDialogo(ctx_, std::string("Erro ao fechar o operador: ") + e.what(), "", app::tdtInfo);
            return;
        }
        ctx_.principal.CaixaAberto = false;
        app::ExibeDialogo(ctx_, "Procedimento concluído com sucesso!", "Zorvana", app::tdtInfo);
    }
    // 5.
    LimpaPasta(JuntarCaminho(modulo, "Comandos"));
    // 6. The sale screen closes and the main window brings the login back.
    ctx_.principal.FechamentoConcluido = true;
    // FechamentoConcluido is raised before accept, because whoever waits on this window goes on
    // once exec returns and must find the flag set.
    hide();
    accept();
    // Only a till closing can set terminar. The program ends after accept, when the dialog is
    // already finished and the closing is stored.
    if (terminar && EncerrarPrograma)
        EncerrarPrograma();
}

// Mails the products whose stock is under the minimum: with a minimum of 10, a stock of 9 is
// listed and one of 10 is not. Without a server connection, or when the query fails, there is no
// mail and no message to the operator, and the closing goes on.
void TfrmCaixa_Fechamento::emailEstoqueMinimo() {
    auto *servidor = ctx_.frmmodulo->Conexao_server.get();
    if (!servidor)
        return;
    std::string linhas;
    try {
        Query q(*servidor, "select produto, estoque_atual from c000025, c000100 where CODPRODUTO=codigo and "
                           "ESTOQUE_ATUAL<ESTOQUEMINIMO");
        q.exec();
        while (q.next())
            linhas += "Produto: " + q.texto("produto") + " atingiu o estoque minimo, Estoque Atual: " +
                      q.value("estoque_atual").toString().toStdString() + "\r\n";
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao ler o estoque mínimo: ") + e.what());
        return;
    }
    // Nothing below its minimum: no mail.
    if (!linhas.empty())
        ctx_.frmmodulo->EnviarFEmail("Estoque Minimo Atingido", linhas, "", "");
}

// Runs when the till is already closed, so its errors are logged and shown but not passed on:
// btfecharClick carries on to its end. The work has two parts, registering the readings and then
// printing them.
void TfrmCaixa_Fechamento::registrarEncerrantes() {
    std::vector<Encerrante> bicos;
    // Only the moment, the period's date and the operator's name are set; the rows of the report
    // repeat these three values.
    DadosFechamentoCaixa dados;
    dados.agora = QDateTime::currentDateTime();
    dados.DataOperador = ctx_.principal.DataOperador;
    dados.NomeOperador = ctx_.principal.NomeOperador;
    try {
        // A missing connection is turned into an exception so that it takes the same way out as a
        // database error, with one log entry and one message.
        auto *posto = ctx_.frmmodulo->conexao_posto.get();
        if (!posto)
            throw std::runtime_error("Conexão com a base do posto não configurada.");
        // Opened on first need; nothing here closes it again, so a later call finds it open.
        if (!posto->Aberta())
            posto->Abrir();
        bicos = RegistrarEncerrantes(ctx_.frmmodulo->Local(), *posto, dados);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao gravar os encerrantes: ") + e.what());
        app::ExibeDialogo(ctx_, std::string("Erro ao gravar os encerrantes: ") + e.what(), "Zorvana",
                          app::tdtErro, true);
        return;
    }
    // The readings are registered by now in any case; an empty list or an IMP_ENC other than 0
    // just leaves out the paper.
    if (bicos.empty() || parametro("IMP_ENC") != 0)
        return;
    // Kept apart from the block above: a printing error is reported as such and undoes none of the
    // registered readings.
    try {
        // posto.fr3 finds its rows by the data set's name and by the field names below, so these
        // change together with the template.
        platform::report::DataSet ds(QStringLiteral("fs_posto"));
        using platform::report::FieldType;
        ds.addField("ID", FieldType::Integer);
        ds.addField("Data", FieldType::DateTime);
        ds.addField("Hora", FieldType::String);
        ds.addField("Bico", FieldType::Integer);
        ds.addField("Hexa", FieldType::String);
        ds.addField("Enc_inicial", FieldType::String);
        ds.addField("Enc_final", FieldType::String);
        ds.addField("Reais", FieldType::Float);
        ds.addField("Litros", FieldType::Float);
        ds.addField("Combustivel", FieldType::String);
        ds.addField("Operador", FieldType::String);
        for (const auto &b : bicos) {
            // One row per nozzle; the values set below go to the row just appended.
            ds.append();
            ds.setValue("Data", dados.DataOperador);
            ds.setValue("Hora", dados.agora.time().toString(QStringLiteral("hh:mm:ss")));
            ds.setValue("Bico", b.Bico);
            ds.setValue("Hexa", QString::fromStdString(b.Hexa));
            ds.setValue("Enc_inicial", QString::fromStdString(b.Enc_inicial));
            ds.setValue("Enc_final", QString::fromStdString(b.Enc_final));
            ds.setValue("Reais", b.Reais);
            ds.setValue("Litros", b.Litros);
            ds.setValue("Combustivel", QString::fromStdString(b.Combustivel));
            ds.setValue("Operador", QString::fromStdString(dados.NomeOperador));
        }
        platform::report::Report posto;
        posto.loadFromFile(
            QString::fromStdString(JuntarCaminho(JuntarCaminho(PastaDoPrograma(), "Report"), "posto.fr3")));
        // The report gets a pointer, not the rows themselves. ds is declared before posto and so
        // outlives it, through preparing and printing.
        posto.setDataSets({&ds});
        if (!posto.prepare())
            return;
        // A single copy, whatever QTD_VIAS_FECHAMENTO holds, to Destino when it is set and
        // otherwise to the printer.
        if (Destino) {
            Destino(posto);
        } else {
            platform::report::PrintOptions opcoes;
            opcoes.printer = QString::fromStdString(ctx_.principal.PortaImpressora);
            posto.print(opcoes);
        }
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao imprimir os encerrantes: ") + e.what());
        app::ExibeDialogo(ctx_, e.what(), "Zorvana", app::tdtErro, true);
    }
}

void TfrmCaixa_Fechamento::desligarComputador() {
    // The command comes from the program's own settings and runs by argument vector, never a shell.
    const std::string comando = ctx_.settings.Ler("Sistema", "ComandoDesligar", "systemctl poweroff");
    // The text "systemctl poweroff" becomes the program systemctl with the one argument poweroff;
    // quotes keep a path with blanks in one piece. An empty text gives no parts and nothing runs.
    QStringList partes = QProcess::splitCommand(QString::fromStdString(comando));
    if (partes.isEmpty())
        return;
    const QString programa = partes.takeFirst();
    // The detached process outlives this program, which btfecharClick ends shortly after. A
    // command that cannot be started is only logged, and the program still ends.
    if (!QProcess::startDetached(programa, partes))
        ctx_.logs.Log("Não foi possível desligar o computador: " + comando);
}

} // namespace zv::backoffice
