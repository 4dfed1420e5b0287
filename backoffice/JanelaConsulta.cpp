/*
 * Builds the controls, grid behaviour and key handling that lookup windows have in common. A
 * search empties the grid, calls the window's reader and ends in an error box, a short warning in
 * the title or a filled and focused grid. Key presses pass through an event filter that can
 * consume them before the field acts. Column fitting follows the model's signals and is put off to
 * the event loop, so filling a grid cell by cell leads to one measurement. Helper objects are
 * children of the grid or window they serve and are deleted with it.
 */
#include "backoffice/JanelaConsulta.h"

#include "app/Contexto.h"
#include "app/frmsenha.h"
#include "fiscal/base/texto.h"
#include "platform/ui/Cores.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace zv::backoffice {

// A hook replaces the wait entirely, whatever ms is. Otherwise a local event loop runs until the
// timer quits it, so paints, timers and queued calls still happen during the wait. User input is
// held back, not discarded, and is delivered once the normal loop runs again.
void Pausar(const app::GanchosVenda &ganchos, int ms) {
    if (ganchos.Pausar) {
        ganchos.Pausar(ms);
        return;
    }
    if (ms <= 0)
        return;
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// Both roles are set because labels draw with WindowText and entry fields with Text.
void PintarTexto(QWidget *w, const QColor &cor) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    w->setPalette(p);
}

void FaixaTitulo(QLabel *titulo) {
    QPalette p = titulo->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(platform::ui::cores::kFaixaTitulo));
    titulo->setPalette(p);
    // A label does not paint its own background by default; without this the band's colour would
    // not show.
    titulo->setAutoFillBackground(true);
    titulo->setMargin(6);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    AvisoNaFaixa(titulo, false);
}

void AvisoNaFaixa(QLabel *titulo, bool aviso) {
    namespace cores = platform::ui::cores;
    PintarTexto(titulo, QColor::fromRgb(aviso ? cores::kAmarelo : cores::kBranco));
}

namespace {

// Fits the columns of one grid and lives as its child. It connects to the model present at
// construction, so the grid must already have its model, and a model set later would not be
// followed.
class AjusteColunas : public QObject {
public:
    AjusteColunas(QTableView *grade, int elastica) : QObject(grade), grade_(grade), elastica_(elastica) {
        medir_.setSingleShot(true);
        // An interval of zero fires once the event loop is free again, so all changes made in one
        // go share a single fit.
        medir_.setInterval(0);
        connect(&medir_, &QTimer::timeout, this, [this] { ajustar(); });
        QAbstractItemModel *m = grade->model();
        const auto pedir = [this] {
            if (!medir_.isActive()) // starting it again would cost a timer for each of 60,000 cells
                medir_.start();
        };
        connect(m, &QAbstractItemModel::dataChanged, this, pedir);
        connect(m, &QAbstractItemModel::rowsInserted, this, pedir);
        connect(m, &QAbstractItemModel::rowsRemoved, this, pedir);
        connect(m, &QAbstractItemModel::columnsInserted, this, pedir);
        connect(m, &QAbstractItemModel::modelReset, this, pedir);
        connect(m, &QAbstractItemModel::layoutChanged, this, pedir);
        connect(m, &QAbstractItemModel::headerDataChanged, this, pedir);
        ajustar();
    }

private:
    void ajustar() {
        QAbstractItemModel *m = grade_->model();
        QHeaderView *h = grade_->horizontalHeader();
        // This call sets the mode of all columns, so it must come before the one that makes a
        // single column stretch. An index outside the columns, such as -1, leaves them all fixed.
        h->setSectionResizeMode(QHeaderView::Fixed);
        if (elastica_ >= 0 && elastica_ < h->count())
            h->setSectionResizeMode(elastica_, QHeaderView::Stretch);
        const int linhas = m->rowCount();
        for (int c = 0; c < h->count(); ++c) {
            if (c == elastica_)
                continue;
            // In one font the widest text of a column is among its longest (digits share one width).
            std::array<std::pair<qsizetype, int>, 3> maiores;
            // Keeps the three longest texts with their rows, longest first. Lengths 4, 9, 7, 5
            // leave 9, 7, 5: the 5 replaces the 4 in the last place and the sort restores the
            // order. An empty text has length 0 and still beats the -1.
            maiores.fill({-1, -1});
            for (int r = 0; r < linhas; ++r) {
                const qsizetype n = m->data(m->index(r, c)).toString().size();
                if (n > maiores.back().first) {
                    maiores.back() = {n, r};
                    std::sort(maiores.begin(), maiores.end(), std::greater<>());
                }
            }
            int largura = h->sectionSizeHint(c);
            // With fewer than three rows some places keep row -1 and are skipped. The extra pixel
            // is for the grid line, which takes its room from the cell.
            for (const auto &[n, r] : maiores)
                if (r >= 0)
                    largura = std::max(largura, grade_->sizeHintForIndex(m->index(r, c)).width() +
                                                    (grade_->showGrid() ? 1 : 0));
            largura = std::clamp(largura, h->minimumSectionSize(), h->maximumSectionSize());
            if (h->sectionSize(c) != largura)
                h->resizeSection(c, largura);
        }
    }

