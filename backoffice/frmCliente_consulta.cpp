/*
 * Searches customers by code, document or name and shows the chosen one's credit details before
 * the choice is confirmed. Control moves through three focus stages: the search field fills the
 * grid through Pesquisar, Enter on the grid opens the panel through MostrarCliente, and Enter on
 * the panel stores CodigoEscolhido and accepts the dialog. Escape steps back from panel to grid
 * and from grid to field. The stages share linhas_, whose order must match the grid rows, and
 * codigoPainel_, the code of the customer whose details were loaded last.
 */
#include "backoffice/frmCliente_consulta.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/Cores.h"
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

TfrmCliente_consulta::TfrmCliente_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmCliente_consulta"));
    setWindowTitle(QStringLiteral("Consulta de Cliente"));
    move(0, 0);
    resize(900, 560);
    lb_titulo = Rotulo(this, "lb_titulo", QStringLiteral("Consulta de Cliente"));
    FaixaTitulo(lb_titulo);
    ed_consulta = Campo(this, "ed_consulta");
    ed_consulta->setPlaceholderText(QStringLiteral("Informe o Código, CPF ou Nome do Cliente..."));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    PrepararGrade(grid, {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF/CNPJ"),
                         QStringLiteral("Endereço")});
    lb_prompt = Rotulo(this, "lb_prompt");
    pn_cliente = new QFrame(this);
    pn_cliente->setObjectName(QStringLiteral("pn_cliente"));
    pn_cliente->setFrameShape(QFrame::Box);
    // A QFrame takes no focus by default. Without this policy the panel could not receive the
    // Enter and Escape keys that tecla handles for it.
    pn_cliente->setFocusPolicy(Qt::StrongFocus);
    auto *painel = new QVBoxLayout(pn_cliente);
    // Each pair holds the address of a label member and its object name, so one loop creates the
    // label, stores it in the member and stacks it in the panel in this order.
    for (auto [ponteiro, nome] : {std::pair{&lb_nome, "lb_nome"},
                                  {&lb_cpf, "lb_cpf"},
                                  {&lb_endereco, "lb_endereco"},
                                  {&lb_bairro, "lb_bairro"},
                                  {&lb_complemento, "lb_complemento"},
                                  {&lb_cidade, "lb_cidade"},
                                  {&lb_situacao, "lb_situacao"},
                                  {&lb_limite, "lb_limite"},
                                  {&lb_utilizado, "lb_utilizado"},
                                  {&lb_disponivel, "lb_disponivel"},
                                  {&lb_atualizado, "lb_atualizado"}}) {
        *ponteiro = Rotulo(pn_cliente, nome);
        painel->addWidget(*ponteiro);
    }
    // The panel stays hidden until MostrarCliente has loaded a customer into it.
    pn_cliente->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_titulo);
    layout->addWidget(ed_consulta);
    layout->addWidget(grid, 1);
    layout->addWidget(pn_cliente);
    layout->addWidget(lb_prompt);

    // One handler serves all three widgets, and tecla tells them apart by the target pointer. A
    // widget that is not observed here never reaches its branch there.
    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
    filtro->Observar(pn_cliente);
}

void TfrmCliente_consulta::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ed_consulta->setFocus();
    // Text passed by the sale screen is searched at once.
    if (!ed_consulta->text().isEmpty())
        Pesquisar(ed_consulta->text().toStdString());
}

// Returns true when the key was handled and false to leave it to the usual processing. The meaning
// of Enter and Escape depends on which widget received them.
bool TfrmCliente_consulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (alvo == ed_consulta) {
        return TeclaDoCampoDePesquisa(this, ed_consulta, k, [this](const std::string &t) { Pesquisar(t); });
    } else if (alvo == grid) {
        if (TeclaEnter(k)) {
            MostrarCliente();
            return true;
        }
        if (k == Qt::Key_Escape) {
            ed_consulta->setFocus();
            // Selecting the whole text lets the next typed character replace the previous search.
            ed_consulta->selectAll();
            return true;
        }
    } else if (alvo == pn_cliente) {
        if (TeclaEnter(k)) {
            // Takes the code of the customer shown in the panel rather than the grid's current
            // row, and stores it before accept() so it is ready when the dialog closes.
            CodigoEscolhido = codigoPainel_;
            accept();
            return true;
        }
        if (k == Qt::Key_Escape) {
            ocultarPainel();
            return true;
        }
    }
    return false;
}

