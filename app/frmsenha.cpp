/*
 * Checks users and supervisors against ADM and runs the login and supervisor password dialogs on
 * top of those checks. Both logins end in Tfrmsenha's confirmar(), which calls ValidaSenhaUsuario,
 * while the supervisor box goes straight to SupervisorDaSenha; both checks pass through procurar,
 * where the hash is verified. Key presses reach the dialogs through event filters on the fields,
 * and the keypad's OK takes the same path. Results are left in the shared context: LoginOk and the
 * operator for a login, SupervisorAutorizado and CodSupervisor for an authorisation.
 */
#include "app/frmsenha.h"

#include "app/Contexto.h"
#include "app/Senha.h"
#include "app/frmDialog.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::app {

namespace ui = platform::ui;
using platform::db::Query;

namespace {

struct Usuario {
    int codigo = -1;
    std::string nome;
};

// The first active candidate of the statement whose stored hash verifies the password.
Usuario procurar(TContexto &ctx, const char *sql, const std::string &valor, const std::string &senha) {
    Query q(ctx.frmmodulo->Local(), sql);
    q.bind(":VALOR", valor).exec();
    // A candidate without a hash or with another password does not end the search: if two active
    // users share a name, the password decides between them, and on a tie the statement's order
    // does.
    while (q.next())
        if (!q.isNull("INFO2") && SenhaConfere(q.texto("INFO2"), senha))
            return {static_cast<int>(q.inteiro("CODIGO")), q.texto("INFO1")};
    return {};
}

// Builds a keypad of four rows by three that edits `alvo` directly. The buttons refuse the focus
// so that it stays in the field, which matters to TfrmSenha_Supervisor, whose filter reacts when
// the field loses it.
QWidget *tecladoNumerico(QWidget *pai, QLineEdit *alvo) {
    auto *t = new QWidget(pai);
    t->setObjectName("teclado");
    auto *g = new QGridLayout(t);
    const char *teclas[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "<", "0", "OK"};
    for (int i = 0; i < 12; ++i) {
        auto *b = new QPushButton(teclas[i], t);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(64, 56);
        const QString tecla = teclas[i];
        QObject::connect(b, &QPushButton::clicked, alvo, [alvo, tecla] {
            if (tecla == "<")
                alvo->backspace();
            else if (tecla == "OK") {
                // OK is delivered as a Return key press, so the dialog's event filter on the field
                // confirms just as with a keyboard.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                QApplication::sendEvent(alvo, &enter);
            } else
                alvo->insert(tecla);
        });
        g->addWidget(b, i / 3, i % 3);
    }
    return t;
}

QLabel *cabecalho(const QString &texto, QWidget *pai) {
    auto *l = new QLabel(texto, pai);
    l->setStyleSheet("background:#1f3a5f;color:white;font-weight:bold;font-size:14pt;padding:8px;");
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// With several supervisors on the same password the lowest CODIGO is returned; no match gives the
// -1 a new Usuario starts with.
int SupervisorDaSenha(TContexto &ctx, const std::string &senha) {
    return procurar(
               ctx,
               "SELECT CODIGO, INFO1, INFO2 FROM ADM WHERE INFO3 = :VALOR AND SITUACAO = 1 ORDER BY CODIGO",
               "4", senha)
        .codigo;
}

bool ValidaSenhaUsuario(TContexto &ctx, const std::string &usuario, const std::string &senha,
                        const std::string &modo) {
    const std::string especial = ctx.settings.Ler("Login", "CodigoSupervisor", "KWARTUN");
    if (usuario == especial)
        return SupervisorDaSenha(ctx, senha) >= 0;

    const std::string maiusculo = base::Maiusculas(usuario);
    // The second entry selects the text to bind: "c" takes it as typed, "u" in capitals to meet
    // UPPER(). CODIGO is compared as text, so a typed name just fails to match, with no conversion
    // to a number; "12" finds code 12, "012" does not.
    const char *consultas[][2] = {
        {"SELECT CODIGO, INFO1, INFO2 FROM ADM WHERE CAST(CODIGO AS VARCHAR(20)) = :VALOR AND SITUACAO = 1",
         "c"},
        {"SELECT CODIGO, INFO1, INFO2 FROM ADM WHERE UPPER(INFO4) = :VALOR AND SITUACAO = 1 ORDER BY CODIGO",
         "u"},
        {"SELECT CODIGO, INFO1, INFO2 FROM ADM WHERE UPPER(INFO1) = :VALOR AND SITUACAO = 1 ORDER BY CODIGO",
         "u"},
    };
    // A lookup that fails, even on the password alone, passes to the next: if "12" is the code of
    // one user and the INFO4 of another, the second one's password is still accepted.
    for (const auto &c : consultas) {
        const Usuario u = procurar(ctx, c[0], c[1][0] == 'c' ? usuario : maiusculo, senha);
        if (u.codigo < 0)
            continue;
        if (modo == "001") {
            ctx.principal.CodOperador = u.codigo;
            ctx.principal.NomeOperador = u.nome;
        }
        return true;
    }
    return false;
}

// The timer is only wired here; showEvent starts it. corpo_ sits at index 1 of the outer layout,
// under the heading, where Tfrmsenha_touch later inserts its own row above it.
Tfrmsenha::Tfrmsenha(TContexto &contexto, QWidget *pai)
    : QDialog(pai, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmsenha");
    setWindowTitle("Zorvana - Frente de Caixa");
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(cabecalho("ZORVANA - Frente de Caixa", this));
    corpo_ = new QWidget(this);
    auto *campos = new QGridLayout(corpo_);
    campos->addWidget(new QLabel("USUÁRIO:", corpo_), 0, 0);
    ed_codigo = new QLineEdit(corpo_);
    ed_codigo->setObjectName("ed_codigo");
    campos->addWidget(ed_codigo, 0, 1);
    campos->addWidget(new QLabel("SENHA:", corpo_), 1, 0);
    ed_senha = new QLineEdit(corpo_);
    ed_senha->setObjectName("ed_senha");
    ed_senha->setEchoMode(QLineEdit::Password);
    campos->addWidget(ed_senha, 1, 1);
    raiz->addWidget(corpo_);
    // The user field shows capitals.
    connect(ed_codigo, &QLineEdit::textEdited, ed_codigo, [this](const QString &t) {
        // setText moves the cursor to the end, so its place is put back: "x" typed inside "AB"
        // gives "AXB" with the cursor at 2, not 3. setText emits no textEdited, so the handler
        // does not call itself.
        const int pos = ed_codigo->cursorPosition();
        ed_codigo->setText(t.toUpper());
        ed_codigo->setCursorPosition(pos);
    });
    ed_codigo->installEventFilter(this);
    ed_senha->installEventFilter(this);
    tmrFoco.setInterval(1000);
    connect(&tmrFoco, &QTimer::timeout, this, [this] {
        // Keeps the login in front of other programs the till starts. A window of its own (the refusal's
        // message) stays above it, and a login already in front is left as it is.
        if (!isVisible() || !isEnabled() || isActiveWindow() || QApplication::activeModalWidget() != this)
            return;
        raise();
        activateWindow();
    });
}

void Tfrmsenha::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    raise();
    activateWindow();
    ui::FocarControle(ed_codigo);
    tmrFoco.start();
}

// accept() and reject() hide the dialog without bringing it here, so confirmar() and the Escape
// branch stop the timer themselves.
void Tfrmsenha::closeEvent(QCloseEvent *evento) {
    tmrFoco.stop();
    QDialog::closeEvent(evento);
}

bool Tfrmsenha::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto *tecla = static_cast<QKeyEvent *>(evento);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    if (tecla->key() == Qt::Key_Escape) {
        tmrFoco.stop();
        reject(); // LoginOk keeps its value
        return true;
    }
    // Tab moves between the two fields, as Enter does from the user to the password.
    if (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab) {
        ui::FocarControle(objeto == ed_codigo ? ed_senha : ed_codigo);
        return true;
    }
    if (objeto == ed_codigo) {
        if (enter) {
            if (!ed_codigo->text().isEmpty())
                ui::FocarControle(ed_senha);
            return true;
        }
        const QString t = tecla->text();
        if (t.isEmpty())
            return false; // arrows, Home, End...
        const QChar c = t.at(0);
        // Returning true drops the key before the field sees it: "7" is accepted, returns false
        // and is typed, while "-" or "é" returns true and never appears.
        const bool aceito = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            c == ' ' || c == QChar(8) || c == QChar(7) || tecla->key() == Qt::Key_Backspace;
        return !aceito;
    }
    if (objeto == ed_senha && enter) {
        confirmar();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Both fields must be filled, or nothing happens and LoginOk stays as it was. A refusal keeps the
// dialog open for another try.
void Tfrmsenha::confirmar() {
    if (ed_codigo->text().isEmpty() || ed_senha->text().isEmpty())
        return;
    if (ValidaSenhaUsuario(ctx_, ed_codigo->text().toStdString(), ed_senha->text().toStdString(),
                           ctx_.principal.ModoSenha)) {
        ctx_.principal.LoginOk = true;
        tmrFoco.stop();
        accept();
        return;
    }
    // Written on refusal as well, because Escape leaves LoginOk alone: giving up after a wrong
    // password must read as false.
    ctx_.principal.LoginOk = false;
    ed_senha->clear();
    ui::CaixaMensagem(this, "Acesso não autorizado!", "Erro", ui::InfoDialogo::Tipo::Erro);
    ui::FocarControle(ed_senha);
}

Tfrmsenha_touch::Tfrmsenha_touch(TContexto &contexto, QWidget *pai) : Tfrmsenha(contexto, pai) {
    setObjectName("frmsenha_touch");
    auto *linha = new QHBoxLayout;
    lista = new QListWidget(this);
    lista->setObjectName("lista");
    lista->setStyleSheet("font-size:16pt;");
    // Every user is listed, inactive ones too; only the check refuses them.
    Query q(contexto.frmmodulo->Local(), "SELECT INFO1 FROM ADM");
    q.exec();
    while (q.next())
        lista->addItem(QString::fromStdString(q.texto("INFO1")));
    connect(lista, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->text().isEmpty())
            return;
        // Text set from code passes neither the key filter nor textEdited, so the capitals are
        // made here.
        ed_codigo->setText(item->text().toUpper());
        ui::FocarControle(ed_senha);
    });
    linha->addWidget(lista, 1);
    linha->addWidget(tecladoNumerico(this, ed_senha));
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, linha);
    ed_codigo->setReadOnly(true);
}

