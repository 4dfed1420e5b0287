/*
 * Four dialogs for customers at the sale: identifying a consumer, locating a customer, registering
 * a new one and consulting one. Two of them leave their result in the shared ctx_.modulo fields,
 * while registration and consultation leave a code in a member of their own. Customer queries and
 * inserts go through ctx_.frmmodulo->Local(), and a failure there becomes a message box with the
 * dialog still open. Except in the registration, keys reach a tecla handler through a
 * FiltroTeclas, so Enter and Escape walk between the controls instead of following the Qt
 * defaults.
 */
#include "backoffice/frmCliente.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::backoffice {

namespace {

using platform::ui::FocarControle;

// The parent owns the widget, so nothing here deletes it. The object name lets style sheets and
// findChild reach the field.
QLineEdit *campo(QWidget *pai, const char *nome) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// Inside a QDialog a push button is auto-default, so Enter in a line edit could press it. Turning
// that off leaves Enter to the tecla handlers; in the registration dialog, which has none, Enter
// in a field saves nothing.
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto = {}) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// Amounts arrive as whole cents: 123456 is divided into 1234.56 and then formatted with two
// decimals.
std::string dinheiro(long long centavos) {
    return base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "###,###,##0.00");
}

// Shows the exception text as it came and returns normally, so the caller has to leave its own
// operation afterwards.
void erroBanco(QWidget *pai, const std::exception &erro) {
    platform::ui::CaixaMensagem(pai, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
}

} // namespace

// --- Consumer identification -----------------------------------------------------------------------------

TfrmIdentifica::TfrmIdentifica(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    setObjectName(QStringLiteral("frmIdentifica"));
    setWindowTitle(QStringLiteral("Identificação do Consumidor"));
    ed_documento = campo(this, "ed_documento");
    // Only digits can be typed, and at most 14 of them: the length of a CNPJ, where a CPF has 11.
    // Punctuation is added later by FormatarDocumento in bt_okClick.
    ed_documento->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed_documento));
    ed_documento->setMaxLength(14);
    ed_nome = campo(this, "ed_nome");
    ed_endereco = campo(this, "ed_endereco");
    bt_ok = botao(this, "bt_ok", QStringLiteral("&Ok"));
    bt_cancelar = botao(this, "bt_cancelar", QStringLiteral("&Cancelar"));
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("CPF/CNPJ:"), ed_documento);
    campos->addRow(QStringLiteral("Nome:"), ed_nome);
    campos->addRow(QStringLiteral("Endereço:"), ed_endereco);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    for (QWidget *w : {static_cast<QWidget *>(ed_documento), static_cast<QWidget *>(ed_nome),
                       static_cast<QWidget *>(ed_endereco), static_cast<QWidget *>(bt_ok),
                       static_cast<QWidget *>(bt_cancelar)})
        filtro->Observar(w);
    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_documento->setFocus();
}

// Frees keyboard and mouse for this window and keeps the earlier lock state, which done() puts
// back.
void TfrmIdentifica::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The flag makes the state be read once per opening. Without it, a second show event before
    // done() would read the already released input and lose the lock to be restored.
    if (!liberou_) {
        auto &ui = platform::ui::PlataformaUi::Instancia();
        bloqueioAnterior_ = ui.EntradaBloqueada();
        ui.BloquearEntrada(false);
        liberou_ = true;
    }
    // Each show erases the previous consumer; within this dialog only bt_okClick fills these
    // fields again.
    ctx_.modulo.ConsumidorNome.clear();
    ctx_.modulo.ConsumidorEndereco.clear();
    ctx_.modulo.ConsumidorCPF.clear();
}

// The lock goes back as the window found it: a window opened with input free must not leave the program
// without keyboard and mouse.
void TfrmIdentifica::done(int r) {
    // Both accept() and reject() pass through done(), so each way of ending the dialog restores
    // the lock. If the window was never shown there is nothing to restore, and the flag skips it.
    if (liberou_) {
        platform::ui::PlataformaUi::Instancia().BloquearEntrada(bloqueioAnterior_);
        liberou_ = false;
    }
    QDialog::done(r);
}

