/*
 * Shows the fuel deliveries still pending in the station database and either sells them on a
 * coupon or books one as a calibration. Filtrar loads lista_ and rebuilds the grid in the same
 * order, so a row number is also an index into lista_, while the ticks live in the grid alone.
 * Showing the window calls Filtrar, and a three-second timer calls it again. The selling and
 * calibration commands stop that timer before their confirmation, so the rows do not change under
 * the question. Selling ends with the window closed; calibration goes back to a fresh list.
 */
#include "orders/frm_abastecimento.h"

#include "app/Contexto.h"
#include "fiscal/base/texto.h"
#include "orders/RotinasModulo.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "sale/SaleSession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string_view>

namespace zv::orders {

// The text comes as a view, so imprimirAfericao passes its size along with the pointer and relies
// on no terminator.
std::string_view ModeloAfericao();

namespace {

// These positions must match the header labels in the constructor and the order of celulas in
// Filtrar. Adding a column also means changing the literal 8 in both places.
constexpr int kColMarca = 0, kColBico = 1, kColHora = 2, kColLitros = 3, kColTotal = 4, kColCombustivel = 5,
              kColPreco = 6, kColRegistro = 7;

// Numbers in the grid and the report: decimal comma.
QString numero(double v, int casas) {
    // Format 'f' writes no thousands separator, so the one dot replaced is the decimal point: 12.5
    // with three places gives "12,500".
    return QString::number(v, 'f', casas).replace('.', ',');
}

// A label that runs its action when clicked.
class RotuloClicavel : public QLabel {
public:
    // The action is stored by value and may be empty; a click then does nothing.
    RotuloClicavel(const QString &texto, std::function<void()> acao, QWidget *pai)
        : QLabel(texto, pai), acao_(std::move(acao)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && acao_)
            acao_();
    }

private:
    std::function<void()> acao_;
};

} // namespace

// Prepares the window without reading any delivery: the first reading comes from showEvent.
// Destino starts as the default printer and is public, so whoever creates the window can send the
// report elsewhere before using it.
Tfrm_abastecimento::Tfrm_abastecimento(sale::SaleSession &sessao, QWidget *pai)
    : QDialog(pai), Destino(backoffice::ImpressoraPadrao(sessao.contexto())), sessao_(sessao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_abastecimento"));
    setWindowTitle(QStringLiteral("Abastecimentos"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    grid_abast = new QTableWidget(0, 8, this);
    grid_abast->setObjectName(QStringLiteral("grid_abast"));
    grid_abast->setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("Bico"),
                                           QStringLiteral("Hora"), QStringLiteral("Total Lt"),
                                           QStringLiteral("Total R$"), QStringLiteral("Combustivel"),
                                           QStringLiteral("Preço"), QStringLiteral("Registro")});
    // The price and record columns are hidden but still filled, so the grid keeps its eight
    // positions.
    grid_abast->setColumnHidden(kColPreco, true);
    grid_abast->setColumnHidden(kColRegistro, true);
    grid_abast->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_abast->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With editing off, the mark column changes through Marcar or a rebuild of the grid, not by
    // typing into it.
    grid_abast->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_abast->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_abast);
    auto *rodape = new QHBoxLayout;
    lb_baixar = new RotuloClicavel(
        QStringLiteral("F2 - Baixar"), [this] { Finalizar1Click(); }, this);
    lb_baixar_todos = new RotuloClicavel(
        QStringLiteral("F5 - Baixar Todos"), [this] { Finalizar1Click(); }, this);
    lb_afericao = new RotuloClicavel(
        QStringLiteral("F9 - Aferição"), [this] { Finalizar1Click(); }, this);
    for (QLabel *l : {lb_baixar, lb_baixar_todos, lb_afericao})
        rodape->addWidget(l);
    rodape->addWidget(new QLabel(QStringLiteral("ESC - Retornar"), this));
    layout->addLayout(rodape);

    connect(grid_abast, &QTableWidget::cellClicked, this, [this](int l, int) { Marcar(l, true); });
    connect(grid_abast, &QTableWidget::cellDoubleClicked, this, [this](int l, int) { Marcar(l, false); });
    // Window scope makes the keys work whichever child has the focus, including the grid.
    const auto atalho = [this](Qt::Key tecla, void (Tfrm_abastecimento::*acao)()) {
        auto *s = new QShortcut(QKeySequence(tecla), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, acao);
    };
    atalho(Qt::Key_F2, &Tfrm_abastecimento::Finalizar1Click);
    atalho(Qt::Key_F5, &Tfrm_abastecimento::Baixar_tudoClick);
    atalho(Qt::Key_F9, &Tfrm_abastecimento::AfericaoClick);
    tm_Atualiza.setObjectName(QStringLiteral("tm_Atualiza"));
    // In milliseconds. The timer is set up here but first started at the end of Filtrar.
    tm_Atualiza.setInterval(3000);
    connect(&tm_Atualiza, &QTimer::timeout, this, &Tfrm_abastecimento::tm_AtualizaTimer);
}

