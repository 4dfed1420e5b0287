/*
 * Builds the sale window in Qt and joins it to a SaleSession, which holds the sale itself. Control
 * goes in through keys, buttons, menu items and timers: an application-wide event filter matches a
 * key to an item of the active menu, and the item's action runs a session handler through Comando.
 * Output comes back through the methods the session calls on the form to write labels, open
 * panels, move the focus and start timers. The two sides meet by object name, since panels, menus,
 * actions and timers are looked up with findChild, so a renamed widget breaks its link without a
 * compile error. The widgets must stand before the session is given the screen, and the panels
 * must be deleted before the session goes.
 */
#include "sale/screen/frmVenda.h"

#include "app/Contexto.h"
#include "app/TelaVenda.h"
#include "app/UtilitariosTela.h"
#include "platform/ui/Cores.h"
#include "platform/ui/Fontes.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/ProductRepository.h"
#include "sale/screen/FiltroEntradaItem.h" // item entry and closing panel
#include "sale/screen/ImpressaoDANFCe.h"   // NFC-e emission
#include "sale/screen/JanelasConsultaQt.h" // lookups
#include "sale/screen/PaineisCancelamento.h"
#include "sale/screen/PainelDescontoItem.h" // item discount
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/PainelNumeroCupom.h" // reprint, exchange, coupon number
#include "sale/screen/PainelPosto.h"
#include "sale/screen/PortaTEFPrincipal.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/SaleGridModel.h"
#include "sale/screen/VendaSAT.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace zv::sale {

namespace {

// The display's colours over the screen's navy, each readable there.
QColor corQt(Cor cor) {
    namespace cores = platform::ui::cores;
    switch (cor) {
    case Cor::Branco:
        return QColor::fromRgb(cores::kBranco);
    case Cor::Vermelho:
        return QColor::fromRgb(cores::kVermelhoVivo);
    case Cor::Amarelo:
        return QColor::fromRgb(cores::kAmarelo);
    case Cor::Verde:
        return QColor::fromRgb(cores::kVerdeVivo);
    case Cor::Preto: // black would vanish in the navy
        return QColor::fromRgb(cores::kBranco);
    case Cor::Azul:
        return QColor::fromRgb(cores::kAzulClaro);
    }
    // Reached by a value that no case above names; white stays readable on the navy.
    return QColor::fromRgb(cores::kBranco);
}

// Labels draw with WindowText and edit fields with Text, so both roles are set and one helper
// serves either kind. The widget's other palette roles stay as they were.
void pintarTexto(QWidget *w, const QColor &cor) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    w->setPalette(p);
}

// The object name is more than a label for debugging: controle and findChild find widgets by it,
// and the names in kPaineis must match it letter for letter.
QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto = {}) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// The display line: one line of the screen's width whatever it is told (a long error, a printer's message,
// a large amount). A text that does not fit ends in "…"; the label keeps the whole text. Its size never
// follows the text, so the window keeps its shape.
class LinhaDisplay : public QLabel {
public:
    using QLabel::QLabel;
    // A width of zero tells the layout that the text asks for no room. Together with the Ignored
    // horizontal policy set in montarTela, a long message can't push the window wider.
    QSize sizeHint() const override { return {0, alturaLinha()}; }
    QSize minimumSizeHint() const override { return {0, alturaLinha()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QString t = text();
        // A line break becomes a blank because the text is drawn as a single line; a message that
        // ends its lines with both characters gets two blanks there. Only the local copy changes,
        // so text() still gives the message as it was set.
        t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QRect r = contentsRect();
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        // The cut is worked out at each paint from the present width, so a wider window shows more
        // of the same text without anyone setting it again.
        p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(t, Qt::ElideRight, r.width()));
    }

private:
    // The height follows the font and the margins alone. With a font 40 pixels high, contents
    // margins of 2 above and below and a margin of 0, the line is 44 pixels high.
    int alturaLinha() const {
        const QMargins m = contentsMargins();
        return fontMetrics().height() + m.top() + m.bottom() + 2 * margin();
    }
};

// The frame is hidden explicitly, so showing the form doesn't show it too. It stays out of sight
// until something calls setVisible on it, as AbrirPainel does for the panels in kPaineis.
QFrame *painel(QWidget *pai, const char *nome) {
    auto *f = new QFrame(pai);
    f->setObjectName(QString::fromLatin1(nome));
    f->setFrameShape(QFrame::Box);
    f->hide();
    return f;
}

QLineEdit *edicao(QWidget *pai, const char *nome, bool somenteLeitura) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    return e;
}

// The printer-kind icons: grey (no printer), green (receipt printer), yellow (fiscal printer).
QPixmap iconeImpressora(int tipo) {
    static const QColor cores[] = {Qt::gray, QColor(0, 200, 0), QColor(230, 200, 0)};
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    // The index isn't checked here: cores has three entries, and IconeImpressora turns away
    // anything outside 0 to 2 before it calls. A new kind needs a colour here and a wider range
    // there.
    pintor.setBrush(cores[tipo]);
    pintor.setPen(Qt::black);
    pintor.drawEllipse(2, 2, 20, 20);
    return p;
}

// A receipt line without the printer's markup ("<B><FONT size=\"12\">...</FONT></B>"), its blanks kept.
QString textoSemMarcacao(const QString &linha) {
    static const QRegularExpression marca(QStringLiteral("<[^>]*>"));
    QString texto = linha;
    // Tags go before the entities are decoded. The other way round, a less-than sign that belongs
    // to the text would turn into the start of a tag and take the words after it along.
    texto.remove(marca);
    // The ampersand entity is decoded last, so a text escaped twice loses one level and no more:
    // &amp;lt; comes out as &lt; and not as a less-than sign.
    texto.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return texto;
}

// Plain ASCII, which is why montarTela can read it with fromLatin1. The leading blanks are part of
// the text and push the words to the right on the display line.
const char *const kTextoCaixaLivre = "                                    C A I X A    L I V R E";

} // namespace

// Builds the session over the program's own ports and hands it to the constructor below, which
// does all the work. A caller that needs other ports builds the session itself and uses that one.
TfrmVenda::TfrmVenda(app::TContexto &contexto, QWidget *pai)
    : TfrmVenda(contexto, std::make_unique<SaleSession>(contexto, PortasPrograma(contexto)), pai) {}