// Enter goes from document to name to address to Ok, but an empty document or an empty name jumps
// straight to Ok. With a document and no name, for example, the address is skipped. On a button,
// Enter clicks it.
bool TfrmIdentifica::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (!TeclaEnter(k))
        return false;
    if (alvo == ed_documento)
        FocarControle(ed_documento->text().isEmpty() ? static_cast<QWidget *>(bt_ok) : ed_nome);
    else if (alvo == ed_nome)
        FocarControle(ed_nome->text().isEmpty() ? static_cast<QWidget *>(bt_ok) : ed_endereco);
    else if (alvo == ed_endereco)
        FocarControle(bt_ok);
    else if (auto *b = qobject_cast<QPushButton *>(alvo))
        b->click();
    return true;
}

void TfrmIdentifica::bt_okClick() {
    auto &v = ctx_.modulo;
    const std::string documento = ed_documento->text().toStdString();
    // The document is optional: with none, the dialog is accepted without reading the name or the
    // address.
    if (documento.empty()) {
        accept();
        return;
    }
    // The check receives the formatted document, not the bare digits, and the formatted text is
    // also what stays in ConsumidorCPF.
    v.ConsumidorCPF = FormatarDocumento(documento);
    if (!DocumentoValido(v.ConsumidorCPF)) {
        platform::ui::CaixaMensagem(this, "Documento inválido!", "Erro",
                                    platform::ui::InfoDialogo::Tipo::Erro);
        // The window stays open with the typed text, ready to be corrected.
        FocarControle(ed_documento);
        return;
    }
    v.ConsumidorNome = ed_nome->text().toStdString();
    v.ConsumidorEndereco = ed_endereco->text().toStdString();
    accept();
}

// --- Customer locator -------------------------------------------------------------------------------------

Tfrmxloc_cliente::Tfrmxloc_cliente(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    setObjectName(QStringLiteral("frmxloc_cliente"));
    setWindowTitle(QStringLiteral(" CLIENTE | Localizar"));
    resize(1000, 560);
    auto *cabecalho = rotulo(this, "lb_cabecalho", QStringLiteral("Identificação de Clientes"));
    lb_fechar = rotulo(this, "lb_fechar", QStringLiteral("FECHAR"));
    gb_consulta = new QGroupBox(QStringLiteral("Consulta por"), this);
    gb_consulta->setObjectName(QStringLiteral("gb_consulta"));
    ed_consulta = campo(gb_consulta, "ed_consulta");
    ed_consulta->setStyleSheet(QStringLiteral("QLineEdit:focus { background-color: rgb(248, 250, 160); }"));
    auto *caixa = new QHBoxLayout(gb_consulta);
    caixa->addWidget(new QLabel(QStringLiteral("CNPJ | NOME"), gb_consulta));
    caixa->addWidget(ed_consulta, 1);
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    QStringList titulos;
    // These titles must keep the order of ColunasLocalizador, since mais() fills the cells by
    // position.
    for (const auto &t : TitulosLocalizador())
        titulos << Q(t);
    PrepararGrade(grid, titulos);
    lb_limite = rotulo(this, "lb_limite", QStringLiteral("Limite de Crédito:"));
    lb_dica = rotulo(this, "lb_dica", QStringLiteral("F5 | INFORME OS PARÂMETROS DA PESQUISA"));
    bt_cadastrar = botao(this, "bt_cadastrar", QStringLiteral("F2 | Cadastrar Cliente"));
    bt_somente_cpf = botao(this, "bt_somente_cpf", QStringLiteral("F3 | Usar somente CPF"));
    // Clicking either button does not take the focus, so typing goes on in the search field or the
    // grid.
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
    // Starting a running timer begins its count again, so a word typed quickly gives one query
    // instead of one per letter.
    connect(ed_consulta, &QLineEdit::textChanged, this, [this] { espera_->start(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { mostrarLimite(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int linha) { Escolher(linha); });
    // Reaching the bottom of the list asks for the next page. The added rows extend the scroll
    // range, so the user can scroll on to the following one.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (valor == grid->verticalScrollBar()->maximum())
            mais();
    });
    connect(bt_cadastrar, &QPushButton::clicked, this, [this] { Cadastrar(); });
    connect(bt_somente_cpf, &QPushButton::clicked, this, [this] { UsarSomenteCpf(); });
    // This signal covers the whole application. Naming this dialog as the context ends the
    // connection when the dialog is destroyed, so the lambda never touches a dead label.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        lb_fechar->setText(agora == grid ? QStringLiteral("VOLTAR") : QStringLiteral("FECHAR"));
    });

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
    // With the dialog itself as the target, tecla handles only F2, F3 and Escape; its Enter
    // branches need the field or the grid.
    filtro->Observar(this);

    // A filter left by the caller is searched at once. setText has already started the typing
    // timer, but Pesquisar stops it, so the same text is not searched twice.
    if (!ctx_.modulo.ClienteFiltro.empty()) {
        ed_consulta->setText(Q(ctx_.modulo.ClienteFiltro));
        Pesquisar();
        grid->setFocus();
    } else {
        ed_consulta->setFocus();
    }
}

