#include "backoffice/frmVendedor.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/PlataformaUi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::backoffice {

namespace {

using platform::db::Query;
using platform::ui::FocarControle;

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

std::vector<Vendedor> todos(Query &q) {
    std::vector<Vendedor> r;
    q.exec();
    while (q.next())
        r.push_back({base::Aparar(q.texto("CODIGO")), base::Aparar(q.texto("NOME"))});
    return r;
}

void erroBanco(QWidget *pai, const std::exception &erro) {
    platform::ui::CaixaMensagem(pai, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
}

} // namespace

std::vector<Vendedor> LocalizarVendedores(platform::db::Conexao &conexao, const std::string &T) {
    Query nome(conexao, "select CODIGO, NOME from VENDEDORES where " +
                            CondicaoLike("upper(nome)", ":PADRAO") + " order by nome");
    nome.bind(":PADRAO", PadraoInicio(Maiusculas(T)));
    auto r = todos(nome);
    if (!r.empty())
        return r;
    const auto n = NumeroInteiro(T);
    if (!n || *n < 0 || *n > 999999)
        return r;
    Query codigo(conexao, "select CODIGO, NOME from VENDEDORES where codigo = :CODIGO order by nome");
    codigo.bind(":CODIGO", app::CompletaZeros(std::to_string(*n), 6));
    return todos(codigo);
}

// --- Seller -----------------------------------------------------------------------------------------------

TfrmVendedor::TfrmVendedor(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("frmVendedor"));
    setWindowTitle(QStringLiteral("Identificar Vendedor"));
    move(18, 119);
    ed_vendedor = new QLineEdit(this);
    ed_vendedor->setObjectName(QStringLiteral("ed_vendedor"));
    bt_confirmar = botao(this, "bt_confirmar", QStringLiteral("Confirmar"));
    bt_cancelar = botao(this, "bt_cancelar", QStringLiteral("ESC Cancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bt_confirmar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vendedor (Código/Nome):"), this));
    layout->addWidget(ed_vendedor);
    layout->addLayout(botoes);
    for (QWidget *w : {static_cast<QWidget *>(ed_vendedor), static_cast<QWidget *>(bt_confirmar),
                       static_cast<QWidget *>(bt_cancelar)})
        w->installEventFilter(this);
    connect(bt_confirmar, &QPushButton::clicked, this, [this] { bt_confirmarClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
    ed_vendedor->setFocus();
}

bool TfrmVendedor::eventFilter(QObject *alvo, QEvent *e) {
    if (e->type() == QEvent::FocusIn && ganchos_.Display) {
        if (alvo == ed_vendedor)
            ganchos_.Display("Informe o vendedor (Codigo/Nome)", false);
        else if (alvo == bt_confirmar)
            ganchos_.Display("ENTER para confirmar o vendedor", false);
        else if (alvo == bt_cancelar)
            ganchos_.Display("ENTER para cancelar o vendedor", false);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    const int k = static_cast<QKeyEvent *>(e)->key();
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (!TeclaEnter(k))
        return false;
    if (alvo == ed_vendedor)
        ed_vendedorEnter();
    else if (auto *b = qobject_cast<QPushButton *>(alvo))
        b->click();
    return true;
}

void TfrmVendedor::aviso(const std::string &texto) {
    if (ganchos_.Display)
        ganchos_.Display(texto, true);
    Pausar(ganchos_, 1500);
    if (ganchos_.DisplayAnterior)
        ganchos_.DisplayAnterior();
}

int TfrmVendedor::LocalizarVendedor() {
    std::vector<Vendedor> r;
    try {
        r = LocalizarVendedores(ctx_.frmmodulo->Local(), ed_vendedor->text().toStdString());
    } catch (const std::exception &erro) {
        erroBanco(this, erro);
        return 0;
    }
    encontrado_ = r.size() == 1;
    if (r.empty())
        return 0;
    if (r.size() > 1)
        return 2;
    Escolhido = r.front();
    ed_vendedor->setText(Q(Escolhido.nome));
    return 1;
}

void TfrmVendedor::ed_vendedorEnter() {
    const QString texto = ed_vendedor->text();
    if (texto.isEmpty()) {
        aviso("Informe o Vendedor!");
        FocarControle(ed_vendedor);
        return;
    }
    if (encontrado_ && texto == verificado_) {
        FocarControle(bt_confirmar);
        return;
    }
    const int achados = LocalizarVendedor();
    verificado_ = ed_vendedor->text();
    if (achados == 0) {
        aviso("Vendedor não encontrado!");
        ed_vendedor->clear();
        FocarControle(ed_vendedor);
    } else if (achados == 1) {
        FocarControle(bt_confirmar);
    } else {
        TfrmVendedorConsulta consulta(ctx_, ganchos_, this);
        consulta.ed_consulta->setText(texto.toUpper());
        if (consulta.exec() == QDialog::Accepted) {
            ctx_.modulo.VendedorConfirmado = true;
            ed_vendedor->setText(Q(consulta.Escolhido.codigo));
            LocalizarVendedor();
            verificado_ = ed_vendedor->text();
            FocarControle(bt_confirmar);
        } else {
            ctx_.modulo.VendedorConfirmado = false;
        }
    }
}

// A field not yet checked is checked first: only a seller found is confirmed.
void TfrmVendedor::bt_confirmarClick() {
    if (!encontrado_ || ed_vendedor->text() != verificado_) {
        ed_vendedorEnter();
        return;
    }
    ctx_.modulo.VendedorConfirmado = true;
    accept();
}

void TfrmVendedor::bt_cancelarClick() {
    ctx_.modulo.VendedorConfirmado = false;
    reject();
}

// --- Seller query -----------------------------------------------------------------------------------------

TfrmVendedorConsulta::TfrmVendedorConsulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("frmVendedorConsulta"));
    setWindowTitle(QStringLiteral("Consulta de Vendedor"));
    move(0, 0);
    resize(600, 400);
    lb_titulo = new QLabel(QStringLiteral("Consulta de Vendedor"), this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    ed_consulta = new QLineEdit(this);
    ed_consulta->setObjectName(QStringLiteral("ed_consulta"));
    ed_consulta->setPlaceholderText(QStringLiteral("Informe o Código ou Nome do Vendedor..."));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    PrepararGrade(grid, {QStringLiteral("Código"), QStringLiteral("Nome")});
    lb_prompt = new QLabel(this);
    lb_prompt->setObjectName(QStringLiteral("lb_prompt"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_titulo);
    layout->addWidget(ed_consulta);
    layout->addWidget(grid, 1);
    layout->addWidget(lb_prompt);
    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
}

void TfrmVendedorConsulta::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ed_consulta->setFocus();
    if (!ed_consulta->text().isEmpty())
        Pesquisar(ed_consulta->text().toStdString());
}

bool TfrmVendedorConsulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_F8) {
        if (ganchos_.MenuFiscal)
            ganchos_.MenuFiscal();
        return true;
    }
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
        return false;
    }
    if (TeclaEnter(k)) {
        const int r = grid->currentRow();
        if (r >= 0 && r < static_cast<int>(linhas_.size())) {
            const auto &v = linhas_[static_cast<size_t>(r)];
            bool ok = false;
            if (Q(v.codigo).toInt(&ok) > 0 && ok) {
                Escolhido = v;
                accept();
            }
        }
        return true;
    }
    if (k == Qt::Key_Escape) {
        ed_consulta->setFocus();
        ed_consulta->selectAll();
        return true;
    }
    return false;
}

