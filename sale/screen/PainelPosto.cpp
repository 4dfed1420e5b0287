/*
 * Shows the pumps and the pending fuellings of a station in two read-only grids and hands the
 * operator's focus, Enter and close click back to ControlePosto. Rows arrive as finished text and
 * are written cell by cell, so a row's values must follow the order of its grid's headings. The
 * constructor registers the panel as the controller's screen and the destructor takes it off
 * again, so the controller must outlive the panel. The panel itself is a child of the frame it
 * fills and goes with it.
 */
#include "sale/screen/PainelPosto.h"

#include "platform/ui/PlataformaUi.h"
#include "sale/ControlePosto.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::sale {

namespace {

// The heading list sets the column count. Whole-row, single selection is what lets
// LinhaSelecionada answer with one row number.
QTableWidget *tabela(QWidget *pai, const char *nome, const QStringList &colunas) {
    auto *t = new QTableWidget(0, static_cast<int>(colunas.size()), pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(colunas);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    return t;
}

// The row must already exist, so callers set the row count first. Setting an item deletes the one
// the cell held, so refilling piles nothing up.
void preencher(QTableWidget *t, int linha, const std::vector<std::string> &celulas) {
    for (int c = 0; c < static_cast<int>(celulas.size()); ++c)
        t->setItem(linha, c, new QTableWidgetItem(QString::fromStdString(celulas[static_cast<size_t>(c)])));
}

} // namespace

PainelPosto::PainelPosto(ControlePosto &posto, QFrame *PN_POSTO)
    : QObject(PN_POSTO), posto_(posto), painel_(PN_POSTO) {
    auto *raiz = new QVBoxLayout(PN_POSTO);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("BOMBAS/BICOS"), PN_POSTO));
    sh_status_conexao = new QFrame(PN_POSTO);
    sh_status_conexao->setObjectName(QStringLiteral("sh_status_conexao"));
    sh_status_conexao->setFixedSize(16, 16);
    sh_status_conexao->setAutoFillBackground(true);
    lb_status_conexao = new QLabel(PN_POSTO);
    lb_status_conexao->setObjectName(QStringLiteral("lb_status_conexao"));
    topo->addStretch(1);
    topo->addWidget(sh_status_conexao);
    topo->addWidget(lb_status_conexao);
    raiz->addLayout(topo);
    grid_bico = tabela(PN_POSTO, "grid_bico",
                       {"Tq.", "Bomba", "Bico", "Status", "Codigo", "posicao", "bomba", "bico"});
    // Columns 4 to 7 stay out of sight but are filled like the others.
    for (int c = 4; c < 8; ++c)
        grid_bico->setColumnHidden(c, true);
    raiz->addWidget(grid_bico);
    raiz->addWidget(new QLabel(QStringLiteral("ABASTECIMENTOS PENDENTES"), PN_POSTO));
    grid_abastecimento = tabela(PN_POSTO, "grid_abastecimento",
                                {"Data", "Hora", "Nº", "Bico", "Produto", "Qtde.", "Unitário", "Total-R$",
                                 "E.I.", "E.F.", "Cód.", "Tanque", "BOMBA", "BICO"});
    // Of the 14 columns, 0 to 10 are seen and 11 to 13 (tank, pump, nozzle) are hidden.
    for (int c = 11; c < 14; ++c)
        grid_abastecimento->setColumnHidden(c, true);
    raiz->addWidget(grid_abastecimento, 1);
    auto *fechar = new QPushButton(QStringLiteral("&Fechar"), PN_POSTO);
    fechar->setObjectName(QStringLiteral("Button2"));
    fechar->setAutoDefault(false);
    raiz->addWidget(fechar, 0, Qt::AlignRight);
    connect(fechar, &QPushButton::clicked, this, [this] { posto_.Button2Click(); });
    grid_abastecimento->installEventFilter(this);
    PN_POSTO->move(27, 103);
    PN_POSTO->resize(900, 480);
    // Done last, when each widget the controller's calls touch exists.
    posto_.DefinirTelaPosto(this);
}

PainelPosto::~PainelPosto() {
    // Leaves the controller no pointer to a deleted panel.
    posto_.DefinirTelaPosto(nullptr);
}

bool PainelPosto::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == grid_abastecimento) {
        if (evento->type() == QEvent::FocusIn) {
            // The focus event is not consumed: the grid still needs it for its own handling.
            posto_.grid_abastecimentoEnter();
        } else if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                posto_.grid_abastecimentoKeyPress();
                // Enter stops here; arrows and other keys go on to the grid, which moves the
                // selection.
                return true;
            }
        }
    }
    return QObject::eventFilter(objeto, evento);
}

void PainelPosto::MostrarBicos(const std::vector<LinhaBico> &bicos) {
    // Going from 5 rows to 3 drops the last two; the remaining ones are overwritten below.
    grid_bico->setRowCount(static_cast<int>(bicos.size()));
    for (int l = 0; l < static_cast<int>(bicos.size()); ++l) {
        const auto &b = bicos[static_cast<size_t>(l)];
        // Pump and nozzle go in twice, in visible columns 1 and 2 and hidden columns 6 and 7.
        preencher(grid_bico, l, {b.tanque, b.bomba, b.bico, b.status, b.codigo, b.posicao, b.bomba, b.bico});
    }
}

void PainelPosto::MostrarAbastecimentos(const std::vector<LinhaPosto> &linhas) {
    // Read before the row count changes, since shrinking the grid can move the current row.
    const int atual = grid_abastecimento->currentRow();
    grid_abastecimento->setRowCount(static_cast<int>(linhas.size()));
    for (int l = 0; l < static_cast<int>(linhas.size()); ++l) {
        const auto &a = linhas[static_cast<size_t>(l)];
        // Pump fills columns 2 and 12, nozzle columns 3 and 13.
        preencher(grid_abastecimento, l,
                  {a.data, a.hora, a.bomba, a.bico, a.produto, a.qtde, a.unitario, a.total, a.ei, a.ef,
                   a.codigo, a.tanque, a.bomba, a.bico});
    }
    // The selection returns by position, not by fuelling. With row 4 current and a new list of 3
    // rows, 4 is out of range and nothing is reselected; with no current row, -1 is skipped too.
    if (atual >= 0 && atual < grid_abastecimento->rowCount())
        grid_abastecimento->selectRow(atual);
}

int PainelPosto::LinhaSelecionada() const {
    // The number counts from 0 and matches the list last given to MostrarAbastecimentos, as the
    // grid is not sorted; -1 means no row is selected.
    const auto selecao = grid_abastecimento->selectionModel()->selectedRows();
    return selecao.isEmpty() ? -1 : selecao.front().row();
}

void PainelPosto::StatusConexao(bool conectado, const std::string &texto) {
    // The light is the frame's own background, so recolouring the Window role is enough: green
    // when connected, red when not.
    QPalette p = sh_status_conexao->palette();
    p.setColor(QPalette::Window, conectado ? QColor(0, 255, 0) : QColor(255, 0, 0));
    sh_status_conexao->setPalette(p);
    lb_status_conexao->setText(QString::fromStdString(texto));
}

void PainelPosto::MostrarPainel(bool mostrar) {
    // Shown first, because a hidden grid cannot take the focus.
    painel_->setVisible(mostrar);
    if (mostrar)
        platform::ui::FocarControle(grid_abastecimento);
}

std::string PainelPosto::AreaTransferencia() const {
    const QClipboard *c = QGuiApplication::clipboard();
    // No clipboard and a clipboard without text both give an empty string.
    return c ? c->text().toStdString() : std::string();
}

} // namespace zv::sale