// F2, F3 and Escape act whatever the target is. Enter or Down in the field moves to the first row
// of the grid, and Enter in the grid chooses the current row.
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
            // Without this, the row picked below could belong to the previous text: results of
            // "MA" on screen while the field already says "MAR".
            espera_->stop();
            Pesquisar();
        }
        // With no result the focus stays in the field, so the text can be changed right away.
        if (grid->rowCount() > 0) {
            grid->setCurrentCell(0, 0);
            grid->setFocus();
        }
        return true;
    }
    if (alvo == grid && TeclaEnter(k)) {
        if (grid->currentRow() >= 0)
            Escolher(grid->currentRow());
        return true;
    }
    return false;
}

// Starts a search from its first page. The text is copied to texto_ so that later pages continue
// the same search even if the field has been edited meanwhile. Records and grid rows are emptied
// together because a row number is also the index into linhas_.
void Tfrmxloc_cliente::Pesquisar() {
    espera_->stop();
    texto_ = ed_consulta->text().toStdString();
    linhas_.clear();
    grid->setRowCount(0);
    fim_ = false;
    mais();
}

// The next page of the current search.
void Tfrmxloc_cliente::mais() {
    // Set after a short page or an error; only Pesquisar clears it.
    if (fim_)
        return;
    std::vector<ClienteLocalizado> pagina;
    try {
        // The number of records already loaded is the offset of the next page. If a page held 50,
        // the calls would start at 0, 50, 100 and so on.
        pagina =
            LocalizarClientes(ctx_.frmmodulo->Local(), texto_, static_cast<int>(linhas_.size()), kPagina);
    } catch (const std::exception &erro) {
        // Ends the paging, so that further scrolling does not repeat the failing query and its
        // message.
        fim_ = true;
        erroBanco(this, erro);
        return;
    }
    // A page that is not full is the last one. When the total is an exact multiple of the page
    // size, one more query comes back empty and ends the search.
    fim_ = static_cast<int>(pagina.size()) < kPagina;
    const int primeira = grid->rowCount();
    grid->setRowCount(primeira + static_cast<int>(pagina.size()));
    for (size_t i = 0; i < pagina.size(); ++i) {
        // The cell texts are taken before the record is moved into linhas_ below, because the move
        // may leave its strings empty.
        const auto colunas = ColunasLocalizador(pagina[i]);
        for (size_t c = 0; c < colunas.size(); ++c)
            grid->setItem(primeira + static_cast<int>(i), static_cast<int>(c),
                          new QTableWidgetItem(Q(colunas[c])));
        linhas_.push_back(std::move(pagina[i]));
    }
}

void Tfrmxloc_cliente::mostrarLimite() {
    const int r = grid->currentRow();
    // The current row is -1 when no cell is current, and while a page is being added the grid can
    // have more rows than linhas_ has records.
    if (r < 0 || r >= static_cast<int>(linhas_.size()))
        return;
    lb_limite->setText(Q("Limite de Crédito: " + dinheiro(linhas_[static_cast<size_t>(r)].LIMITE)));
}

// Copies the chosen record into two groups of shared fields. ClienteSelEndereco joins street and
// district with two spaces, as in "Rua A  Centro", while the Dest fields keep them apart along
// with number, complement and municipality code. An index outside the list is ignored and leaves
// the dialog open.
void Tfrmxloc_cliente::Escolher(int linha) {
    if (linha < 0 || linha >= static_cast<int>(linhas_.size()))
        return;
    const auto &c = linhas_[static_cast<size_t>(linha)];
    auto &v = ctx_.modulo;
    v.ClienteSelCodigo = std::to_string(c.CODIGO);
    v.ClienteSelNome = c.NOME;
    v.ClienteSelEndereco = c.ENDERECO + "  " + c.BAIRRO;
    v.ClienteSelCidade = c.CIDADE;
    v.ClienteSelUF = c.UF;
    v.ClienteSelCPF = c.CPF;
    v.DestNome = c.NOME;
    v.DestEndereco = c.ENDERECO;
    v.DestCPF = c.CPF;
    v.DestCidade = c.CIDADE;
    v.DestUF = c.UF;
    v.DestBairro = c.BAIRRO;
    v.DestCodigo = std::to_string(c.CODIGO);
    v.DestNumero = c.END_NUM;
    v.DestComplemento = c.COMPLEMENTO;
    v.DestCodMunicipio = c.CODIGO_MUNICIPIO;
    v.DestEmail = c.EMAIL;
    accept();
}