// The order matters. The widgets, menus and timers are made first, then the session's ports learn
// their parent window, then the session receives the screen, and FormCreate runs only after the
// document emitters are registered. A call moved up could reach a widget or an emitter that
// doesn't exist yet.
TfrmVenda::TfrmVenda(app::TContexto &contexto, std::unique_ptr<SaleSession> sessao, QWidget *pai)
    : QDialog(pai), ctx_(contexto), sessao_(std::move(sessao)) {
    setObjectName(QStringLiteral("frmVenda"));
    setWindowTitle(QStringLiteral("Vendas"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(1024, 768);
    setWindowState(Qt::WindowMaximized);

    montarTela();
    montarMenus();
    montarTimers();

    // The session may have been given ports of another kind. The cast then yields null and the
    // step is skipped, as it is for the windows and the TEF port below.
    if (auto *d = dynamic_cast<AppDialogs *>(&sessao_->dialogos()))
        d->DefinirPai(this);
    if (auto *j = dynamic_cast<AppWindows *>(&sessao_->janelas())) {
        j->DefinirPai(this);
        j->DefinirSessao(sessao_.get());
    }
    LigarJanelasConsulta(*sessao_, this);
    sessao_->DefinirTela(this);
    if (auto *t = dynamic_cast<PortaTEFPrincipal *>(&sessao_->tef()))
        t->Ligar(*sessao_);
    ctx_.frmVenda = this;
    // The filter sits on the application, not on the form, because a key is delivered to the field
    // that has the focus. This way the form sees it before the field does.
    qApp->installEventFilter(this);

    // --- the areas' widgets and connections (each area adds its call below, defined in its own file) ---
    RegistrarVendaSAT(*sessao_, ctx_);
    // The NFC-e and the receipt printed through the data module's DANFC-e report.
    sessao_->emissores.Registrar(std::make_unique<EmissorNFCe>(ctx_, ImpressaoNFCeDoPrograma(ctx_)));
    // Built on the same context as the NFC-e emitter but registered apart from it, so the session
    // holds one emitter for each kind of document.
    sessao_->emissores.Registrar(
        std::make_unique<EmissorComprovante>(ctx_, ImpressaoComprovanteDoPrograma(ctx_)));
    // Needs the pn_numero_cupom frame, which montarTela has already made. No member keeps the
    // object; the destructor finds it again by its type.
    new PainelNumeroCupom(*sessao_, pn_numero_cupom, this); // reprint, exchange, coupon number
    LigarReimpressao(*sessao_);
    // Service orders ("Ordem de Serviço") are offered where the till's parameter allows them.
    if (QVariant os; app::LerParametro(ctx_, "HABILITA_OS", "B", false, os))
        ctx_.modulo.OSAtiva = os.toBool();

    // From here on the session may write to the screen, so everything it can reach has to be in
    // place above this line.
    sessao_->FormCreate();
    // The products' reference list is read now, off the first scan.
    leituraReferencias_ = std::make_unique<LeituraReferencias>(ctx_.frmmodulo->Local());
    sessao_->entrada.PrepararEntrada();
}

TfrmVenda::~TfrmVenda() {
    // Taken off first, so that events raised while the children are being deleted no longer reach
    // a form that is half gone.
    qApp->removeEventFilter(this);
    // Every panel talks to the session (the fuel panel unregisters itself on its way out), so they all go
    // before it; as children of the form they would go only after the session.
    delete pn_fechamento;
    pn_fechamento = nullptr;
    // These panels are kept in no member, so they are looked up by type. A lookup that finds
    // nothing gives null, and deleting null does nothing. A new panel that talks to the session
    // needs its own line here.
    delete findChild<FiltroEntradaItem *>();
    delete findChild<PaineisCancelamento *>();
    delete findChild<PainelDescontoItem *>();
    delete findChild<PainelNumeroCupom *>();
    delete findChild<PainelPosto *>();
    // The override cursor belongs to the whole application. Left in place, the blank cursor would
    // outlive this window and the pointer would stay invisible in the others.
    if (cursorOculto_)
        QGuiApplication::restoreOverrideCursor();
    // The widgets are about to go, so the session loses its pointer to the screen while the form's
    // methods can still be called.
    if (sessao_)
        sessao_->DefinirTela(nullptr);
    // The model was built over the session's grid, so it is released here, while the session still
    // exists.
    modelo_.reset();
}

// The item area: coupon header and lines on the left, item edits and totals on the right.
void TfrmVenda::montarAreaItens() {
    // The frame holds the whole item area, which lets HabilitarAreaItens switch everything in it
    // with one call. The panels laid over it are children of the form instead and stay usable
    // while it is disabled.
    pn_principal = new QFrame(this);
    pn_principal->setObjectName(QStringLiteral("pn_principal"));
    auto *meio = new QHBoxLayout(pn_principal);
    auto *esquerda = new QVBoxLayout;
    grid_topo = new QListWidget(pn_principal);
    grid_topo->setObjectName(QStringLiteral("grid_topo"));
    // The header takes no focus, so a click on it leaves the keyboard in the field being typed in.
    grid_topo->setFocusPolicy(Qt::NoFocus);
    grid_topo->setMaximumHeight(110);
    // The header's columns are laid out with blanks, as on the receipt.
    grid_topo->setFont(platform::ui::FonteColunas());
    grid = new QTableView(pn_principal);
    grid->setObjectName(QStringLiteral("grid"));
    // The model reads the session's own grid rather than a copy, so the form owns the model but
    // not the coupon's lines. The view doesn't take the model over either: the destructor releases
    // it.
    modelo_ = std::make_unique<SaleGridModel>(sessao_->grid);
    grid->setModel(modelo_.get());
    // A view doesn't own its delegate, so the grid is given as its parent and deletes it.
    grid->setItemDelegateForColumn(0, new HtmlDelegate(grid));
    // The lines in the heads' fixed font, so their columns stand under them; the selection light, so a
    // cancelled or discounted line reads in its red when selected.
    grid->setFont(grid_topo->font());
    platform::ui::SelecaoClara(grid);
    // Column 0 carries the whole visible line and the stretched last section gives it the full
    // width. The other columns stay in the model, where code can still read them.
    for (int c = 1; c < SaleLine::kColunas; ++c)
        grid->setColumnHidden(c, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A line whose whole description follows under it is as tall as its text; each row is measured when it
    // comes or changes, never the whole coupon again.
    connect(modelo_.get(), &QAbstractItemModel::rowsInserted, grid,
            [this](const QModelIndex &, int a, int b) {
                // Both ends are included: a single new line at row 4 arrives as 4 and 4 and is
                // measured once. The connection is made after setModel, so the view has already
                // taken in the new rows when this runs.
                for (int r = a; r <= b; ++r)
                    grid->resizeRowToContents(r);
            });
    connect(modelo_.get(), &QAbstractItemModel::dataChanged, grid,
            [this](const QModelIndex &a, const QModelIndex &b) {
                // The range is inclusive here too. A changed line may gain or lose text under it,
                // so its old height can't be kept.
                for (int r = a.row(); r <= b.row(); ++r)
                    grid->resizeRowToContents(r);
            });
    esquerda->addWidget(grid_topo);
    esquerda->addWidget(grid, 1);
    // The list gets three shares of the width and the right column one: of 1000 free pixels, about
    // 750 and 250, as far as the minimum widths allow.
    meio->addLayout(esquerda, 3);

    auto *direita = new QVBoxLayout;
    img_foto_produto = rotulo(pn_principal, "img_foto_produto");
    ed_barra = edicao(pn_principal, "ed_barra", false);
    // Quantity, unit price and item total start read-only, so at first only the code field takes
    // typing. The validator below reads "1234,5" as plain digits and "1.234,500" as groups of
    // three; an empty field passes as well.
    ed_qtde = edicao(pn_principal, "ed_qtde", true);
    // A quantity as the till writes it ("1,500", "1.234,500"): digits, thousands dots, "," and up to three
    // decimals; nothing else is taken, typed or pasted.
    ed_qtde->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{0,9}|\\d{1,3}(\\.\\d{3})+)(,\\d{0,3})?")), ed_qtde));
    ed_unitario = edicao(pn_principal, "ed_unitario", true);
    ed_total_item = edicao(pn_principal, "ed_total_item", true);
    lb_item = rotulo(pn_principal, "lb_item", QStringLiteral("0"));
    lb_total = rotulo(pn_principal, "lb_total", QStringLiteral("R$ 0,00"));
    lbvendedor = rotulo(pn_principal, "lbvendedor");
    lblconsumidor = rotulo(pn_principal, "lblconsumidor");
    // A long seller's or consumer's line wraps within the column: it never widens it at the item list's
    // cost.
    for (QLabel *l : {lbvendedor, lblconsumidor}) {
        l->setWordWrap(true);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    direita->addWidget(img_foto_produto);
    for (auto [titulo, w] : {std::pair<const char *, QWidget *>{"Código / Barras", ed_barra},
                             {"Quantidade", ed_qtde},
                             {"Unitário", ed_unitario},
                             {"Total do Item", ed_total_item},
                             {"Itens", lb_item},
                             {"Total", lb_total}}) {
        // The captions carry accents and are read as UTF-8. Object names are plain ASCII, which is
        // why fromLatin1 is enough for them.
        auto *legenda = new QLabel(QString::fromUtf8(titulo), pn_principal);
        // Its own colour: a style sheet of the window that owns the screen would otherwise give the
        // caption the default dark text over the screen's navy.
        pintarTexto(legenda, Qt::white);
        direita->addWidget(legenda);
        direita->addWidget(w);
    }
    direita->addWidget(lbvendedor);
    direita->addWidget(lblconsumidor);
    direita->addStretch(1);
    meio->addLayout(direita, 1);
}

// Lays out the top bar, the item area, the key buttons and the display line from top to bottom,
// then adds the panels. The item area has to come before the panels, because several of them
// receive its fields or its grid as arguments.
void TfrmVenda::montarTela() {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 0, 64));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    auto *raiz = new QVBoxLayout(this);

    // Top bar: till, operator, fiscal state, load and clock.
    auto *topo = new QHBoxLayout;
    lb_numero_serie = rotulo(this, "lb_numero_serie");
    lb_ecf_caixa = rotulo(this, "lb_ecf_caixa");
    lb_operador = rotulo(this, "lb_operador");
    lbModo = rotulo(this, "lbModo");
    lb_carga = rotulo(this, "lb_carga");
    lblHoraAtual = rotulo(this, "lblHoraAtual");
    imgImpressora = rotulo(this, "imgImpressora");
    // With this policy a right click makes Qt emit customContextMenuRequested, which montarMenus
    // connects to the printer menu.
    imgImpressora->setContextMenuPolicy(Qt::CustomContextMenu);
    img_logo = rotulo(this, "img_logo");
    for (QWidget *w : {static_cast<QWidget *>(img_logo), static_cast<QWidget *>(lb_numero_serie),
                       static_cast<QWidget *>(lb_ecf_caixa), static_cast<QWidget *>(lb_operador),
                       static_cast<QWidget *>(lbModo), static_cast<QWidget *>(lb_carga),
                       static_cast<QWidget *>(lblHoraAtual), static_cast<QWidget *>(imgImpressora)})
        topo->addWidget(w);
    raiz->addLayout(topo);

    montarAreaItens();
    raiz->addWidget(pn_principal, 1);
    setTabOrder(ed_barra, ed_qtde);

    // Function keys the operator can also click, one button a key.
    auto *teclas = new QHBoxLayout;
    // The names on the left are repeated in montarMenus, in the table that ties each button to its
    // menu action. A button renamed here alone would be drawn but do nothing.
    const std::pair<const char *, const char *> botoes[] = {{"lbAjuda", "F1\nAjuda"},
                                                            {"lbProdutos", "F2\nProdutos"},
                                                            {"lbFechaCupom", "F3\nFecha Cupom"},
                                                            {"lbCancelaCupom", "F4\nCancela Cupom"},
                                                            {"lbPreco", "F6\nPreço"},
                                                            {"lbSair", "F11\nSair"},
                                                            {"SpeedButton3", "F5\nCancela Item"},
                                                            {"SpeedButton4", "Ctrl+N\nNotas"}};
    for (const auto &[nome, texto] : botoes) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        // In a dialog a push button is an auto-default button unless told otherwise, and Enter
        // could then press it. Enter has to stay with the entry fields.
        b->setAutoDefault(false);
        // A clicked button doesn't take the focus from the code field. If it did, the FocusOut
        // branch of eventFilter would clear the active menu and the function keys would stop
        // answering.
        b->setFocusPolicy(Qt::NoFocus);
        teclas->addWidget(b);
    }
    raiz->addLayout(teclas);

    // The display line.
    lb_produto = new LinhaDisplay(QString::fromLatin1(kTextoCaixaLivre), this);
    lb_produto->setObjectName(QStringLiteral("lb_produto"));
    // Ignored lets the line take whatever width the layout offers, and Fixed holds it to the
    // one-line height that LinhaDisplay reports.
    lb_produto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont f = lb_produto->font();
    f.setPointSize(23);
    lb_produto->setFont(f);
    pintarTexto(lb_produto, Qt::white);
    raiz->addWidget(lb_produto);

    // Panels laid over the item area by their modes.
    // --- item entry and closing panel ---
    pn_fechamento = new PainelFechamento(*sessao_, this);
    // The frames are in none of the form's layouts, so opening one doesn't move the widgets below
    // it. They are created after the item area, and a later sibling is stacked above an earlier
    // one, so they cover it.
    pn_cancelar_item = painel(this, "pn_cancelar_item");
    pn_desc_acres_item = painel(this, "pn_desc_acres_item");
    pn_senha_cancelar = painel(this, "pn_senha_cancelar");
    pn_numero_cupom = painel(this, "pn_numero_cupom");
    pn_voucher_troca = painel(this, "pn_voucher_troca");
    PN_POSTO = painel(this, "PN_POSTO");
    pn_senha_cancelar->move(300, 300);
    pn_cancelar_item->move(300, 300);
    // When hab_touch is on, the height is left free. PaineisCancelamento receives the same flag
    // below, so the two have to agree.
    if (!ctx_.principal.hab_touch)
        pn_senha_cancelar->setFixedHeight(70);
    // --- item entry and closing panel ---
    MontarVoucherTroca(*sessao_, pn_voucher_troca);
    // The object takes the posto area of the session and the empty frame to fill. Like the other
    // panels made here without a variable, it is deleted by the destructor through findChild.
    new PainelPosto(sessao_->posto, PN_POSTO); // fuel panel
    new FiltroEntradaItem(*sessao_, ed_barra, ed_qtde, ed_unitario, ed_total_item, this);
    // --- supervisor panel and cancellations ---
    new PaineisCancelamento(*sessao_, pn_cancelar_item, pn_senha_cancelar, grid, ctx_.principal.hab_touch,
                            this);
    new PainelDescontoItem(*sessao_, pn_desc_acres_item, grid, this); // item discount
    btncancelartef = new QPushButton(QStringLiteral("CANCELAR TEF (ESC)"), this);
    btncancelartef->setObjectName(QStringLiteral("btncancelartef"));
    btncancelartef->setAutoDefault(false);
    btncancelartef->hide();
    // The click goes through Comando with the operation's name, the same route the menu actions
    // take, rather than straight to the handler.
    connect(btncancelartef, &QPushButton::clicked, this, [this] {
        sessao_->Comando("btncancelartefClick", [this] { sessao_->cartoes.btncancelartefClick(); });
    });

    // Each label gets its own text colour, for the reason given for the captions. lbModo and the
    // display line are repainted later with whatever colour the session asks for.
    for (QWidget *w : {static_cast<QWidget *>(lb_operador), static_cast<QWidget *>(lb_total),
                       static_cast<QWidget *>(lb_item), static_cast<QWidget *>(lbModo),
                       static_cast<QWidget *>(lb_carga), static_cast<QWidget *>(lblHoraAtual),
                       static_cast<QWidget *>(lbvendedor), static_cast<QWidget *>(lblconsumidor),
                       static_cast<QWidget *>(lb_numero_serie), static_cast<QWidget *>(lb_ecf_caixa)})
        pintarTexto(w, Qt::white);
}