// Reloads on each showing, which also sets the refresh timer going.
void Tfrm_abastecimento::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    Filtrar();
}

// The pending deliveries, less those already in the open coupon; the last row selected.
void Tfrm_abastecimento::Filtrar() {
    // Restarted at the end, so the three seconds run from the end of one reading rather than from
    // its start, however long the database takes.
    tm_Atualiza.stop();
    try {
        auto *posto = sessao_.dados().conexao_posto.get();
        if (!posto)
            throw std::runtime_error("Base do posto não configurada.");
        // Sold or calibrated deliveries the concentrator could not mark yet: marked now when it answers.
        sessao_.posto.RetentaBaixasAbastecimento();
        lista_ = AbastecimentosPendentes(*posto, AbastecimentosNoCupom(sessao_));
    } catch (const std::exception &e) {
        // A failed reading leaves an empty grid and a log entry. A message box here would come
        // back at every refresh while the database stays unreachable.
        lista_.clear();
        sessao_.contexto().logs.Log(std::string("Erro ao listar os abastecimentos: ") + e.what());
    }
    // Rows are appended in the order of lista_, which linha depends on; sorting the grid would
    // pair a row with the wrong delivery. Every cell gets an item, since Marcar and marcado use
    // the mark cell's item without testing for null.
    grid_abast->setRowCount(0);
    for (const auto &a : lista_) {
        const int l = grid_abast->rowCount();
        grid_abast->insertRow(l);
        const QString celulas[] = {
            QString(),           QString::number(a.bico),    QString::fromStdString(a.hora),
            numero(a.litros, 3), numero(a.total, 2),         QString::fromStdString(a.combustivel),
            numero(a.ppu, 3),    QString::number(a.registro)};
        for (int c = 0; c < 8; ++c)
            grid_abast->setItem(l, c, new QTableWidgetItem(celulas[c]));
    }
    grid_abast->setFocus();
    // selectRow also makes the row current, so F9 has a delivery to work on without a click.
    if (grid_abast->rowCount() > 0)
        grid_abast->selectRow(grid_abast->rowCount() - 1);
    tm_Atualiza.start();
}

// A refresh rebuilds the grid and loses the ticks, so it is skipped while the current row is
// ticked. The timer keeps running and tries again at the next interval.
void Tfrm_abastecimento::tm_AtualizaTimer() {
    const int atual = grid_abast->currentRow();
    if (atual >= 0 && marcado(atual))
        return;
    Filtrar();
}

void Tfrm_abastecimento::Marcar(int l, bool m) {
    if (l < 0 || l >= grid_abast->rowCount())
        return;
    grid_abast->item(l, kColMarca)->setText(m ? QStringLiteral("X") : QString());
}

// Any text in the mark cell counts as a tick; a row outside the grid counts as unticked.
bool Tfrm_abastecimento::marcado(int l) const {
    return l >= 0 && l < grid_abast->rowCount() && !grid_abast->item(l, kColMarca)->text().isEmpty();
}

// Returns a copy, which stays valid when a later Filtrar replaces lista_. A row out of range
// throws through at().
Abastecimento Tfrm_abastecimento::linha(int l) const {
    return lista_.at(static_cast<size_t>(l));
}

void Tfrm_abastecimento::Finalizar1Click() {
    finalizar(false);
}

void Tfrm_abastecimento::Baixar_tudoClick() {
    finalizar(true);
}