// Opens the registration as a modal child. The locator stays open afterwards and its list is not
// queried again here.
void Tfrmxloc_cliente::Cadastrar() {
    Tfrm_cliente cadastro(ctx_, this);
    cadastro.exec();
}

// Goes on without a registered customer, taking the search field as the document. An empty field
// clears the name and document and accepts; a valid document is stored as typed under "Consumidor
// Final". Of the shared fields, only DestNome and DestCPF are written.
void Tfrmxloc_cliente::UsarSomenteCpf() {
    auto &v = ctx_.modulo;
    const std::string texto = ed_consulta->text().toStdString();
    if (texto.empty()) {
        v.DestNome.clear();
        v.DestCPF.clear();
        accept();
        return;
    }
    if (!DocumentoValido(FormatarDocumento(texto))) {
        app::ExibeDialogo(ctx_, "Documento inválido", "Zorvanatec", app::tdtErro);
        ed_consulta->clear();
        // Must come after clear(), which emits textChanged and starts the timer; otherwise an
        // empty search would follow.
        espera_->stop();
        FocarControle(ed_consulta);
        return;
    }
    v.DestNome = "Consumidor Final";
    v.DestCPF = texto;
    accept();
}

// Runs on acceptance and on cancelling alike, so the filter serves one opening only. Stopping the
// timer keeps a pending search from running after the dialog has closed.
void Tfrmxloc_cliente::done(int r) {
    ctx_.modulo.ClienteFiltro.clear();
    espera_->stop();
    QDialog::done(r);
}

// --- Quick registration
// -------------------------------------------------------------------------------------

