/*
 * Exercises the password check and the keyboard, touch and supervisor windows built on it, against
 * a small set of seeded users. A test seeds the users before it creates the data module, then
 * calls the check directly or runs a window through executar, which plays the keystrokes inside
 * the window's own modal loop. DriverTeste answers the messages and keeps them in vistos, so a
 * refusal is checked by its text as well as by the result. Outcomes are read back from the shared
 * context: the operator in principal, the supervisor in modulo.
 */
#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/Senha.h"
#include "app/frmDialog.h"
#include "app/frmsenha.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

using namespace zv::app;
using zv::test::BancoTeste;
using zv::test::DriverTeste;
namespace ui = zv::platform::ui;

namespace {

// Users: ANA (10, active, login code ANINHA), BRUNO (11, inactive), CARLA (12, active supervisor),
// DAVI (13, inactive supervisor), and 14 whose name is the text "10".
void usuarios(BancoTeste &b) {
    // Values are joined into the SQL unescaped, so a name or login here must hold no quote. The
    // password may, as in a'1, because only its hash is written. INFO3 takes the level and INFO4
    // the login code, the reverse of the parameter order; a null login becomes SQL NULL.
    auto adm = [&](int codigo, const char *nome, const char *login, const char *senha, int nivel,
                   int situacao) {
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (" +
              std::to_string(codigo) + ", '" + nome + "', '" + GerarHashSenha(senha) + "', '" +
              std::to_string(nivel) + "', " + (login ? "'" + std::string(login) + "'" : "NULL") + ", " +
              std::to_string(situacao) + ")");
    };
    // Name and login are stored in mixed and lower case so that the upper-case entries in the
    // tests prove the match ignores case.
    adm(10, "Ana", "aninha", "a'1", 1, 1);
    adm(11, "BRUNO", nullptr, "b2", 1, 0);
    adm(12, "CARLA", nullptr, "9999", 4, 1);
    adm(13, "DAVI", nullptr, "8888", 4, 0);
    adm(14, "10", nullptr, "x14", 1, 1);
}

// Runs a modal window, with the steps run once it is on screen.
template <typename Janela> int executar(Janela &janela, std::function<void()> passos) {
    // The zero timer fires only once exec has started its event loop, so the steps find the window
    // shown. The steps must end by closing the window, or exec never returns; their captures by
    // reference stay valid because exec blocks meanwhile.
    QTimer::singleShot(0, &janela, [passos] { passos(); });
    return janela.exec();
}

} // namespace

TEST(Login, ConferenciaPorCodigoLoginENomeSoEntreAtivos) {
    BancoTeste b;
    usuarios(b);
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    struct Caso {
        const char *usuario;
        const char *senha;
        bool aceito;
        int operador;
    };
    const Caso casos[] = {
        {"10", "a'1", true, 10},                                     // code
        {"ANINHA", "a'1", true, 10},                                 // login code
        {"aninha", "a'1", true, 10},                                 // any case
        {"ANA", "a'1", true, 10},                                    // name
        {"10", "x14", true, 14},                                     // code first, then user "10" by name
        {"ANA", "a'2", false, 0},         {"BRUNO", "b2", false, 0}, // inactive
        {"11", "b2", false, 0},           {"ANA", "' OR '1'='1", false, 0},
        {"' OR '1'='1", "a'1", false, 0}, {"%", "a'1", false, 0}, // no wildcards
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " / " + c.senha);
        // Reset for each case, so that the expected 0 of a refused case shows that nothing was
        // stored, not even a previous case's operator.
        ctx.principal.CodOperador = 0;
        EXPECT_EQ(ValidaSenhaUsuario(ctx, c.usuario, c.senha, "001"), c.aceito);
        EXPECT_EQ(ctx.principal.CodOperador, c.operador);
    }
    // Without mode "001" the operator stays; the special code checks supervisors only (active ones).
    ctx.principal.CodOperador = 99;
    EXPECT_TRUE(ValidaSenhaUsuario(ctx, "ANA", "a'1", ""));
    // 9999 is CARLA's password. It is accepted, yet the operator stays 99 even in mode "001": this
    // code identifies a supervisor without logging one in.
    EXPECT_TRUE(ValidaSenhaUsuario(ctx, "KWARTUN", "9999", "001"));
    EXPECT_FALSE(ValidaSenhaUsuario(ctx, "KWARTUN", "8888", "001"));
    // ANA's password is right but her level is 1, so it does not count here. The next line shows
    // that the special code, unlike user names, must match in case.
    EXPECT_FALSE(ValidaSenhaUsuario(ctx, "KWARTUN", "a'1", "001"));
    EXPECT_FALSE(ValidaSenhaUsuario(ctx, "kwartun", "9999", "001"));
    EXPECT_EQ(ctx.principal.CodOperador, 99);
}