void Tfrmsenha_touch::showEvent(QShowEvent *evento) {
    // The base puts the focus on ed_codigo, so the list has to take it afterwards.
    Tfrmsenha::showEvent(evento);
    ui::FocarControle(lista);
}

TfrmSenha_Supervisor::TfrmSenha_Supervisor(TContexto &contexto, QWidget *pai)
    : QDialog(pai, Qt::FramelessWindowHint | Qt::Dialog), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmSenha_Supervisor");
    setWindowTitle("Supervisor");
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(cabecalho("Autorização Supervisor", this));
    auto *linha = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(new QLabel("Digite a senha de supervisor", this));
    esquerda->addWidget(new QLabel("em seguida pressione a tecla [ENTER]", this));
    esquerda->addWidget(new QLabel("SENHA SUPERVISOR:", this));
    ed_senha = new QLineEdit(this);
    ed_senha->setObjectName("ed_senha");
    ed_senha->setEchoMode(QLineEdit::Password);
    ed_senha->setContextMenuPolicy(Qt::NoContextMenu);
    esquerda->addWidget(ed_senha);
    linha->addLayout(esquerda, 1);
    teclado = tecladoNumerico(this, ed_senha);
    linha->addWidget(teclado);
    raiz->addLayout(linha);
    ed_senha->installEventFilter(this);
}