Tfrm_cliente::Tfrm_cliente(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    setObjectName(QStringLiteral("frm_cliente"));
    setWindowTitle(QStringLiteral("Cadastro de Clientes"));
    auto *campos = new QFormLayout;
    // Each entry ties a member to its object name and label. The order gives both the form rows
    // and the Tab sequence, as Tab follows the order of creation.
    const std::pair<QLineEdit **, std::pair<const char *, const char *>> lista[] = {
        {&ed_nome, {"ed_nome", "Nome:"}},
        {&ed_cpf, {"ed_cpf", "CPF/CNPJ:"}},
        {&ed_cep, {"ed_cep", "CEP:"}},
        {&ed_endereco, {"ed_endereco", "Endereço:"}},
        {&ed_numero, {"ed_numero", "Número:"}},
        {&ed_complemento, {"ed_complemento", "Complemento:"}},
        {&ed_bairro, {"ed_bairro", "Bairro:"}},
        {&ed_cidade, {"ed_cidade", "Cidade:"}},
        {&ed_uf, {"ed_uf", "UF:"}},
        {&ed_telefone1, {"ed_telefone1", "Telefone 1:"}},
        {&ed_telefone2, {"ed_telefone2", "Telefone 2:"}},
        {&ed_email, {"ed_email", "E-mail:"}},
    };
    for (const auto &[ponteiro, nomes] : lista) {
        *ponteiro = campo(this, nomes.first);
        // The labels have accents, so they are read as UTF-8; the object names are plain ASCII.
        campos->addRow(QString::fromUtf8(nomes.second), *ponteiro);
    }
    // Starting values only: they can be edited, and Gravar saves them as they stand.
    ed_cidade->setText(QStringLiteral("RIO DE JANEIRO"));
    ed_uf->setText(QStringLiteral("RJ"));
    bt_gravar = botao(this, "bt_gravar", QStringLiteral("F2 | Gravar"));
    bt_cancelar = botao(this, "bt_cancelar", QStringLiteral("ESC | Cancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_gravar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    connect(bt_gravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_nome->setFocus();
}

// A line edit does not use F2, so the key climbs to the dialog and saves from whichever field has
// the focus. Escape goes on to QDialog, which rejects.
void Tfrm_cliente::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_F2) {
        Gravar();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Sends the fields as typed, with no check in this method. A failure arrives as an exception: it
// is logged and shown, and the dialog stays open with its text for another try. CodigoGravado is
// assigned only when the insert succeeds, just before accept().
void Tfrm_cliente::Gravar() {
    NovoCliente c;
    c.NOME = ed_nome->text().toStdString();
    c.CPF = ed_cpf->text().toStdString();
    c.CEP = ed_cep->text().toStdString();
    c.ENDERECO = ed_endereco->text().toStdString();
    c.END_NUM = ed_numero->text().toStdString();
    c.COMPLEMENTO = ed_complemento->text().toStdString();
    c.BAIRRO = ed_bairro->text().toStdString();
    c.CIDADE = ed_cidade->text().toStdString();
    c.UF = ed_uf->text().toStdString();
    c.TELEFONE1 = ed_telefone1->text().toStdString();
    c.TELEFONE2 = ed_telefone2->text().toStdString();
    c.EMAIL = ed_email->text().toStdString();
    try {
        CodigoGravado = CadastrarCliente(ctx_.frmmodulo->Local(), c);
    } catch (const std::exception &erro) {
        ctx_.logs.Log(std::string("Erro ao cadastrar o cliente: ") + erro.what());
        erroBanco(this, erro);
        return;
    }
    accept();
}

// --- Customer query ---------------------------------------------------------------------------------------

TfrmCliente_consulta::TfrmCliente_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("frmCliente_consulta"));
    setWindowTitle(QStringLiteral("Consulta de Cliente"));
    move(0, 0);
    resize(900, 560);
    lb_titulo = rotulo(this, "lb_titulo", QStringLiteral("Consulta de Cliente"));
    ed_consulta = campo(this, "ed_consulta");
    ed_consulta->setPlaceholderText(QStringLiteral("Informe o Código, CPF ou Nome do Cliente..."));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    PrepararGrade(grid, {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF/CNPJ"),
                         QStringLiteral("Endereço")});
    lb_prompt = rotulo(this, "lb_prompt");
    pn_cliente = new QFrame(this);
    pn_cliente->setObjectName(QStringLiteral("pn_cliente"));
    pn_cliente->setFrameShape(QFrame::Box);
    // A frame takes no focus by default. Without this policy, setFocus() in MostrarCliente would
    // do nothing and the panel would not receive its Enter and Escape.
    pn_cliente->setFocusPolicy(Qt::StrongFocus);
    auto *painel = new QVBoxLayout(pn_cliente);
    // The first entry spells out std::pair so that the type of the list can be deduced; the others
    // convert to it.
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
        *ponteiro = rotulo(pn_cliente, nome);
        painel->addWidget(*ponteiro);
    }
    pn_cliente->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_titulo);
    layout->addWidget(ed_consulta);
    layout->addWidget(grid, 1);
    layout->addWidget(pn_cliente);
    layout->addWidget(lb_prompt);

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
    filtro->Observar(pn_cliente);
}

void TfrmCliente_consulta::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Comes before the search, because Pesquisar moves the focus to the grid when it finds
    // someone.
    ed_consulta->setFocus();
    // Text passed by the sale screen is searched at once.
    if (!ed_consulta->text().isEmpty())
        Pesquisar(ed_consulta->text().toStdString());
}

