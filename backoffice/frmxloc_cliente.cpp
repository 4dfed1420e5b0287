/*
 * Finds customers while the operator types and copies the chosen one into the document's consumer.
 * Typing restarts a short timer, whose timeout starts a new search; further pages are added when
 * the list is scrolled to its end. The rows shown in the grid and the records in linhas_ are kept
 * in the same order, so a grid row number is also the index of its record. A choice, or a bare
 * document number, is validated before Consumidor changes and the dialog accepts. Every way of
 * closing passes through done, which clears the preset filter.
 */
#include "backoffice/frmxloc_cliente.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/frm_cliente.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::backoffice {

using platform::ui::FocarControle;

Tfrmxloc_cliente::Tfrmxloc_cliente(app::TContexto &contexto, QWidget *pai,
                                   app::ConsumidorDocumento consumidor)
    : QDialog(pai), Consumidor(std::move(consumidor)), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmxloc_cliente"));
    setWindowTitle(QStringLiteral(" CLIENTE | Localizar"));
    resize(1000, 560);
    auto *cabecalho = Rotulo(this, "lb_cabecalho", QStringLiteral("Identificação de Clientes"));
    lb_fechar = Rotulo(this, "lb_fechar", QStringLiteral("FECHAR"));
    gb_consulta = new QGroupBox(QStringLiteral("Consulta por"), this);
    gb_consulta->setObjectName(QStringLiteral("gb_consulta"));
    ed_consulta = Campo(gb_consulta, "ed_consulta");
    ed_consulta->setStyleSheet(QStringLiteral("QLineEdit:focus { background-color: rgb(248, 250, 160); }"));
    auto *caixa = new QHBoxLayout(gb_consulta);
    caixa->addWidget(new QLabel(QStringLiteral("CNPJ | NOME"), gb_consulta));
    caixa->addWidget(ed_consulta, 1);
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    QStringList titulos;
    for (const auto &t : TitulosLocalizador())
        titulos << Q(t);
    PrepararGrade(grid, titulos);
    // Each column as wide as its heading and its longest text: the list scrolls sideways rather than cut
    // "COMPLEMENTO" or "SITUACAO".
    ColunasNaLargura(grid, -1);
    lb_limite = Rotulo(this, "lb_limite", QStringLiteral("Limite de Crédito:"));
    lb_dica = Rotulo(this, "lb_dica", QStringLiteral("F5 | INFORME OS PARÂMETROS DA PESQUISA"));
    bt_cadastrar = Botao(this, "bt_cadastrar", QStringLiteral("F2 | Cadastrar Cliente"));
    bt_somente_cpf = Botao(this, "bt_somente_cpf", QStringLiteral("F3 | Usar somente CPF"));
    // Without focus on the buttons, a click leaves it in the field or the grid, where Enter has
    // its meaning.
    for (auto *b : {bt_cadastrar, bt_somente_cpf})
        b->setFocusPolicy(Qt::NoFocus);

    auto *topo = new QHBoxLayout;
    topo->addWidget(cabecalho, 1);
    topo->addWidget(lb_fechar);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(lb_limite, 1);
    rodape->addWidget(lb_dica);
    rodape->addWidget(bt_cadastrar);
    rodape->addWidget(bt_somente_cpf);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(gb_consulta);
    layout->addWidget(grid, 1);
    layout->addLayout(rodape);

    // A search is asked only after a pause in typing, and only its first page.
    espera_ = new QTimer(this);
    espera_->setSingleShot(true);
    espera_->setInterval(kPausaDigitacaoMs);
    connect(espera_, &QTimer::timeout, this, [this] { Pesquisar(); });
    // Starting a running timer restarts it, so quick typing leads to one search, 250 ms after the
    // last change.
    connect(ed_consulta, &QLineEdit::textChanged, this, [this] { espera_->start(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { mostrarLimite(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int linha) { Escolher(linha); });
    // Reaching the bottom of the scroll bar asks for the next page; mais returns at once when the
    // search has no more.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (valor == grid->verticalScrollBar()->maximum())
            mais();
    });
    connect(bt_cadastrar, &QPushButton::clicked, this, [this] { Cadastrar(); });
    connect(bt_somente_cpf, &QPushButton::clicked, this, [this] { UsarSomenteCpf(); });
    // The signal belongs to the whole application, and passing this as context ends the connection
    // together with the dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        lb_fechar->setText(agora == grid ? QStringLiteral("VOLTAR") : QStringLiteral("FECHAR"));
    });

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
    filtro->Observar(this);

    if (!ctx_.modulo.ClienteFiltro.empty()) {
        // Setting the text starts the typing timer through textChanged. The direct search stops it
        // again, so the preset filter is searched only once.
        ed_consulta->setText(Q(ctx_.modulo.ClienteFiltro));
        Pesquisar();
        grid->setFocus();
    } else {
        ed_consulta->setFocus();
    }
}