// Makes one menu row and its entry in the key table. The row's action hands the operation to
// Comando under the given name, and the returned action belongs to the menu.
QAction *TfrmVenda::novaAcao(QMenu *menu, const char *nome, const char *titulo, const QKeySequence &tecla,
                             const char *operacao, std::function<void()> op) {
    auto *a = new QAction(QString::fromUtf8(titulo), menu);
    a->setObjectName(QString::fromLatin1(nome));
    // The key shows in the menu; it acts through the form's active menu (tratarTecla), not as a Qt
    // shortcut, so that keys shared by two items reach the first one only.
    if (!tecla.isEmpty())
        a->setText(a->text() + QLatin1Char('\t') + tecla.toString(QKeySequence::NativeText));
    // The plain sequence is kept beside the visible text. The text can't serve for comparing,
    // since it holds the title, a tab and the key in the platform's own spelling.
    a->setProperty("tecla", tecla);
    // The action can fire long after this call returns, so the lambda keeps its own copy of the
    // name instead of the caller's pointer.
    const std::string nomeOperacao = operacao;
    connect(a, &QAction::triggered, this,
            [this, nomeOperacao, op = std::move(op)] { sessao_->Comando(nomeOperacao, op); });
    menu->addAction(a);
    // The position in the list is the priority: tratarTecla walks it from the front, so the order
    // of the novaAcao calls decides between two items with the same key.
    atalhos_.push_back({menu, {a, tecla}});
    return a;
}