TEST(Login, JanelaDeTecladoAceitaAtivoERecusaInativo) {
    BancoTeste b;
    usuarios(b);
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    ctx.principal.ModoSenha = "001";
    DriverTeste driver;
    {
        Tfrmsenha f(ctx);
        const int r = executar(f, [&] {
            QTest::keyClick(f.ed_codigo, Qt::Key_Return); // empty user: nothing
            QTest::keyClicks(f.ed_codigo, "an@a");        // "@" is swallowed
            QTest::keyClick(f.ed_codigo, Qt::Key_Return);
            QTest::keyClicks(f.ed_senha, "a'1");
            QTest::keyClick(f.ed_senha, Qt::Key_Return);
        });
        EXPECT_EQ(r, QDialog::Accepted);
        EXPECT_EQ(f.ed_codigo->text(), "ANA");
        EXPECT_TRUE(ctx.principal.LoginOk);
        EXPECT_EQ(ctx.principal.CodOperador, 10);
        // The name comes from the table as stored, not from the upper-cased text in the field.
        EXPECT_EQ(ctx.principal.NomeOperador, "Ana");
    }
    driver.respostas = {true};
    {
        Tfrmsenha f(ctx);
        bool abertaDepoisDaRecusa = false;
        const int r = executar(f, [&] {
            QTest::keyClicks(f.ed_codigo, "bruno");
            QTest::keyClick(f.ed_codigo, Qt::Key_Return);
            QTest::keyClicks(f.ed_senha, "b2");
            QTest::keyClick(f.ed_senha, Qt::Key_Return);
            // The message is answered inside the key click above, so this reads the window's state
            // after the refusal. The Escape that follows is what ends exec.
            abertaDepoisDaRecusa = f.isVisible();
            QTest::keyClick(f.ed_senha, Qt::Key_Escape);
        });
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_TRUE(abertaDepoisDaRecusa);
        // The accepted login above left this true, so false here means the second window cleared
        // it.
        EXPECT_FALSE(ctx.principal.LoginOk);
        // The list is not cleared between the two blocks: a count of one also proves that the
        // accepted login showed no message.
        ASSERT_EQ(driver.vistos.size(), 1u);
        EXPECT_EQ(driver.vistos[0].texto, "Acesso não autorizado!");
        EXPECT_EQ(driver.vistos[0].titulo, "Erro");
        EXPECT_TRUE(driver.vistos[0].caixaSistema);
    }
}