// Shared by F2 (ticked rows) and F5 (the whole list). The deliveries are screened first, then the
// coupon is opened if needed, and then the accepted ones are registered on it.
void Tfrm_abastecimento::finalizar(bool todos) {
    auto &d = sessao_.dialogos();
    if (!todos) {
        if (grid_abast->rowCount() == 0)
            return;
        if (grid_abast->currentRow() < 0 && grid_abast->selectionModel()->selectedRows().isEmpty()) {
            d.CaixaMensagem("Favor selecionar um abastecimento", "Atenção",
                            platform::ui::InfoDialogo::Tipo::Aviso);
            return;
        }
    }
    // The question runs its own event loop, in which the timer would still fire and Filtrar would
    // wipe the ticks. Answering no restarts the timer without a reload, so the ticks survive.
    tm_Atualiza.stop();
    if (!d.ExibeDialogo(todos ? "Confirma a impressão do cupom de todos os abastecimentos?"
                              : "Confirma a impressão do cupom para estes abastecimentos?",
                        "Atenção", app::tdtPergunta, true)) {
        tm_Atualiza.start();
        return;
    }
    // A delivery that cannot become an item is named and stays pending; the others go on.
    std::vector<Abastecimento> vender;
    for (int l = 0; l < grid_abast->rowCount(); ++l) {
        if (!todos && !marcado(l))
            continue;
        const Abastecimento a = linha(l);
        // An empty reason means the delivery can be sold.
        const std::string motivo = MotivoRecusa(sessao_.conexao(), a);
        if (motivo.empty())
            vender.push_back(a);
        else
            d.CaixaMensagem(motivo, "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
    }
    sessao_.Imprime_display(todos ? "Iniciando impressão de todos Abastecimento!"
                                  : "Iniciando impressão do Abastecimento!",
                            sale::Cor::Branco);
    // An open coupon is reused and the deliveries are added to it; a new sale is opened just when
    // there is none.
    bool aberto = sessao_.cupom.Aberto();
    if (!aberto) {
        // The deliveries' coupon identifies no consumer on its receipt.
        sessao_.cupomAberto.identificacao = {};
        aberto = sessao_.Abre_Venda();
    }
    // Done before the result is tested, so the block is lifted on failure too, where the method
    // returns early.
    sessao_.bloqueio().Bloquear(false);
    if (!aberto) {
        sessao_.Imprime_display("ERRO AO ABRIR O CUPOM!", sale::Cor::Vermelho);
        return;
    }
    // Each delivery has its own try: one that fails is reported and the following ones are still
    // registered.
    for (const auto &a : vender) {
        try {
            RegistraAbastecimento(sessao_, a);
        } catch (const std::exception &e) {
            d.CaixaMensagem(e.what(), "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        }
    }
    accept();
}

// Books the current row as a calibration after the supervisor's password and a confirmation. Once
// the timer is stopped, each way out goes through Filtrar, which starts it again.
void Tfrm_abastecimento::AfericaoClick() {
    auto &d = sessao_.dialogos();
    const int atual = grid_abast->currentRow();
    if (atual < 0 || atual >= grid_abast->rowCount() ||
        grid_abast->selectionModel()->selectedRows().isEmpty()) {
        d.CaixaMensagem("Favor selecionar um abastecimento", "Atenção",
                        platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    // Copied before the password is asked: the timer is still running then, and a refresh may
    // replace lista_.
    const Abastecimento a = linha(atual);
    if (!sessao_.janelas().SenhaSupervisor())
        return;
    tm_Atualiza.stop();
    if (!d.ExibeDialogo("Confirma a impressão do cupom para estes abastecimentos?", "Atenção",
                        app::tdtPergunta, true)) {
        Filtrar();
        return;
    }
    Afericao r;
    try {
        auto *posto = sessao_.dados().conexao_posto.get();
        if (!posto)
            throw std::runtime_error("Base do posto não configurada.");
        // A missing station database and a failed recording end in the same handler, so no report
        // is printed for a calibration that was not booked.
        r = GravarAfericao(sessao_.contexto(), sessao_.conexao(), *posto, a, sessao_.relogio().Agora());
    } catch (const std::exception &e) {
        sessao_.contexto().logs.Log(std::string("Erro na aferição: ") + e.what());
        d.CaixaMensagem(std::string("Aferição não realizada: ") + e.what(), "Erro",
                        platform::ui::InfoDialogo::Tipo::Erro);
        Filtrar();
        return;
    }
    try {
        imprimirAfericao(a, r);
    } catch (const std::exception &e) {
        // The calibration stays recorded; only its report is missing.
        d.CaixaMensagem(std::string("Erro ao imprimir a aferição: ") + e.what(), "Erro",
                        platform::ui::InfoDialogo::Tipo::Erro);
    }
    d.ExibeDialogo("Aferição concluída com sucesso!", "Zorvana", app::tdtInfo);
    Filtrar();
}

// Fills the report's variables before preparing it and sends it to Destino. Exceptions go up to
// AfericaoClick, which reports them without undoing the booking.
void Tfrm_abastecimento::imprimirAfericao(const Abastecimento &a, const Afericao &r) {
    platform::report::Report relatorio;
    const std::string_view modelo = ModeloAfericao();
    relatorio.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                           QStringLiteral("impSuprimento"));
    const auto var = [&](const char *nome, const QString &valor) {
        relatorio.setVariable(QString::fromLatin1(nome), valor);
    };
    const QDateTime agora = sessao_.relogio().Agora();
    var("Data", agora.toString(QStringLiteral("dd/MM/yyyy")));
    var("Hora", r.hora.toString(QStringLiteral("hh:mm:ss")));
    var("Caixa", QString::number(sessao_.modulo().CodCaixa));
    var("Operador", QString::fromStdString(sessao_.principal().NomeOperador));
    var("Retirada", QStringLiteral("AFERICAO"));
    var("lts", QString::fromStdString(TextoNumero(a.litros)));
    var("Valor",
        QStringLiteral("R$ ") + QString::fromStdString(base::FormatarValorBr(a.total, "###,###,##0.00")));
    relatorio.prepare();
    Destino(relatorio);
}

// Stores a function that builds a new window at each opening and blocks until it closes, so no
// ticks or list carry over from one opening to the next.
void RegistrarJanelaAbastecimentos() {
    sale::JanelaAbastecimentosRegistrada() = [](sale::SaleSession &sessao) {
        Tfrm_abastecimento janela(sessao, QApplication::activeWindow());
        janela.exec();
    };
}

} // namespace zv::orders