void TfrmVenda::montarMenus() {
    // A row names its handler; the session's own, or one of an area of the sale.
#define ZV_OP(m) #m, [this] { sessao_->m(); }
// Each macro fills the last two arguments of novaAcao. ZV_AREA(fechamento, FecharCupom1Click)
// gives the text "FecharCupom1Click" and a lambda that calls
// sessao_->fechamento.FecharCupom1Click(), so the name given to Comando and the method called
// can't drift apart.
#define ZV_AREA(area, m) #m, [this] { sessao_->area.m(); }
    pop_principal = new QMenu(this);
    pop_principal->setObjectName(QStringLiteral("pop_principal"));
    auto *m = pop_principal;
    novaAcao(m, "Opes1", "Opções", Qt::Key_F1, ZV_OP(Opes1Click));
    novaAcao(m, "PesquisadeProdutos1", "Pesquisa de Produtos", Qt::Key_F2,
             ZV_AREA(entrada, PesquisadeProdutos1Click));
    novaAcao(m, "FecharCupom1", "Fechar Cupom", Qt::Key_F3, ZV_AREA(fechamento, FecharCupom1Click));
    novaAcao(m, "CancelarCupom1", "Cancelar Cupom", Qt::Key_F4, ZV_OP(CancelarCupom1Click));
    novaAcao(m, "CancelarItem1", "Cancelar Item", Qt::Key_F5, ZV_OP(CancelarItem1Click));
    novaAcao(m, "DescAcresItem", "Desconto/Acres Item", Qt::CTRL | Qt::Key_F5,
             ZV_AREA(entrada, DescAcresItemClick));
    novaAcao(m, "ConsultadePreos1", "Consulta de Preços", Qt::Key_F6, ZV_OP(ConsultadePreos1Click));
    novaAcao(m, "ConsultadeClientes1", "Consulta de Clientes", Qt::Key_F7, ZV_OP(ConsultadeClientes1Click));
    novaAcao(m, "MenuFiscal2", "Menu Fiscal", Qt::Key_F8, ZV_OP(MenuFiscal2Click));
    novaAcao(m, "menu_Prevenda", "Pré-vendas", Qt::Key_F9, ZV_AREA(importacao, menu_PrevendaClick));
    novaAcao(m, "AcionaBalana1", "Aciona Balança", Qt::Key_F10, ZV_AREA(entrada, AcionaBalana1Click));
    novaAcao(m, "N4", "Notas", Qt::CTRL | Qt::Key_N, ZV_OP(N4Click));
    novaAcao(m, "CaixaIndisponvel1", "Identificar Cliente", Qt::CTRL | Qt::Key_I,
             ZV_OP(CaixaIndisponvel1Click));
    novaAcao(m, "Imprimirdadoscliente", "Imprimir Dados Cliente", Qt::CTRL | Qt::SHIFT | Qt::Key_I,
             ZV_OP(ImprimirdadosclienteClick));
    novaAcao(m, "AcionaGaveta1", "Abrir Gaveta", Qt::CTRL | Qt::Key_G, ZV_OP(AcionaGaveta1Click));
    novaAcao(m, "ReimprimirCupom1", "Reimprimir Cupom", Qt::CTRL | Qt::SHIFT | Qt::Key_P,
             ZV_OP(ReimprimirCupom1Click));
    novaAcao(m, "Cupons1", "Cupons", Qt::CTRL | Qt::Key_P, ZV_OP(Cupons1Click));
    // Ctrl+A is also the key of Abastecimento1 further down. This row comes first and gets the
    // key; the other one gets it only while this one is disabled or hidden.
    novaAcao(m, "abast", "Abastecimentos", Qt::CTRL | Qt::Key_A, ZV_OP(abastClick));
    novaAcao(m, "alterar_num_cupom", "Alterar Num. Cupom", Qt::CTRL | Qt::Key_Q,
             ZV_OP(alterar_num_cupomClick));
    novaAcao(m, "Recebimento1", "Recebimento", Qt::CTRL | Qt::Key_B, ZV_OP(Recebimento1Click));
    novaAcao(m, "Oramento1", "Orçamento", Qt::CTRL | Qt::Key_M, ZV_AREA(importacao, Oramento1Click));
    // An empty key: the item can be chosen from the menu, and tratarTecla passes over it.
    // MostrarMenu and HabilitarMenu find it by this object name.
    novaAcao(m, "Menu_os", "Ordem de Serviço", {}, ZV_AREA(importacao, Menu_osClick));
    novaAcao(m, "troca_produto", "Troca de Mercadoria", Qt::CTRL | Qt::SHIFT | Qt::Key_T,
             ZV_OP(troca_produtoClick));
    novaAcao(m, "I1", "Inserir Voucher de Troca", Qt::CTRL | Qt::SHIFT | Qt::Key_Y,
             ZV_AREA(fechamento, I1Click));
    novaAcao(m, "menu_mesa", "Mesas", Qt::CTRL | Qt::Key_E, ZV_AREA(importacao, menu_mesaClick));
    // Shares Ctrl+C with EFCancelamento1, which is added later. Swapping the two rows would change
    // what the key does.
    novaAcao(m, "Comandas1", "Comandas", Qt::CTRL | Qt::Key_C, ZV_AREA(importacao, Comandas1Click));
    novaAcao(m, "Abastecimento1", "Abastecimento", Qt::CTRL | Qt::Key_A, ZV_AREA(posto, Abastecimento1Click));
    novaAcao(m, "Fabricao1", "Fabricação", Qt::CTRL | Qt::Key_F3, ZV_OP(Fabricao1Click));
    novaAcao(m, "FecharCaixa1", "Fechamento", Qt::CTRL | Qt::Key_F, ZV_OP(FecharCaixa1Click));
    novaAcao(m, "FecharUsuario1", "Trocar Operador", Qt::CTRL | Qt::SHIFT | Qt::Key_F,
             ZV_OP(FecharUsuario1Click));
    novaAcao(m, "Suprimento1", "Suprimento", Qt::CTRL | Qt::Key_S, ZV_OP(Suprimento1Click));
    novaAcao(m, "Sangria1", "Sangria", Qt::CTRL | Qt::Key_R, ZV_OP(Sangria1Click));
    novaAcao(m, "rocarOperador1", "Alterar Usuário", Qt::CTRL | Qt::Key_O, ZV_OP(rocarOperador1Click));
    novaAcao(m, "EFModoAdministrativo1", "Modo Administrativo", Qt::CTRL | Qt::Key_T,
             ZV_OP(EFModoAdministrativo1Click));
    novaAcao(m, "EFCancelamento1", "Cancelamento", Qt::CTRL | Qt::Key_C, ZV_OP(EFCancelamento1Click));
    novaAcao(m, "btnmodocontingencia", "Modo Contingencia", {}, ZV_OP(btnmodocontingenciaClick));
    novaAcao(m, "Retornar1", "Retornar", Qt::Key_Escape, ZV_OP(Retornar1Click));
    novaAcao(m, "Sair1", "Sair", Qt::Key_F11, ZV_OP(Sair1Click));

    // The closing menu gives other meanings to keys of the main one: F3 closes the coupon there
    // and settles with the third payment form here. The menu name in menuAtivo_ decides which
    // applies.
    pop_fechamento = new QMenu(this);
    pop_fechamento->setObjectName(QStringLiteral("pop_fechamento"));
    m = pop_fechamento;
    novaAcao(m, "Voltar1", "Voltar", Qt::Key_F11, ZV_AREA(fechamento, Voltar1Click));
    novaAcao(m, "F1", "Finalizar Forma 1", Qt::Key_F1, ZV_AREA(fechamento, F1Click));
    // The object names count down while the titles count up: FinalizarForma14 is form 2 and
    // FinalizarForma11 is form 5. Go by the title when changing a row.
    novaAcao(m, "FinalizarForma14", "Finalizar Forma 2", Qt::Key_F2,
             ZV_AREA(fechamento, FinalizarForma14Click));
    novaAcao(m, "FinalizarForma13", "Finalizar Forma 3", Qt::Key_F3,
             ZV_AREA(fechamento, FinalizarForma13Click));
    novaAcao(m, "FinalizarForma12", "Finalizar Forma 4", Qt::Key_F4,
             ZV_AREA(fechamento, FinalizarForma12Click));
    novaAcao(m, "FinalizarForma11", "Finalizar Forma 5", Qt::Key_F5,
             ZV_AREA(fechamento, FinalizarForma11Click));
    novaAcao(m, "DescontoouAcrscimo1", "Desconto ou Acréscimo", Qt::Key_F6,
             ZV_AREA(fechamento, DescontoouAcrscimo1Click));
    novaAcao(m, "Cancelar1", "Cancelar", Qt::Key_Escape, ZV_AREA(fechamento, Cancelar1Click));

    // The printer icon's menu; its key acts at all times through the action list's action act1.
    pmPopMenuECF = new QMenu(this);
    pmPopMenuECF->setObjectName(QStringLiteral("pmPopMenuECF"));
    novaAcao(pmPopMenuECF, "trocaImpressao", "Troca Impressão", Qt::CTRL | Qt::Key_F8,
             ZV_OP(trocaImpressaoClick));
    // This action is in no menu. tratarTecla compares its property after the menu items, so
    // Ctrl+F8 works whichever menu is active, and even when none is.
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setProperty("tecla", QKeySequence(Qt::CTRL | Qt::Key_F8));
    connect(act1, &QAction::triggered, this,
            [this] { sessao_->Comando("trocaImpressaoClick", &SaleSession::trocaImpressaoClick); });
    connect(imgImpressora, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmPopMenuECF->popup(imgImpressora->mapToGlobal(p)); });