// Hands PesquisarNaGrade a callback that runs the query and returns the grid's cells, along with
// the widgets and messages it works with.
void TfrmCliente_consulta::Pesquisar(const std::string &T) {
    const bool achou = PesquisarNaGrade(
        this, grid,
        [&] {
            // Emptied before the query so that, if the query throws, no rows of the previous
            // search remain for MostrarCliente to pick from.
            linhas_.clear();
            linhas_ = ConsultarClientes(ctx_.frmmodulo->Local(), T);
            std::vector<std::vector<std::string>> grade;
            for (const auto &c : linhas_)
                grade.push_back({std::to_string(c.CODIGO), c.NOME, c.CPF, c.ENDERECO});
            return grade;
        },
        lb_titulo, ed_consulta, ganchos_, QStringLiteral("Nenhum cliente encontrado!"),
        QStringLiteral("Consulta de Cliente"));
    // The prompt changes only after a successful search; otherwise it keeps its former text.
    if (achou)
        lb_prompt->setText(QStringLiteral("Escolha o cliente e pressione [ENTER] para selecionar..."));
}

void TfrmCliente_consulta::MostrarCliente() {
    const int r = grid->currentRow();
    // The current row is -1 when nothing is selected, and it indexes linhas_ directly, so both
    // ends are checked. Rows without a positive code cannot be opened.
    if (r < 0 || r >= static_cast<int>(linhas_.size()) || linhas_[static_cast<size_t>(r)].CODIGO <= 0)
        return;
    ClienteLocalizado c;
    try {
        // Reads the customer again by code, so the panel shows what the database holds now and not
        // what the search listed.
        c = ClientePorCodigo(ctx_.frmmodulo->Local(), linhas_[static_cast<size_t>(r)].CODIGO);
    } catch (const std::exception &erro) {
        ErroBanco(this, erro);
        return;
    }
    if (c.CODIGO <= 0)
        return;
    // Set only once the read has succeeded. After an error or a customer not found, the method has
    // already returned and the panel keeps its previous state.
    codigoPainel_ = c.CODIGO;
    // The captions are padded with dots to the same 12 characters, which lines the values up in a
    // fixed-width font.
    lb_nome->setText(Q("Nome......: " + c.NOME));
    lb_cpf->setText(Q("CPF/CNPJ..: " + c.CPF));
    lb_endereco->setText(Q("Endereço..: " + c.ENDERECO));
    lb_bairro->setText(Q("Bairro....: " + c.BAIRRO));
    lb_complemento->setText(Q("Complement: " + c.COMPLEMENTO));
    lb_cidade->setText(Q("Cidade/UF.: " + c.CIDADE + "/" + c.UF));
    lb_situacao->setText(Q("Cadastro..: " + std::to_string(c.SITUACAO)));
    namespace cores = platform::ui::cores;
    // Situation 1 is painted dark blue, 3 dark red and any other value black.
    PintarTexto(lb_situacao, QColor::fromRgb(c.SITUACAO == 1   ? cores::kAzulEscuro
                                             : c.SITUACAO == 3 ? cores::kVermelhoEscuro
                                                               : cores::kPreto));
    lb_limite->setText(Q("Limite....: " + Dinheiro(c.LIMITE)));
    lb_utilizado->setText(Q("Utilizado.: " + Dinheiro(c.UTILIZADO)));
    lb_disponivel->setText(Q("Disponível: " + Dinheiro(c.DISPONIVEL)));
    // Green needs a balance above zero; exactly zero is painted dark red like a negative one.
    PintarTexto(lb_disponivel,
                c.DISPONIVEL > 0 ? QColor(0, 128, 0) : QColor::fromRgb(cores::kVermelhoEscuro));
    lb_atualizado->setText(Q("Atualizado em : " + c.ATUALIZADO));
    lb_titulo->setText(Q(c.NOME));
    lb_prompt->setText(QStringLiteral("[ENTER] Selecionar [ESC] Retornar a Pesquisa"));
    pn_cliente->show();
    // Moving the focus makes the next Enter select this customer instead of opening it again from
    // the grid.
    pn_cliente->setFocus();
}

// Undoes what MostrarCliente changed in the title and prompt and returns to the grid, whose rows
// and current line are untouched. codigoPainel_ keeps its old value, but it is read only from the
// panel's branch of tecla.
void TfrmCliente_consulta::ocultarPainel() {
    pn_cliente->hide();
    lb_titulo->setText(QStringLiteral("Consulta de Cliente"));
    lb_prompt->setText(QStringLiteral("Escolha o cliente e pressione [ENTER] para selecionar..."));
    grid->setFocus();
}

} // namespace zv::backoffice