// The dialog has three steps: field, grid and panel. Enter goes one step forward and Escape one
// step back, so Escape closes the dialog only from the field, and a customer is accepted only from
// the panel.
bool TfrmCliente_consulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (alvo == ed_consulta) {
        if (TeclaEnter(k)) {
            if (!ed_consulta->text().isEmpty())
                Pesquisar(ed_consulta->text().toStdString());
            return true;
        }
        if (k == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (alvo == grid) {
        if (TeclaEnter(k)) {
            MostrarCliente();
            return true;
        }
        if (k == Qt::Key_Escape) {
            ed_consulta->setFocus();
            ed_consulta->selectAll();
            return true;
        }
    } else if (alvo == pn_cliente) {
        if (TeclaEnter(k)) {
            // The code comes from the record shown in the panel, not from the grid row.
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

void TfrmCliente_consulta::Pesquisar(const std::string &T) {
    grid->setRowCount(0);
    try {
        // Unlike the locator, this search has no pages: the whole returned list goes into the
        // grid.
        linhas_ = ConsultarClientes(ctx_.frmmodulo->Local(), T);
    } catch (const std::exception &erro) {
        // Keeps the records in step with the grid, which was emptied above.
        linhas_.clear();
        erroBanco(this, erro);
        return;
    }
    if (linhas_.empty()) {
        lb_titulo->setText(QStringLiteral("Nenhum cliente encontrado!"));
        PintarTexto(lb_titulo, Qt::red);
        // Draws immediately instead of waiting for the event loop, so the red message is on screen
        // before the pause begins.
        repaint();
        Pausar(ganchos_, 1500);
        lb_titulo->setText(QStringLiteral("Consulta de Cliente"));
        PintarTexto(lb_titulo, Qt::white);
        ed_consulta->clear();
        return;
    }
    grid->setRowCount(static_cast<int>(linhas_.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto &c = linhas_[static_cast<size_t>(r)];
        // Same order as the four headings given to PrepararGrade in the constructor.
        const std::string colunas[] = {std::to_string(c.CODIGO), c.NOME, c.CPF, c.ENDERECO};
        for (int col = 0; col < 4; ++col)
            grid->setItem(r, col, new QTableWidgetItem(Q(colunas[col])));
    }
    // Makes the first row current, so a second Enter opens that customer at once.
    grid->setCurrentCell(0, 0);
    grid->setFocus();
    lb_prompt->setText(QStringLiteral("Escolha o cliente e pressione [ENTER] para selecionar..."));
}

// Queries the customer again by code instead of showing the row of the list. A row without a
// positive code, a failed query or a result without a positive code leaves the grid as it is and
// opens no panel.
void TfrmCliente_consulta::MostrarCliente() {
    const int r = grid->currentRow();
    if (r < 0 || r >= static_cast<int>(linhas_.size()) || linhas_[static_cast<size_t>(r)].CODIGO <= 0)
        return;
    ClienteLocalizado c;
    try {
        c = ClientePorCodigo(ctx_.frmmodulo->Local(), linhas_[static_cast<size_t>(r)].CODIGO);
    } catch (const std::exception &erro) {
        erroBanco(this, erro);
        return;
    }
    if (c.CODIGO <= 0)
        return;
    // Set only after a successful read; tecla hands it over as CodigoEscolhido when Enter is
    // pressed in the panel.
    codigoPainel_ = c.CODIGO;
    lb_nome->setText(Q("Nome......: " + c.NOME));
    lb_cpf->setText(Q("CPF/CNPJ..: " + c.CPF));
    lb_endereco->setText(Q("Endereço..: " + c.ENDERECO));
    lb_bairro->setText(Q("Bairro....: " + c.BAIRRO));
    lb_complemento->setText(Q("Complement: " + c.COMPLEMENTO));
    lb_cidade->setText(Q("Cidade/UF.: " + c.CIDADE + "/" + c.UF));
    lb_situacao->setText(Q("Cadastro..: " + std::to_string(c.SITUACAO)));
    // Situation 1 is blue, 3 is red and any other value black.
    PintarTexto(lb_situacao, c.SITUACAO == 1 ? Qt::blue : c.SITUACAO == 3 ? Qt::red : Qt::black);
    lb_limite->setText(Q("Limite....: " + dinheiro(c.LIMITE)));
    lb_utilizado->setText(Q("Utilizado.: " + dinheiro(c.UTILIZADO)));
    lb_disponivel->setText(Q("Disponível: " + dinheiro(c.DISPONIVEL)));
    // Zero counts as nothing available: one cent is green, while 0 and negative amounts are red.
    PintarTexto(lb_disponivel, c.DISPONIVEL > 0 ? QColor(0, 128, 0) : QColor(Qt::red));
    lb_atualizado->setText(Q("Atualizado em : " + c.ATUALIZADO));
    lb_titulo->setText(Q(c.NOME));
    lb_prompt->setText(QStringLiteral("[ENTER] Selecionar [ESC] Retornar a Pesquisa"));
    pn_cliente->show();
    pn_cliente->setFocus();
}

// Undoes MostrarCliente: the title and prompt return to the list stage. The rows and the current
// one are untouched, so the user continues from the same customer.
void TfrmCliente_consulta::ocultarPainel() {
    pn_cliente->hide();
    lb_titulo->setText(QStringLiteral("Consulta de Cliente"));
    lb_prompt->setText(QStringLiteral("Escolha o cliente e pressione [ENTER] para selecionar..."));
    grid->setFocus();
}

} // namespace zv::backoffice