#undef ZV_OP
#undef ZV_AREA

    // Buttons that repeat keys.
    const std::pair<const char *, const char *> repetem[] = {{"lbAjuda", "Opes1"},
                                                             {"lbProdutos", "PesquisadeProdutos1"},
                                                             {"lbFechaCupom", "FecharCupom1"},
                                                             {"lbCancelaCupom", "CancelarCupom1"},
                                                             {"lbPreco", "ConsultadePreos1"},
                                                             {"lbSair", "Sair1"},
                                                             {"SpeedButton3", "CancelarItem1"},
                                                             {"SpeedButton4", "N4"}};
    // A click triggers the menu's own action, so a disabled action makes its button do nothing as
    // well. Unlike a key, a click doesn't look at menuAtivo_.
    for (const auto &[botao, acao] : repetem) {
        auto *b = findChild<QPushButton *>(QString::fromLatin1(botao));
        auto *a = findChild<QAction *>(QString::fromLatin1(acao));
        // A name that matches nothing leaves the button without an effect instead of stopping the
        // program.
        if (b && a)
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
}

void TfrmVenda::montarTimers() {
    const std::pair<QTimer *, const char *> nomes[] = {
        {&tmrHoraAtual, "tmrHoraAtual"},    {&timer_carga, "timer_carga"},
        {&timer_balanca, "timer_balanca"},  {&TimerTroco, "TimerTroco"},
        {&tmrModulo, "tmrModulo"},          {&tmr_consumo_mesa, "tmr_consumo_mesa"},
        {&timer_bico, "timer_bico"},        {&timer_abastecimento, "timer_abastecimento"},
        {&timer_resposta, "timer_resposta"}};
    for (const auto &[t, nome] : nomes) {
        // The timers are members of the form, yet they need it as parent so that Timer can find
        // them by name. There is no double deletion: members are destroyed before the QObject base
        // deletes its children, and each takes itself off the child list.
        t->setParent(this);
        t->setObjectName(QString::fromLatin1(nome));
    }
    // These are starting values in milliseconds, from a tenth of a second for timer_balanca to 100
    // seconds for tmr_consumo_mesa. Timer can replace any of them while the screen runs.
    tmrHoraAtual.setInterval(1000);
    timer_carga.setInterval(60000);
    timer_balanca.setInterval(100);
    TimerTroco.setInterval(20000);
    tmrModulo.setInterval(500);
    tmr_consumo_mesa.setInterval(100000);
    timer_bico.setInterval(2000);
    timer_abastecimento.setInterval(3000);
    timer_resposta.setInterval(1000);
    connect(&tmrHoraAtual, &QTimer::timeout, this,
            [this] { lblHoraAtual->setText(QString::fromStdString(sessao_->TextoRelogio())); });
    connect(&timer_carga, &QTimer::timeout, this, [this] { sessao_->timer_cargaTimer(); });
    connect(&timer_balanca, &QTimer::timeout, this, [this] { sessao_->entrada.timer_balancaTimer(); });
    connect(&TimerTroco, &QTimer::timeout, this, [this] { sessao_->fechamento.TimerTrocoTimer(); });
    connect(&tmrModulo, &QTimer::timeout, this, [this] { sessao_->tmrModuloTimer(); });
    connect(&tmr_consumo_mesa, &QTimer::timeout, this,
            [this] { sessao_->importacao.tmr_consumo_mesaTimer(); });
    connect(&timer_bico, &QTimer::timeout, this, [this] { sessao_->posto.timer_bicoTimer(); });
    connect(&timer_abastecimento, &QTimer::timeout, this,
            [this] { sessao_->posto.timer_abastecimentoTimer(); });
    connect(&timer_resposta, &QTimer::timeout, this, [this] { sessao_->posto.timer_respostaTimer(); });
    // Written once by hand, since the first tick comes a second later and the clock would be blank
    // until then.
    lblHoraAtual->setText(QString::fromStdString(sessao_->TextoRelogio()));
    // Only the clock and timer_carga run from the start. The other seven wait until they are
    // started by name through Timer.
    tmrHoraAtual.start();
    timer_carga.start();
}