TEST(Login, JanelaDeToqueListaTodosEEntraPeloNome) {
    BancoTeste b;
    usuarios(b);
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    ctx.principal.ModoSenha = "001";
    Tfrmsenha_touch f(ctx);
    EXPECT_EQ(f.lista->count(), 5); // inactive users listed too
    const int r = executar(f, [&] {
        auto *item = f.lista->findItems("CARLA", Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        emit f.lista->itemClicked(item);
        // Presses the on-screen keys by their captions, one click per entry; the break keeps a
        // second button with the same caption from being clicked too.
        for (const char *t : {"9", "9", "9", "9", "OK"})
            for (auto *botao : f.findChildren<QPushButton *>())
                if (botao->text() == t) {
                    botao->click();
                    break;
                }
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(ctx.principal.CodOperador, 12);
}

TEST(Login, SupervisorAutorizaRegistraQuemEPrendeOFoco) {
    BancoTeste b;
    usuarios(b);
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    DriverTeste driver;
    {
        TfrmSenha_Supervisor f(ctx);
        // A rival for the focus inside the same window. Declared after f, it is destroyed first
        // and leaves its parent, which would otherwise try to delete an object on the stack.
        QLineEdit outro(&f);
        bool focoVoltou = false;
        const int r = executar(f, [&] {
            EXPECT_FALSE(f.teclado->isVisible()); // no touch screen
            QApplication::setActiveWindow(&f);    // no window manager here to activate it
            zv::platform::ui::FocarControle(f.ed_senha);
            outro.setFocus();
            // Lets the event loop run, so that a focus return that is posted or timed can happen
            // before it is checked.
            QTest::qWait(50);
            focoVoltou = f.ed_senha->hasFocus() && !outro.hasFocus();
            QTest::keyClicks(f.ed_senha, "9999");
            QTest::keyClick(f.ed_senha, Qt::Key_Return);
        });
        EXPECT_EQ(r, QDialog::Accepted);
        EXPECT_TRUE(focoVoltou);
        EXPECT_TRUE(ctx.modulo.SupervisorAutorizado);
        EXPECT_EQ(ctx.modulo.CodSupervisor, 12);
        EXPECT_EQ(ctx.modulo.SenhaSupervisor, "9999");
        EXPECT_TRUE(driver.vistos.empty());
    }
    // In order: an inactive supervisor's password, an active user's below supervisor level, and
    // SQL text that would match level 4 if it were joined into the query.
    for (const char *senha : {"8888", "a'1", "' OR INFO3 = '4"}) {
        SCOPED_TRACE(senha);
        driver.vistos.clear();
        driver.respostas = {true};
        // Still 12 from the accepted block; zeroed so that the check below can tell a refusal that
        // writes nothing.
        ctx.modulo.CodSupervisor = 0;
        TfrmSenha_Supervisor f(ctx);
        const int r = executar(f, [&] {
            QTest::keyClicks(f.ed_senha, senha);
            QTest::keyClick(f.ed_senha, Qt::Key_Return);
        });
        // No Escape is sent: unlike the login window, this one closes itself on a refusal.
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_FALSE(ctx.modulo.SupervisorAutorizado); // cleared when shown, not set
        EXPECT_EQ(ctx.modulo.CodSupervisor, 0);
        ASSERT_EQ(driver.vistos.size(), 1u);
        EXPECT_EQ(driver.vistos[0].texto, "Acesso não autorizado");
        EXPECT_EQ(driver.vistos[0].titulo, "Zorvanatec");
        EXPECT_EQ(driver.vistos[0].tipo, ui::InfoDialogo::Tipo::Erro);
    }
}

namespace {

// The platform's warnings while a test runs (a window raised where the display cannot raise one says so).
std::vector<std::string> avisos;
// Qt takes a plain function pointer here, which cannot capture, hence the list at namespace level.
void guardarAviso(QtMsgType, const QMessageLogContext &, const QString &texto) {
    avisos.push_back(texto.toStdString());
}
// A running total since the last clear; callers subtract an earlier reading to get the count for
// one interval.
long long raisesAvisados() {
    return std::count_if(avisos.begin(), avisos.end(),
                         [](const std::string &a) { return a.find("raise()") != std::string::npos; });
}

} // namespace

TEST(Login, TabEntreOsCamposERecusaPorCimaDoLoginComASenhaLimpa) {
    BancoTeste b;
    usuarios(b);
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    ctx.principal.ModoSenha = "001";
    avisos.clear();
    const auto anterior = qInstallMessageHandler(guardarAviso);

    DriverTeste driver;
    QWidget *caixa = nullptr;
    bool donoELogin = false, sempreEmCima = false, modalDuranteAEspera = false;
    // -1 cannot result from a measurement, so the 0 expected later also proves that the callback
    // ran.
    long long raisesComACaixaAberta = -1;
    // Runs nested inside the Return that submits the wrong password. No answer is queued in
    // respostas; the callback closes the message itself with a key.
    driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        caixa = janela;
        donoELogin = janela->parentWidget() && janela->parentWidget()->objectName() == "frmsenha";
        sempreEmCima = janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // The login's focus timer ticks while the message waits: the message stays the window in front.
        const long long antes = raisesAvisados();
        QTest::qWait(2500);
        modalDuranteAEspera = QApplication::activeModalWidget() == janela;
        raisesComACaixaAberta = raisesAvisados() - antes;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela, Qt::Key_Return);
    };
    Tfrmsenha f(ctx);
    bool senhaLimpa = false, focoNaSenha = false, focoNaSenhaPorTab = false, focoNoUsuarioPorTab = false;
    long long raisesOcioso = -1;
    const int r = executar(f, [&] {
        const long long antes = raisesAvisados();
        QTest::qWait(2500); // the login idle: nothing to raise
        raisesOcioso = raisesAvisados() - antes;
        QTest::keyClicks(f.ed_codigo, "ana");
        QTest::keyClick(f.ed_codigo, Qt::Key_Tab);
        focoNaSenhaPorTab = QApplication::focusWidget() == f.ed_senha;
        QTest::keyClick(f.ed_senha, Qt::Key_Backtab);
        focoNoUsuarioPorTab = QApplication::focusWidget() == f.ed_codigo;
        QTest::keyClick(f.ed_codigo, Qt::Key_Tab);
        QTest::keyClicks(f.ed_senha, "errada");
        QTest::keyClick(f.ed_senha, Qt::Key_Return);
        senhaLimpa = f.ed_senha->text().isEmpty();
        // Asks the window for its own focus child, which holds even if the window has not become
        // active again after the message.
        focoNaSenha = f.focusWidget() == f.ed_senha;
        // Typed without clearing the field first: leftover text would give "erradaa'1" and the
        // login would fail.
        QTest::keyClicks(f.ed_senha, "a'1");
        QTest::keyClick(f.ed_senha, Qt::Key_Return);
    });
    // Restored before the checks, since a failing ASSERT returns from the test and would leave the
    // collector installed for later ones.
    qInstallMessageHandler(anterior);

    EXPECT_TRUE(focoNaSenhaPorTab);
    EXPECT_TRUE(focoNoUsuarioPorTab);
    EXPECT_EQ(raisesOcioso, 0);
    ASSERT_NE(caixa, nullptr);
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].texto, "Acesso não autorizado!");
    // A dialog owned by the login, in front of it and holding the keyboard while it waits.
    EXPECT_TRUE(donoELogin);
    EXPECT_TRUE(sempreEmCima);
    EXPECT_TRUE(modalDuranteAEspera);
    EXPECT_EQ(raisesComACaixaAberta, 0);
    EXPECT_TRUE(senhaLimpa);
    EXPECT_TRUE(focoNaSenha);
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(ctx.principal.CodOperador, 10);
}