    QTableView *grade_;
    int elastica_;
    QTimer medir_;
};

} // namespace

void ColunasNaLargura(QTableView *grade, int elastica) {
    // PrepararGrade() turns this on, so it must be called before this function; otherwise the last
    // column would stretch as well as the elastic one.
    grade->horizontalHeader()->setStretchLastSection(false);
    grade->setWordWrap(false);
    grade->setTextElideMode(Qt::ElideRight);
    new AjusteColunas(grade, elastica);
}

QLineEdit *Campo(QWidget *pai, const char *nome) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

namespace {

// The focused button framed in the selection's blue, so the keyboard's place is always seen; the
// others in the same shape, so the focus moving does not move them. Disabled text reads (5.9:1).
constexpr const char *kAparenciaBotao =
    "QPushButton { color: #000000; background-color: #F0F0F0; border: 1px solid #767676;"
    " border-radius: 3px; padding: 4px 10px; min-height: 18px; }"
    "QPushButton:hover { background-color: #E5F1FB; }"
    "QPushButton:pressed { background-color: #BBD7FF; }"
    "QPushButton:focus { background-color: #E5F1FB; border: 3px solid #0000C0; padding: 2px 8px; }"
    "QPushButton:disabled { color: #5C5C5C; background-color: #F0F0F0; border: 1px solid #ADADAD; }";

} // namespace

QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    // Border and padding add up to the same in both states: 1 + 4 = 3 + 2 vertically and 1 + 10 =
    // 3 + 8 horizontally, so the thicker focus frame does not change the button's size.
    b->setStyleSheet(QString::fromLatin1(kAparenciaBotao));
    platform::ui::EnterPressiona(b);
    return b;
}

QLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

namespace {

// Closes its window when the widget it watches is clicked.
class FechaAoClicar : public QObject {
public:
    explicit FechaAoClicar(QWidget *janela) : QObject(janela), janela_(janela) {}

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override {
        // Acts on the release of any mouse button and consumes it; other events go on to the
        // label.
        if (evento->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(objeto, evento);
        janela_->close();
        return true;
    }

private:
    QWidget *janela_;
};

} // namespace

void CabecalhoDocumentos(QWidget *janela, QBoxLayout *raiz, const QString &titulo, QLabel *&lbTitulo,
                         QLabel *&imgClose) {
    auto *cabecalho = new QHBoxLayout;
    lbTitulo = Rotulo(janela, "lbTitulo", titulo);
    QFont fonte = lbTitulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    lbTitulo->setFont(fonte);
    imgClose = Rotulo(janela, "imgClose", QStringLiteral("✕"));
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->installEventFilter(new FechaAoClicar(janela));
    cabecalho->addWidget(lbTitulo, 1);
    cabecalho->addWidget(imgClose);
    raiz->addLayout(cabecalho);
}

void MenuSair(QDialog *janela) {
    auto *sair = new QAction("Sair", janela);
    sair->setObjectName("Sair");
    QObject::connect(sair, &QAction::triggered, janela, &QDialog::close);
    // With this policy Qt builds the pop-up menu from the window's own actions, so adding the
    // action is enough.
    janela->setContextMenuPolicy(Qt::ActionsContextMenu);
    janela->addAction(sair);
}

// The returned function keeps a reference to contexto and the bare window pointer, so both must
// outlive it. Each call asks again.
std::function<bool()> PerguntaSupervisor(app::TContexto &contexto, QWidget *janela) {
    return [&contexto, janela] {
        // Cleared first so that an earlier authorisation cannot answer for this one. The dialog's
        // own result is ignored; the flag decides.
        contexto.modulo.SupervisorAutorizado = false;
        app::TfrmSenha_Supervisor senha(contexto, janela);
        senha.exec();
        return contexto.modulo.SupervisorAutorizado;
    };
}

void FiltroDocumentos(QWidget *janela, QBoxLayout *raiz, const QStringList &filtros, QComboBox *&Combo,
                      QDateEdit *&dataini, QDateEdit *&datafin, QPushButton *&btnOK) {
    auto *filtro = new QHBoxLayout;
    Combo = new QComboBox(janela);
    Combo->setObjectName("Combo");
    Combo->addItems(filtros);
    filtro->addWidget(Combo);
    filtro->addWidget(new QLabel("Período de ", janela));
    dataini = new QDateEdit(janela);
    dataini->setObjectName("dataini");
    datafin = new QDateEdit(janela);
    datafin->setObjectName("datafin");
    for (auto *d : {dataini, datafin}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    filtro->addWidget(dataini);
    filtro->addWidget(new QLabel("à", janela));
    filtro->addWidget(datafin);
    btnOK = Botao(janela, "btnOK", "&Filtrar");
    filtro->addWidget(btnOK);
    filtro->addStretch(1);
    raiz->addLayout(filtro);
    // Enter in any of the filter's fields filters, as the button does (the date as typed).
    auto *teclas = new FiltroTeclas(janela, [botao = btnOK](QObject *alvo, QKeyEvent *tecla) {
        if (!TeclaEnter(tecla->key()))
            return false;
        if (auto *data = qobject_cast<QDateEdit *>(alvo))
            data->interpretText();
        botao->click();
        return true;
    });
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget *campo :
         {static_cast<QWidget *>(Combo), static_cast<QWidget *>(dataini), static_cast<QWidget *>(datafin)})
        teclas->Observar(campo);
}

std::string Dinheiro(long long centavos) {
    // Dividing by 100.0 keeps the cents: 150 becomes 1.5, where an integer division would give 1.
    return base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "###,###,##0.00");
}