// --- Keys ----------------------------------------------------------------------------------------------

bool TfrmVenda::tratarTecla(QWidget *, QKeyEvent *evento) {
    // A modifier pressed alone is the beginning of a combination, not a command, so it goes on to
    // the widget.
    if (evento->key() == Qt::Key_unknown || evento->key() == Qt::Key_Control ||
        evento->key() == Qt::Key_Shift || evento->key() == Qt::Key_Alt || evento->key() == Qt::Key_Meta)
        return false;
    // The keypad flag is dropped because the sequences in the table don't carry it; with it, a key
    // struck on the numeric pad would match none of them. The other modifiers count, so F5 and
    // Ctrl+F5 stay apart.
    const QKeySequence tecla(
        QKeyCombination(evento->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(evento->key())));
    // The form's pop-up menu first, in menu order, then the action list.
    for (const auto &[menu, atalho] : atalhos_) {
        if (menu->objectName().toStdString() != menuAtivo_ || atalho.tecla.isEmpty() || atalho.tecla != tecla)
            continue;
        // The search goes on after a disabled or hidden item, so a later item of the same menu
        // with the same key gets its turn.
        if (!atalho.acao->isEnabled() || !atalho.acao->isVisible())
            continue;
        // The handler runs to its end inside this call. The true returned afterwards makes
        // eventFilter swallow the key, so the field with the focus doesn't receive it.
        atalho.acao->trigger();
        return true;
    }
    if (act1->isEnabled() && act1->property("tecla").value<QKeySequence>() == tecla) {
        act1->trigger();
        return true;
    }
    return false;
}