void TfrmVendedorConsulta::Pesquisar(const std::string &T) {
    grid->setRowCount(0);
    try {
        linhas_ = LocalizarVendedores(ctx_.frmmodulo->Local(), T);
    } catch (const std::exception &erro) {
        linhas_.clear();
        erroBanco(this, erro);
        return;
    }
    if (linhas_.empty()) {
        lb_titulo->setText(QStringLiteral("Nenhum vendedor encontrado!"));
        PintarTexto(lb_titulo, Qt::red);
        repaint();
        Pausar(ganchos_, 1500);
        lb_titulo->setText(QStringLiteral("Consulta de Vendedor"));
        PintarTexto(lb_titulo, Qt::white);
        ed_consulta->clear();
        return;
    }
    grid->setRowCount(static_cast<int>(linhas_.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(Q(linhas_[static_cast<size_t>(r)].codigo)));
        grid->setItem(r, 1, new QTableWidgetItem(Q(linhas_[static_cast<size_t>(r)].nome)));
    }
    grid->setCurrentCell(0, 0);
    grid->setFocus();
    lb_prompt->setText(QStringLiteral("Escolha o vendedor e pressione [ENTER] para selecionar..."));
}

// --- E-mail -----------------------------------------------------------------------------------------------

Tfrm_email::Tfrm_email(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    setObjectName(QStringLiteral("frm_email"));
    setWindowTitle(QStringLiteral("E-MAIL PARA ENVIO"));
    ed_email = new QLineEdit(this);
    ed_email->setObjectName(QStringLiteral("ed_email"));
    ed_email->setMaxLength(50); // CLIENTE.EMAIL
    bt_enviar = botao(this, "bt_enviar", QStringLiteral("Enviar"));
    bt_cancelar = botao(this, "bt_cancelar", QStringLiteral("Cancelar"));
    bt_enviar->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_enviar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("E-mail:"), this));
    layout->addWidget(ed_email);
    layout->addLayout(botoes);
    connect(bt_enviar, &QPushButton::clicked, this, [this] {
        ctx_.modulo.DestEmail = ed_email->text().trimmed().toStdString();
        accept();
    });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_email->setFocus();
}

} // namespace zv::backoffice