// Returns true when the key was used. F2, F3 and Esc act whichever watched widget has the key;
// Enter and Down depend on whether it came from the field or the grid.
bool Tfrmxloc_cliente::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    switch (k) {
    case Qt::Key_F2:
        Cadastrar();
        return true;
    case Qt::Key_F3:
        UsarSomenteCpf();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        break;
    }
    if (alvo == ed_consulta && (TeclaEnter(k) || k == Qt::Key_Down)) {
        // A search still waiting for the pause runs now.
        if (espera_->isActive()) {
            // Without this, Enter straight after typing would move into the rows of the previous
            // text.
            espera_->stop();
            Pesquisar();
        }
        if (grid->rowCount() > 0) {
            grid->setCurrentCell(0, 0);
            grid->setFocus();
        }
        // The key counts as used even when nothing was found, and the focus then stays in the
        // field.
        return true;
    }
    if (alvo == grid && TeclaEnter(k)) {
        if (grid->currentRow() >= 0)
            Escolher(grid->currentRow());
        return true;
    }
    return false;
}

void Tfrmxloc_cliente::Pesquisar() {
    espera_->stop();
    // The text is kept for the whole search, so later pages continue the same query even if the
    // field has changed since.
    texto_ = ed_consulta->text().toStdString();
    linhas_.clear();
    grid->setRowCount(0);
    // The flag starts true and is true after a finished search, so it has to be lowered before
    // mais, which would otherwise return without fetching.
    fim_ = false;
    mais();
}

// The next page of the current search.
void Tfrmxloc_cliente::mais() {
    if (fim_)
        return;
    std::vector<ClienteLocalizado> pagina;
    try {
        // The number of records already held tells where the page begins: 0 for the first, 100 for
        // the second.
        pagina =
            LocalizarClientes(ctx_.frmmodulo->Local(), texto_, static_cast<int>(linhas_.size()), kPagina);
    } catch (const std::exception &erro) {
        // A failed fetch ends this search, so scrolling does not repeat the error. It is set
        // before the message is shown, and the next search lowers it again.
        fim_ = true;
        ErroBanco(this, erro);
        return;
    }
    // A short page is the last one: 37 rows end the search, while a full 100 may have more behind
    // it. With exactly 200 matches, a third fetch returns nothing and ends it.
    fim_ = static_cast<int>(pagina.size()) < kPagina;
    const int primeira = grid->rowCount();
    grid->setRowCount(primeira + static_cast<int>(pagina.size()));
    for (size_t i = 0; i < pagina.size(); ++i) {
        const auto colunas = ColunasLocalizador(pagina[i]);
        for (size_t c = 0; c < colunas.size(); ++c)
            grid->setItem(primeira + static_cast<int>(i), static_cast<int>(c),
                          new QTableWidgetItem(Q(colunas[c])));
        // The record is moved only after its columns were read, and in grid order, which keeps row
        // and index equal.
        linhas_.push_back(std::move(pagina[i]));
    }
}

void Tfrmxloc_cliente::mostrarLimite() {
    // The current row is -1 when nothing is selected, and during a reload the grid can differ in
    // length from linhas_. In both cases the label keeps its last text.
    const int r = grid->currentRow();
    if (r < 0 || r >= static_cast<int>(linhas_.size()))
        return;
    lb_limite->setText(Q("Limite de Crédito: " + Dinheiro(linhas_[static_cast<size_t>(r)].LIMITE)));
}

void Tfrmxloc_cliente::Escolher(int linha) {
    // Reached by double click and by Enter; a row without a record is ignored.
    if (linha < 0 || linha >= static_cast<int>(linhas_.size()))
        return;
    const auto &c = linhas_[static_cast<size_t>(linha)];
    // Her document would go into the note, where wrong check digits are refused by the authority.
    if (!DocumentoDoClienteValido(c.CPF)) {
        app::ExibeDialogo(ctx_, kMsgDocumentoInvalido, "Zorvanatec", app::tdtErro);
        // The window stays open with Consumidor unchanged, so another customer can be chosen.
        return;
    }
    ClienteParaConsumidor(c, ctx_.modulo, Consumidor);
    Consumidor.email = c.EMAIL;
    accept();
}

void Tfrmxloc_cliente::Cadastrar() {
    Tfrm_cliente cadastro(ctx_, this);
    // Modal over this window; the current search and its rows stay as they are.
    cadastro.exec();
}

void Tfrmxloc_cliente::UsarSomenteCpf() {
    const std::string texto = ed_consulta->text().toStdString();
    // An empty field means a consumer without identification: name and document are cleared and
    // the dialog accepts.
    if (texto.empty()) {
        Consumidor.nome.clear();
        Consumidor.cpf.clear();
        accept();
        return;
    }
    // The check runs on the formatted number, while Consumidor.cpf below receives the text as
    // typed.
    if (!DocumentoValido(FormatarDocumento(texto))) {
        app::ExibeDialogo(ctx_, kMsgDocumentoInvalido, "Zorvanatec", app::tdtErro);
        ed_consulta->clear();
        // Clearing the field has just started the timer through textChanged, so the stop must
        // follow it; otherwise a search for empty text would run.
        espera_->stop();
        FocarControle(ed_consulta);
        return;
    }
    Consumidor.nome = "Consumidor Final";
    Consumidor.cpf = texto;
    accept();
}

void Tfrmxloc_cliente::done(int r) {
    // Both accept and reject end here. The filter is cleared so that the next opening does not
    // repeat this search, and the timer is stopped so that none runs after closing.
    ctx_.modulo.ClienteFiltro.clear();
    espera_->stop();
    QDialog::done(r);
}

} // namespace zv::backoffice