bool TfrmVenda::eventFilter(QObject *objeto, QEvent *evento) {
    auto *w = qobject_cast<QWidget *>(objeto);
    // The application filter sees the events of every window. Those of lookups, questions and
    // opened pop-up menus are passed on, so the sale's keys don't act while the operator works in
    // another window.
    if (!w || w->window() != this)
        return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::KeyPress:
        if (tratarTecla(w, static_cast<QKeyEvent *>(evento)))
            return true;
        break;
    case QEvent::FocusIn:
        // Entering one of the item fields or the list brings the main menu's keys back, whatever
        // menu was active before.
        if (w == ed_barra || w == grid || w == ed_qtde || w == ed_unitario || w == ed_total_item)
            MenuAtivo("pop_principal");
        break;
    case QEvent::FocusOut: {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        // Leaving the code field for another control of the form turns the main keys off, but a
        // pop-up or a switch of windows doesn't. From ed_barra to ed_qtde, FocusOut clears the
        // name and the FocusIn that follows sets it again. A different active menu, such as the
        // closing one, is left alone.
        if (w == ed_barra && razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason &&
            menuAtivo_ == "pop_principal")
            MenuAtivo("");
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

// --- Closing ---------------------------------------------------------------------------------------------

void TfrmVenda::reject() {
    // Esc belongs to the key table; the form closes only through its close check.
    if (fechando_)
        QDialog::reject();
}

void TfrmVenda::closeEvent(QCloseEvent *evento) {
    // The session may refuse to close. The event is then ignored and the window stays open as it
    // was.
    if (!sessao_->FormClose()) {
        evento->ignore();
        return;
    }
    // QDialog::closeEvent calls reject(), which this class blocks unless the flag is up. Without
    // it the dialog would still be visible after that call and the close would be refused.
    fechando_ = true;
    QDialog::closeEvent(evento);
    fechando_ = false;
}

// A window opened over the screen (a lookup, the service orders, a question) has closed: the screen takes
// the keyboard back, so the field its panel focused answers at once. Without a window manager nobody else
// gives it back, and the operator would find the keys dead.
bool TfrmVenda::event(QEvent *evento) {
    if (evento->type() == QEvent::WindowUnblocked && isVisible() && !isMinimized())
        activateWindow();
    return QDialog::event(evento);
}

void TfrmVenda::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    // A window can be shown more than once, but the session's opening step must run a single time.
    // The flag is set before the step, so a second show event arriving during it doesn't start it
    // again.
    if (!mostrado_) {
        mostrado_ = true;
        // The product lookup's column, from the parameter table (a value that does not convert was
        // reported there and leaves the default).
        QVariant coluna;
        if (app::LerParametro(ctx_, "COLUNA_CONSULTA_PRODUTOS", "I", 0, coluna))
            ctx_.modulo.ColunaConsultaProdutos = coluna.toInt();
        // Comes after the parameter is read, so the session already finds the lookup column in
        // place.
        sessao_->FormShow();
    }
}

// --- SaleScreen ------------------------------------------------------------------------------------------

QWidget *TfrmVenda::controle(const char *nome) const {
    // Both a null name and an unknown one give null, and the panel methods count on that for the
    // gaps in kPaineis. The search goes down through the children, so fields inside a panel's
    // frame are found too.
    return nome ? findChild<QWidget *>(QString::fromLatin1(nome)) : nullptr;
}

namespace {

// A panel's widgets by their object names (each area builds its own panel): the frame, its prompt, its one
// field, and the Yes/No question shown in its place with the Yes that takes the focus.
struct WidgetsPainel {
    Painel painel;
    const char *quadro, *rotulo, *campo;
    // Room for two names, since one panel has a single container for its buttons and another has
    // two separate ones. An unused place is null and is skipped by the loops.
    const char *pergunta[2];
    const char *sim;
};

// One row for each panel that the generic methods serve. The names have to equal the object names
// set where each panel is built; a wrong one shows up as a panel that doesn't react.
constexpr WidgetsPainel kPaineis[] = {
    {Painel::SenhaSupervisor, "pn_senha_cancelar", "lb_cancelar", "ed_senha", {}, nullptr},
    {Painel::CancelarItem,
     "pn_cancelar_item",
     "lb_cancelar_item",
     "ed_cancelar_item",
     {"pn_cancelar_item_botoes", nullptr},
     "bt_cancelar_item_sim"},
    {Painel::DescontoItem,
     "pn_desc_acres_item",
     "lb_desc_acres_item",
     "ed_desc_acres_item",
     {"bt_desc_acres_item_sim", "bt_desc_acres_item_nao"},
     "bt_desc_acres_item_sim"},
    {Painel::NumeroCupom, "pn_numero_cupom", nullptr, "ed_numero_cupom", {}, nullptr},
    {Painel::VoucherTroca, "pn_voucher_troca", nullptr, "rz_voucher_troca", {}, nullptr},
};

const WidgetsPainel &widgets(Painel p) {
    for (const auto &w : kPaineis)
        if (w.painel == p)
            return w;
    // A panel without a row falls back to the first one, the supervisor's password. A new Painel
    // value therefore needs its row in the table before it is used.
    return kPaineis[0];
}

} // namespace

// The result is never null: Total, like any value not listed, ends at ed_total_item, so the
// callers use it unchecked.
QLineEdit *TfrmVenda::campoItem(CampoItem campo) const {
    switch (campo) {
    case CampoItem::Quantidade:
        return ed_qtde;
    case CampoItem::Unitario:
        return ed_unitario;
    case CampoItem::Total:
        break;
    }
    return ed_total_item;
}

QAction *TfrmVenda::acaoMenu(MenuVenda menu) const {
    // There are two menus to choose from, and anything other than PreVenda means the service
    // orders. A third MenuVenda value would need its own branch.
    return findChild<QAction *>(menu == MenuVenda::PreVenda ? QStringLiteral("menu_Prevenda")
                                                            : QStringLiteral("Menu_os"));
}

void TfrmVenda::EscreverDisplay(const std::string &texto, Cor cor) {
    lb_produto->setText(QString::fromStdString(texto));
    // The size is set again with each text, so the line returns to 23 points whatever was done to
    // its font in between.
    QFont f = lb_produto->font();
    f.setPointSize(23);
    lb_produto->setFont(f);
    pintarTexto(lb_produto, corQt(cor));
}

void TfrmVenda::MostrarTotais(const std::string &total, const std::string &itens) {
    lb_total->setText(QString::fromStdString(total));
    lb_item->setText(QString::fromStdString(itens));
}

void TfrmVenda::MostrarConsumidor(const std::string &texto) {
    lblconsumidor->setText(QString::fromStdString(texto));
}

void TfrmVenda::MostrarVendedor(const std::string &texto) {
    lbvendedor->setText(QString::fromStdString(texto));
}

void TfrmVenda::MostrarModo(const std::string &texto, Cor cor) {
    lbModo->setText(QString::fromStdString(texto));
    pintarTexto(lbModo, corQt(cor));
}

void TfrmVenda::MostrarCarga(const std::string &texto) {
    lb_carga->setText(QString::fromStdString(texto));
}

void TfrmVenda::MostrarOperador(const std::string &nome) {
    lb_operador->setText(QString::fromStdString(nome));
}

void TfrmVenda::MostrarCabecalho(const std::vector<std::string> &linhas) {
    // The coupon's header lines carry the receipt printer's markup; the screen shows their text.
    grid_topo->clear();
    for (const auto &l : linhas) {
        const QString linha = QString::fromStdString(l);
        auto *item = new QListWidgetItem(textoSemMarcacao(linha), grid_topo);
        // Bold is looked for in the raw line, because the cleaned text no longer holds the tag.
        // The whole row turns bold even if the tag covers only part of it.
        if (linha.contains(QLatin1String("<B>"), Qt::CaseInsensitive)) {
            QFont f = grid_topo->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
}

void TfrmVenda::MostrarMenu(MenuVenda menu, bool visivel) {
    // Hiding the item also turns off its key, since tratarTecla skips actions that aren't visible.
    if (QAction *a = acaoMenu(menu))
        a->setVisible(visivel);
}

void TfrmVenda::HabilitarMenu(MenuVenda menu, bool habilitado) {
    // A disabled item stays in the menu but answers neither a click nor its key.
    if (QAction *a = acaoMenu(menu))
        a->setEnabled(habilitado);
}

void TfrmVenda::EscreverEntrada(const std::string &texto) {
    ed_barra->setText(QString::fromStdString(texto));
}

void TfrmVenda::FocarEntrada() {
    platform::ui::FocarControle(ed_barra);
}

std::string TfrmVenda::TextoDigitado() const {
    // The text is returned as it stands in the field, without trimming or checking, so the caller
    // has to expect blanks or an empty string.
    return ed_barra->text().toStdString();
}

void TfrmVenda::MostrarCampoItem(CampoItem campo, const std::string &texto) {
    campoItem(campo)->setText(QString::fromStdString(texto));
}

std::string TfrmVenda::CampoItemDigitado(CampoItem campo) const {
    // Comes back as written, for example "1,500" with a decimal comma. Converting it to a number
    // is left to the caller.
    return campoItem(campo)->text().toStdString();
}

void TfrmVenda::FocarCampoItem(CampoItem campo) {
    platform::ui::FocarControle(campoItem(campo));
}

void TfrmVenda::HabilitarAreaItens(bool habilitada) {
    pn_principal->setEnabled(habilitada);
}

void TfrmVenda::FocarGrade() {
    platform::ui::FocarControle(grid);
}

void TfrmVenda::AbrirPainel(Painel painel, const std::string &valor) {
    const WidgetsPainel &w = widgets(painel);
    // The field is made visible again because ConfirmarNoPainel hides it when it puts the
    // question. Without this, a panel confirmed once would reopen without its field.
    if (auto *campo = qobject_cast<QLineEdit *>(controle(w.campo))) {
        campo->setVisible(true);
        campo->setText(QString::fromStdString(valor));
    }
    if (QWidget *quadro = controle(w.quadro))
        quadro->setVisible(true);
    for (const char *nome : w.pergunta)
        if (QWidget *b = controle(nome))
            b->setVisible(false);
    // The focus comes last: a field inside a hidden frame can't hold it.
    platform::ui::FocarControle(controle(w.campo));
}

void TfrmVenda::FecharPainel(Painel painel) {
    // Only the frame is hidden. The field keeps its text, so ValorPainel can still read it after
    // the panel has closed.
    if (QWidget *quadro = controle(widgets(painel).quadro))
        quadro->setVisible(false);
}

void TfrmVenda::RotuloPainel(Painel painel, const std::string &texto) {
    // Rows without a prompt, such as the coupon number, give null here and the text is dropped.
    if (auto *l = qobject_cast<QLabel *>(controle(widgets(painel).rotulo)))
        l->setText(QString::fromStdString(texto));
}

std::string TfrmVenda::ValorPainel(Painel painel) const {
    const auto *campo = qobject_cast<QLineEdit *>(controle(widgets(painel).campo));
    // An empty result can mean an empty field or a missing one; the caller can't tell them apart.
    return campo ? campo->text().toStdString() : std::string();
}

void TfrmVenda::DefinirValorPainel(Painel painel, const std::string &valor) {
    if (auto *campo = qobject_cast<QLineEdit *>(controle(widgets(painel).campo)))
        campo->setText(QString::fromStdString(valor));
}

void TfrmVenda::FocarPainel(Painel painel) {
    platform::ui::FocarControle(controle(widgets(painel).campo));
}

// Yes takes the focus before the field hides, so that the focus never passes through another control.
void TfrmVenda::ConfirmarNoPainel(Painel painel) {
    // For the item discount this shows the Yes and No buttons, focuses Yes and hides
    // ed_desc_acres_item, whose value stays readable through ValorPainel. AbrirPainel puts the
    // panel back in its first state.
    const WidgetsPainel &w = widgets(painel);
    for (const char *nome : w.pergunta)
        if (QWidget *b = controle(nome))
            b->setVisible(true);
    platform::ui::FocarControle(controle(w.sim));
    if (QWidget *campo = controle(w.campo))
        campo->setVisible(false);
}

void TfrmVenda::MenuAtivo(const std::string &menu) {
    // Holds a menu's object name, such as "pop_fechamento". An empty string matches no menu, and
    // then only act1 still answers.
    menuAtivo_ = menu;
}

void TfrmVenda::AbrirMenu(const std::string &nome, int x, int y) {
    // x and y count from the form's top left corner and are turned into screen positions. popup
    // returns at once, so the caller goes on before the operator has chosen anything.
    if (auto *m = findChild<QMenu *>(QString::fromStdString(nome)))
        m->popup(mapToGlobal(QPoint(x, y)));
}

void TfrmVenda::Timer(const std::string &nome, bool ativo, int intervaloMs) {
    auto *t = findChild<QTimer *>(QString::fromStdString(nome));
    if (!t)
        return;
    // A negative interval keeps the present one: starting timer_bico with -1 runs it at the 2000
    // ms from montarTimers. A new interval stays in force for later starts too.
    if (intervaloMs >= 0)
        t->setInterval(intervaloMs);
    // Starting a timer that is already running begins its interval anew, so repeated calls put the
    // next tick off.
    if (ativo)
        t->start();
    else
        t->stop();
}

void TfrmVenda::Repintar() {
    // Keys and clicks wait in the queue, so the operator can't start another operation in the
    // middle of the current one. Timers are still served, so a session's timer handler may run
    // before this returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmVenda::IconeImpressora(int tipo) {
    // Another kind leaves the present icon as it is; the check also protects the colour array in
    // iconeImpressora.
    if (tipo < 0 || tipo > 2)
        return;
    tipoIcone_ = tipo;
    imgImpressora->setPixmap(iconeImpressora(tipo));
}

void TfrmVenda::MostraLogo(bool mostrar) {
    img_logo->setVisible(mostrar);
    const QString caminho = QString::fromStdString(ctx_.modulo.CaminhoLogo);
    // An empty path or a missing file leaves the label with the picture it had. The height is
    // fixed and the width follows: a logo of 300 by 150 becomes 128 by 64.
    if (!caminho.isEmpty() && QFileInfo::exists(caminho))
        img_logo->setPixmap(QPixmap(caminho).scaledToHeight(64, Qt::SmoothTransformation));
}

void TfrmVenda::FotoProduto(const QByteArray &imagem) {
    QPixmap foto;
    // An item without a usable picture hides the label, so the photo of the previous product
    // doesn't stay beside the new one.
    if (imagem.isEmpty() || !foto.loadFromData(imagem)) {
        img_foto_produto->setVisible(false);
        return;
    }
    // The photo is fitted into a square of 160 pixels with its proportions kept: 800 by 400
    // becomes 160 by 80.
    img_foto_produto->setPixmap(foto.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    img_foto_produto->setVisible(true);
}

void TfrmVenda::BotaoCancelarTef(bool visivel) {
    btncancelartef->setVisible(visivel);
}

void TfrmVenda::MostraCursor(bool mostrar) {
    // Qt keeps override cursors on a stack, so each one set has to be restored once. The flag
    // makes repeated calls with the same value harmless.
    if (mostrar && cursorOculto_) {
        QGuiApplication::restoreOverrideCursor();
        cursorOculto_ = false;
    } else if (!mostrar && !cursorOculto_) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        cursorOculto_ = true;
    }
}

// Minimised rather than hidden: hiding a modal dialog would end its modal run.
void TfrmVenda::Ocultar() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TfrmVenda::Exibir() {
    // Takes the minimised state off and asks for the maximised one, leaving the other state bits
    // alone. raise() brings the window above the others and activateWindow() asks for the
    // keyboard.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    raise();
    activateWindow();
}

void TfrmVenda::Minimizar() {
    Ocultar();
    // The window that owns the screen goes down as well; otherwise it would be left on the
    // desktop. Without a parent, only the sale screen is minimised.
    if (QWidget *principal = parentWidget() ? parentWidget()->window() : nullptr)
        principal->showMinimized();
}

void TfrmVenda::Fechar() {
    // Takes the same way as a close by the window system, through closeEvent, so the session can
    // refuse it and the window may still be open after this call.
    close();
}

// --- Registration --------------------------------------------------------------------------------------

void RegistrarTelaVendaPrograma() {
    // Hands the application a function that creates the form, so it can open the sale screen
    // knowing it only as a QWidget. Each call makes a new form with its own session, and pai
    // becomes its parent.
    app::RegistrarTelaVenda(
        [](app::TContexto &contexto, QWidget *pai) -> QWidget * { return new TfrmVenda(contexto, pai); });
}

} // namespace zv::sale