void ErroBanco(QWidget *pai, const std::exception &erro) {
    platform::ui::CaixaMensagem(pai, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
}

void PrepararGrade(QTableWidget *grade, const QStringList &titulos) {
    // The columns must exist before the labels are set, since labels beyond the column count are
    // dropped.
    grade->setColumnCount(static_cast<int>(titulos.size()));
    grade->setHorizontalHeaderLabels(titulos);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
}

void FiltroTeclas::Observar(QWidget *w) {
    w->installEventFilter(this);
}

// Just key presses reach the handler. One it declines returns false, and the watched widget then
// handles it as usual.
bool FiltroTeclas::eventFilter(QObject *alvo, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress)
        return tratador_(alvo, static_cast<QKeyEvent *>(evento));
    return QObject::eventFilter(alvo, evento);
}

bool TeclaDoCampoDePesquisa(QDialog *janela, QLineEdit *campo, int tecla,
                            const std::function<void(const std::string &)> &pesquisar) {
    if (TeclaEnter(tecla)) {
        // Enter on an empty field searches nothing but still counts as used, so it goes no
        // further. The text is not trimmed: a single space is searched for.
        if (!campo->text().isEmpty())
            pesquisar(campo->text().toStdString());
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        janela->reject();
        return true;
    }
    return false;
}

void AvisarNadaEncontrado(QWidget *janela, QLabel *titulo, QLineEdit *campo, const app::GanchosVenda &ganchos,
                          const QString &aviso, const QString &tituloJanela) {
    titulo->setText(aviso);
    AvisoNaFaixa(titulo, true);
    // Paints the warning at once, because a hook called by Pausar() need not run an event loop
    // that would do it. The title and colour are put back after the pause.
    janela->repaint();
    Pausar(ganchos, 1500);
    titulo->setText(tituloJanela);
    AvisoNaFaixa(titulo, false);
    campo->clear();
}

void MostrarNaGrade(QTableWidget *grade, const std::vector<std::vector<std::string>> &linhas) {
    // The rows must exist before setItem(), which takes ownership of each item. A line with fewer
    // texts than columns leaves its remaining cells as they were, so the caller empties the grid
    // first, as PesquisarNaGrade() does.
    grade->setRowCount(static_cast<int>(linhas.size()));
    for (int r = 0; r < grade->rowCount(); ++r) {
        const auto &linha = linhas[static_cast<size_t>(r)];
        for (int col = 0; col < static_cast<int>(linha.size()); ++col)
            grade->setItem(r, col, new QTableWidgetItem(Q(linha[static_cast<size_t>(col)])));
    }
    grade->setCurrentCell(0, 0);
    grade->setFocus();
}

bool PesquisarNaGrade(QWidget *janela, QTableWidget *grade,
                      const std::function<std::vector<std::vector<std::string>>()> &buscar, QLabel *titulo,
                      QLineEdit *campo, const app::GanchosVenda &ganchos, const QString &aviso,
                      const QString &tituloJanela) {
    // Emptied before the search, so rows of an earlier search do not stay behind an error or a
    // warning. Both of those return false and leave the focus alone; the warning also holds the
    // caller for its 1500 ms pause.
    grade->setRowCount(0);
    std::vector<std::vector<std::string>> linhas;
    try {
        linhas = buscar();
    } catch (const std::exception &erro) {
        ErroBanco(janela, erro);
        return false;
    }
    if (linhas.empty()) {
        AvisarNadaEncontrado(janela, titulo, campo, ganchos, aviso, tituloJanela);
        return false;
    }
    MostrarNaGrade(grade, linhas);
    return true;
}

} // namespace zv::backoffice