void TfrmSenha_Supervisor::showEvent(QShowEvent *evento) {
    // Cleared at each showing, so an earlier authorisation is not read as this one's when the box
    // is cancelled.
    ctx_.modulo.SupervisorAutorizado = false;
    if (!ctx_.principal.hab_touch)
        teclado->hide();
    adjustSize();
    QDialog::showEvent(evento);
    activateWindow();
    ui::FocarControle(ed_senha);
}

// SaidaSenhaLiberada is the lock on the password field: gaining the focus closes it, and each way
// out through Enter or Escape opens it first, since closing the box also takes the focus away.
bool TfrmSenha_Supervisor::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == ed_senha) {
        switch (evento->type()) {
        case QEvent::FocusIn:
            ctx_.modulo.SaidaSenhaLiberada = false;
            break;
        case QEvent::FocusOut:
            // The operator cannot tab or click away from the password.
            if (!ctx_.modulo.SaidaSenhaLiberada)
                QTimer::singleShot(0, ed_senha, [this] {
                    // Runs once the focus change is over and tests again, as the box may have been
                    // released or hidden in between.
                    if (!ctx_.modulo.SaidaSenhaLiberada && isVisible())
                        ui::FocarControle(ed_senha);
                });
            break;
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                confirmar();
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                ctx_.modulo.SaidaSenhaLiberada = true;
                reject();
                return true;
            }
            if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// One attempt per showing: unlike the login, a wrong password closes the box, and
// SupervisorAutorizado stays false from showEvent.
void TfrmSenha_Supervisor::confirmar() {
    const std::string senha = ed_senha->text().toStdString();
    const int codigo = SupervisorDaSenha(ctx_, senha);
    if (codigo >= 0) {
        ctx_.modulo.SupervisorAutorizado = true;
        ctx_.modulo.SenhaSupervisor = senha;
        ctx_.modulo.CodSupervisor = codigo;
        ctx_.modulo.SaidaSenhaLiberada = true;
        accept();
        return;
    }
    // Released before the message, which takes the focus; otherwise the FocusOut branch would pull
    // it back to the password.
    ctx_.modulo.SaidaSenhaLiberada = true;
    ExibeDialogo(ctx_, "Acesso não autorizado", "Zorvanatec", tdtErro);
    reject();
}

} // namespace zv::app
