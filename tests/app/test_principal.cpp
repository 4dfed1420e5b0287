#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/ImportacaoWeb.h"
#include "app/Inicializacao.h"
#include "app/JanelasProvisorias.h"
#include "app/Processos.h"
#include "app/Senha.h"
#include "app/TelaVenda.h"
#include "app/frmDialog.h"
#include "app/frmPrincipal.h"
#include "app/frmsenha.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "tef/Venda.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

using namespace zv::app;
using zv::test::BancoTeste;
using zv::test::DriverTeste;
namespace fs = std::filesystem;

namespace {

// Waits (running the event loop) until the condition holds or the time runs out.
bool esperar(const std::function<bool()> &condicao, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condicao()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Answers the modal windows that come up, one step per window, in order.
class Roteiro {
public:
    explicit Roteiro(std::deque<std::function<void(QWidget *)>> passos) : passos_(std::move(passos)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == ultimo_ || passos_.empty())
                return;
            ultimo_ = modal;
            auto passo = std::move(passos_.front());
            passos_.pop_front();
            passo(modal);
        });
        timer_.start(20);
    }
    bool concluido() const { return passos_.empty(); }

private:
    std::deque<std::function<void(QWidget *)>> passos_;
    QPointer<QWidget> ultimo_;
    QTimer timer_;
};

// The login window: types the user and the password.
std::function<void(QWidget *)> entrar(const char *usuario, const char *senha, bool *vista = nullptr) {
    return [=](QWidget *janela) {
        auto *login = qobject_cast<Tfrmsenha *>(janela);
        if (vista)
            *vista = login != nullptr;
        if (!login) {
            janela->close();
            return;
        }
        QTest::keyClicks(login->ed_codigo, usuario);
        QTest::keyClick(login->ed_codigo, Qt::Key_Return);
        QTest::keyClicks(login->ed_senha, senha);
        QTest::keyClick(login->ed_senha, Qt::Key_Return);
    };
}

// A program folder with the stand-in companions under their names.
void companheiros(const std::vector<std::string> &nomes) {
    for (const auto &nome : nomes)
        fs::copy_file(ZV_COMPANHEIRO_BIN, zv::platform::os::PastaDoPrograma() + nome,
                      fs::copy_options::overwrite_existing);
}

int contarAtivos(TProcessos &p, const std::string &nome) {
    int n = 0;
    for (const auto &a : p.Ativos())
        if (fs::path(a.programa).filename() == nome)
            ++n;
    return n;
}

// Every sale screen the program shows in a test goes through here and is closed at once.
struct TelaVendaTeste {
    TelaVendaTeste() {
        RegistrarTelaVenda([this](TContexto &, QWidget *pai) -> QWidget * {
            auto *tela = new QDialog(pai);
            for (const char *nome : {"lb_numero_serie", "lb_ecf_caixa", "lb_operador"})
                (new QLabel(tela))->setObjectName(nome);
            QTimer::singleShot(0, tela, [this, tela] {
                for (const char *nome : {"lb_numero_serie", "lb_ecf_caixa", "lb_operador"})
                    rotulos.push_back(tela->findChild<QLabel *>(nome)->text().toStdString());
                ++abertas;
                tela->reject();
            });
            return tela;
        });
    }
    ~TelaVendaTeste() { RegistrarTelaVenda(nullptr); }
    int abertas = 0;
    std::vector<std::string> rotulos;
};

struct Principal {
    BancoTeste b;
    std::unique_ptr<TfrmPrincipal> janela;

    explicit Principal(const std::function<void(BancoTeste &)> &semear = {}) {
        if (semear)
            semear(b);
        EXPECT_TRUE(b.CriarModulo());
    }
    ~Principal() {
        if (janela) {
            janela->hide();
            janela.reset();
        }
        b.contexto->processos.EncerrarTodos();
    }
    TContexto &ctx() { return *b.contexto; }
    TfrmPrincipal &criar() {
        janela = std::make_unique<TfrmPrincipal>(ctx());
        return *janela;
    }
};

void cupons(BancoTeste &b, const std::string &prefixo, int quantos, int offline, const char *data) {
    for (int i = 0; i < quantos; ++i)
        b.Sql("INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, OFFLINE, DATA) VALUES ('" + prefixo + "-" +
              std::to_string(i) + "', 0, 1, " + std::to_string(offline) + ", " + data + ")");
}

} // namespace

TEST(Principal, TelaComBotoesFaixaEVersao) {
    Principal p;
    p.ctx().principal.InstanciaFiscal = 0;
    auto &j = p.criar();
    j.show();
    QTest::qWait(50);
    EXPECT_TRUE(j.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(j.pos(), QPoint(0, 0));
    const std::pair<const char *, const char *> botoes[] = {{"Vendas", "Vendas"},
                                                            {"Config", "NFC-e Vendas"},
                                                            {"btnRel", "Relatórios"},
                                                            {"btnAtualizador", "Atualização"},
                                                            {"btnSair", "Sair"},
                                                            {"btnbackup", "Backup"},
                                                            {"btn_baixa", "Baixa de Estoque"}};
    for (const auto &[nome, texto] : botoes) {
        auto *b = j.findChild<QPushButton *>(nome);
        ASSERT_NE(b, nullptr) << nome;
        EXPECT_EQ(b->text().toStdString(), texto);
    }
    EXPECT_EQ(j.lbl_versao->text().toStdString(), "Versão Atual: 2,82 ");
    EXPECT_EQ(j.Panel1->text().toStdString(), "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
    EXPECT_FALSE(j.lblAlertaContingencia->isVisible());
    EXPECT_FALSE(j.tmrWeb.isActive()); // WEB is not 0
    EXPECT_EQ(j.tmrModulo.interval(), 500);
    EXPECT_EQ(j.tmrzorvana_sync.interval(), 1000);
}

// The window reaches the screen before the start-up's reads and questions: when it is first drawn the
// caption and the contingency alert are not there yet, and they follow.
TEST(Principal, JanelaDesenhadaAntesDoRestoDoInicio) {
    Principal p([&](BancoTeste &b) { cupons(b, "a", 2, 1, "CURRENT_DATE - 1"); });
    p.ctx().principal.InstanciaFiscal = 1;
    auto &j = p.criar();
    std::optional<std::pair<QString, bool>> aoExibir;
    QObject::connect(&j, &TfrmPrincipal::Exibida,
                     [&] { aoExibir.emplace(j.Panel1->text(), j.lblAlertaContingencia->isVisible()); });
    j.show();
    ASSERT_TRUE(esperar([&] { return j.lblAlertaContingencia->isVisible(); }, 3000));
    ASSERT_TRUE(aoExibir.has_value());
    EXPECT_EQ(aoExibir->first, "");
    EXPECT_FALSE(aoExibir->second);
    EXPECT_EQ(j.Panel1->text().toStdString(), "Aplicativo Emissor de NFC-e ( Frente de Caixa)");
}

// The start leaves the back office's attachment for after the main window's first showing: the window
// does not wait for it, and the window's start-up steps find it open, or its failure in the log.
TEST(Principal, RetaguardaLigadaDepoisDaJanela) {
    for (const bool alcancavel : {true, false}) {
        SCOPED_TRACE(alcancavel);
        BancoTeste b({"-firebird"}, false);
        b.CopiarBancoModelo(); // its back office refuses at once
        if (alcancavel) {
            zv::platform::db::ParametrosConexao p;
            p.banco = b.pasta() + "/Server/RETAGUARDA.FDB";
            p.usuario = "SYSDBA";
            p.criarSeFaltar = true;
            p.gravacaoSincrona = false;
            zv::platform::db::Conexao(p).Abrir();
            b.Sql("UPDATE PARAMETROS SET BANCO_HOST = '', BANCO_CAMINHO_BASE = '" + p.banco + "'");
        }
        b.conexao->Fechar();
        ASSERT_EQ(IniciarModulos(*b.contexto), -1);
        ASSERT_NE(b.modulo().Conexao_server, nullptr);
        auto &servidor = *b.modulo().Conexao_server;
        EXPECT_FALSE(servidor.Aberta());
        EXPECT_EQ(b.Log().find("Não consegui conectar na base do servidor."), std::string::npos);
        b.v().CaixaAutoLogin = 1;
        {
            TfrmPrincipal j(*b.contexto);
            std::optional<bool> abertaAoExibir;
            QObject::connect(&j, &TfrmPrincipal::Exibida, [&] { abertaAoExibir = servidor.Aberta(); });
            j.show();
            // The caption is set by the window's start-up steps.
            ASSERT_TRUE(esperar([&] { return !j.Panel1->text().isEmpty(); }, 3000));
            ASSERT_TRUE(abertaAoExibir.has_value());
            EXPECT_FALSE(*abertaAoExibir);
            EXPECT_EQ(servidor.Aberta(), alcancavel) << b.Log();
            EXPECT_EQ(b.Log().find("Não consegui conectar na base do servidor.") != std::string::npos,
                      !alcancavel);
            j.hide();
        }
        b.contexto->processos.EncerrarTodos();
    }
}

TEST(Principal, AlertaDeContingenciaComAvisoAcimaDeCem) {
    Principal p([&](BancoTeste &b) {
        cupons(b, "a", 100, 1, "CURRENT_DATE - 1");
        cupons(b, "e", 3, 0, "CURRENT_DATE");          // sent
        cupons(b, "f", 2, 1, "CURRENT_TIMESTAMP + 2"); // dated later
    });
    for (int quantos : {100, 101}) {
        SCOPED_TRACE(quantos);
        if (quantos == 101)
            cupons(p.b, "b", 1, 1, "CURRENT_TIMESTAMP"); // today
        p.ctx().principal.InstanciaFiscal = 1;
        DriverTeste driver;
        bool seguro = false;
        int espera = 0;
        driver.aoExibir = [&](const zv::platform::ui::InfoDialogo &, QWidget *janela) {
            auto *d = qobject_cast<TfrmDialog *>(janela);
            ASSERT_NE(d, nullptr);
            seguro = !d->btnConfirmar->isEnabled();
            espera = d->tmrespera.interval();
            QTest::keyClick(d, Qt::Key_Return); // held back: ignored
            if (d->isVisible())
                d->accept();
        };
        auto &j = p.criar();
        j.show();
        ASSERT_TRUE(esperar([&] { return j.lblAlertaContingencia->isVisible(); }, 3000));
        EXPECT_EQ(j.lblAlertaContingencia->text().toStdString(),
                  "Atenção! " + std::to_string(quantos) + " notas estão em contingencia e sem enviar!");
        EXPECT_EQ(j.Panel1->text().toStdString(), "Aplicativo Emissor de NFC-e ( Frente de Caixa)");
        if (quantos == 100) {
            EXPECT_TRUE(driver.vistos.empty());
            continue;
        }
        ASSERT_EQ(driver.vistos.size(), 1u);
        EXPECT_EQ(driver.vistos[0].titulo, "Aviso");
        EXPECT_EQ(driver.vistos[0].texto, "ATENÇÃO! 101 notas estão em contingencia e sem enviar!");
        EXPECT_EQ(driver.vistos[0].tipo, zv::platform::ui::InfoDialogo::Tipo::Info);
        EXPECT_TRUE(seguro);
        EXPECT_EQ(espera, 10000);
    }
}

TEST(Principal, LoginAutomaticoSoComCaixaAlogin0) {
    Principal p;
    for (int alogin : {0, 1}) {
        SCOPED_TRACE(alogin);
        p.ctx().modulo.CaixaAutoLogin = alogin;
        bool login = false;
        Roteiro roteiro({[&](QWidget *janela) {
            login = qobject_cast<Tfrmsenha *>(janela) != nullptr;
            janela->close();
        }});
        auto &j = p.criar();
        j.show();
        if (alogin == 0) {
            ASSERT_TRUE(esperar([&] { return roteiro.concluido(); }, 3000));
            EXPECT_TRUE(login);
            // Closing the login leaves no operator and opens no sale screen.
            EXPECT_FALSE(p.ctx().principal.LoginOk);
            EXPECT_TRUE(p.ctx().frmVenda.isNull());
        } else {
            QTest::qWait(300);
            EXPECT_FALSE(roteiro.concluido());
        }
    }
}

TEST(Principal, CaixaFechadoRecusadoBloqueiaAceitoReabreEAbreAVenda) {
    Principal p([](BancoTeste &b) {
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (10, 'ANA CAROLINA "
              "SILVA', '" +
              GerarHashSenha("1234") + "', '1', 'ANA', 1)");
        b.Sql("INSERT INTO CONFIG (CODIGO, CAIXA_SITUACAO, ABERTURA, FECHAMENTO) VALUES "
              "(1, 'FECHADO', CURRENT_TIMESTAMP - 2, CURRENT_TIMESTAMP - 1)");
    });
    auto &ctx = p.ctx();
    TelaVendaTeste venda;
    DriverTeste driver;
    auto &j = p.criar();

    // Refused: sales blocked, no sale screen.
    driver.respostas = {false, true};
    {
        Roteiro roteiro({entrar("ANA", "1234")});
        j.CarregaSistemaVenda();
    }
    ASSERT_EQ(driver.vistos.size(), 2u);
    EXPECT_EQ(driver.vistos[0].titulo, "Aviso");
    EXPECT_EQ(driver.vistos[0].texto, "C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?");
    EXPECT_EQ(driver.vistos[1].titulo, "Atenção");
    EXPECT_EQ(driver.vistos[1].texto, "As funções de venda serão bloqueadas!");
    EXPECT_TRUE(ctx.principal.LoginOk);
    EXPECT_FALSE(ctx.principal.VendaLiberada);
    EXPECT_EQ(venda.abertas, 0);
    EXPECT_TRUE(ctx.frmVenda.isNull());

    // The button asks again; accepted: the opening date moves to now and the sale screen opens.
    driver.vistos.clear();
    driver.respostas = {true};
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    {
        Roteiro roteiro({entrar("ANA", "1234")});
        QTest::mouseClick(j.Vendas, Qt::LeftButton);
    }
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(venda.abertas, 1);
    EXPECT_EQ(venda.rotulos, (std::vector<std::string>{"CX001", "01", "ANA CAROLI"}));
    EXPECT_FALSE(ctx.principal.CaixaAberto); // the sale screen opens the till
    EXPECT_EQ(ctx.principal.LinhasFinais, 5);
    EXPECT_EQ(ctx.principal.ModoSenha, "001");
    EXPECT_FALSE(ctx.frmVenda.isNull());
    zv::platform::db::Query q(*p.b.conexao, "SELECT ABERTURA FROM CONFIG WHERE CODIGO = 1");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value("ABERTURA").toDateTime(), antes);
    zv::platform::db::Query a(*p.b.conexao, "SELECT DATA_USUARIO FROM ADM WHERE CODIGO = 10");
    a.exec();
    ASSERT_TRUE(a.next());
    EXPECT_GE(a.value("DATA_USUARIO").toDateTime(), antes);
}

TEST(Principal, CaixaSemNumeroEPlaceholderDeVenda) {
    Principal p([](BancoTeste &b) {
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (10, 'ANA', '" +
              GerarHashSenha("1234") + "', '1', 'ANA', 1)");
    });
    auto &ctx = p.ctx();
    DriverTeste driver;
    auto &j = p.criar();

    ctx.modulo.CodCaixa = 0;
    {
        Roteiro roteiro({entrar("ANA", "1234")});
        j.CarregaSistemaVenda();
    }
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].texto, "Número do caixa nao definido, favor verificar");
    EXPECT_EQ(driver.vistos[0].titulo, "Mensagem");
    EXPECT_TRUE(ctx.frmVenda.isNull());

    // No sale screen registered: the plain placeholder opens (and stays, hidden, once closed).
    ctx.modulo.CodCaixa = 1;
    bool placeholder = false;
    {
        Roteiro roteiro({entrar("ANA", "1234"), [&](QWidget *janela) {
                             placeholder = qobject_cast<TTelaVendaProvisoria *>(janela) != nullptr;
                             QTest::keyClick(janela, Qt::Key_Escape);
                         }});
        j.CarregaSistemaVenda();
    }
    EXPECT_TRUE(placeholder);
    ASSERT_FALSE(ctx.frmVenda.isNull());
    EXPECT_FALSE(ctx.frmVenda->isVisible());
}

TEST(Principal, FechamentoSoComConfirmacao) {
    Principal p;
    DriverTeste driver;
    auto &j = p.criar();
    j.show();
    QTest::qWait(20);
    driver.respostas = {false, true};
    QTest::keyClick(&j, Qt::Key_Escape);
    EXPECT_TRUE(j.isVisible());
    j.btnSair->click();
    EXPECT_FALSE(j.isVisible());
    ASSERT_EQ(driver.vistos.size(), 2u);
    EXPECT_EQ(driver.vistos[0].texto, "Confirma o fechamento do Sistema?");
    EXPECT_EQ(driver.vistos[0].titulo, "Zorvanatec");
    EXPECT_EQ(driver.vistos[0].tipo, zv::platform::ui::InfoDialogo::Tipo::Pergunta);
}

TEST(Principal, CompanheirosIniciadosSemShellEModuloEncerradoComVendaOculta) {
    Principal p;
    auto &ctx = p.ctx();
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    companheiros({"ZorvanaEC", "zorvana_sync", "zorvana_module"});

    // Creation starts ZorvanaEC with the database switch.
    p.criar();
    EXPECT_EQ(contarAtivos(ctx.processos, "ZorvanaEC"), 1);
    ASSERT_TRUE(esperar([&] { return fs::exists(pasta + "ZorvanaEC.chamada"); }, 3000));
    ASSERT_TRUE(esperar(
        [&] {
            std::ifstream f(pasta + "ZorvanaEC.chamada");
            std::string l;
            return std::getline(f, l) && l == "-firebird";
        },
        3000));

    // A missing zorvana_sync is started within one tick of its timer, and only once.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(esperar([&] { return ProcessoEmExecucao(pasta + "zorvana_sync"); }, 1500));
    EXPECT_LE(t.elapsed(), 1500);
    QTest::qWait(1200);
    EXPECT_EQ(contarAtivos(ctx.processos, "zorvana_sync"), 1);
    // Ended from outside: the next tick starts it again.
    for (const auto &a : ctx.processos.Ativos())
        if (fs::path(a.programa).filename() == "zorvana_sync")
            ::kill(a.pid, SIGKILL);
    ASSERT_TRUE(esperar([&] { return contarAtivos(ctx.processos, "zorvana_sync") == 1; }, 1500));

    // The order module: running while the sale screen shows, ended once it is hidden.
    ctx.modulo.ModuloAtivo = true;
    ASSERT_TRUE(ctx.processos.Iniciar(pasta + "zorvana_module"));
    QWidget venda;
    ctx.frmVenda = &venda;
    venda.show();
    QTest::qWait(700);
    EXPECT_TRUE(ProcessoEmExecucao(pasta + "zorvana_module"));
    venda.hide();
    t.restart();
    ASSERT_TRUE(esperar([&] { return !ProcessoEmExecucao(pasta + "zorvana_module"); }, 1500));
    EXPECT_LE(t.elapsed(), 1000); // one 500 ms tick and the signal
    ctx.frmVenda = nullptr;
}

// A companion that is a script runs as its interpreter (/proc/PID/exe is the shell): the program knows
// the copy it started by its id, starts it once, and again only when that copy ended.
TEST(Principal, CompanheiroQueEScriptIniciadoUmaSoVez) {
    Principal p;
    auto &ctx = p.ctx();
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    for (const char *nome : {"zorvana_sync", "websync"}) {
        const std::string script = pasta + nome;
        std::ofstream(script) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    auto &j = p.criar();
    (void)j;
    TImportacaoWeb imp(*p.b.conexao, ctx.logs, pasta);
    imp.Processos = &ctx.processos;
    for (int tique = 0; tique < 5; ++tique) {
        imp.tmrWebTimer();
        QTest::qWait(600); // the zorvana_sync timer ticks every second
    }
    EXPECT_EQ(contarAtivos(ctx.processos, "zorvana_sync"), 1);
    EXPECT_EQ(contarAtivos(ctx.processos, "websync"), 1);

    // Ended from outside: the next tick starts it again, once.
    for (const auto &a : ctx.processos.Ativos())
        ::kill(a.pid, SIGKILL);
    ASSERT_TRUE(esperar([&] { return contarAtivos(ctx.processos, "zorvana_sync") == 1; }, 2500));
    imp.tmrWebTimer();
    imp.tmrWebTimer();
    EXPECT_EQ(contarAtivos(ctx.processos, "websync"), 1);
    QTest::qWait(1200);
    EXPECT_EQ(contarAtivos(ctx.processos, "zorvana_sync"), 1);
}

TEST(Processos, SoEncerraOsQueIniciouPeloNome) {
    BancoTeste b({"-firebird"}, false);
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    fs::create_directories(pasta);
    companheiros({"zorvana_module"});
    const std::string programa = pasta + "zorvana_module";

    // Another program of the same name, not started by this program, is left alone.
    qint64 alheio = 0;
    ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(programa), {}, QString::fromStdString(pasta),
                                        &alheio));
    TProcessos processos;
    EXPECT_FALSE(processos.EncerraProcesso("zorvana_module"));
    // One started as a child process elsewhere in the program is ended with the others.
    QProcess filho;
    filho.start(QString::fromStdString(programa), {});
    ASSERT_TRUE(filho.waitForStarted(5000));
    EXPECT_FALSE(processos.Iniciar(pasta + "nao_existe"));
    ASSERT_TRUE(processos.Iniciar(programa, {"a b", "'c'"}));
    ASSERT_EQ(processos.Ativos().size(), 1u);
    const pid_t nosso = processos.Ativos()[0].pid;
    EXPECT_TRUE(ProcessoEmExecucao("ZORVANA_MODULE")); // the name without regard to case
    EXPECT_TRUE(ProcessoEmExecucao(programa));
    EXPECT_FALSE(ProcessoEmExecucao(pasta + "zorvana_sync"));

    EXPECT_TRUE(processos.EncerraProcesso("Zorvana_Module"));
    EXPECT_TRUE(esperar([&] { return ::kill(nosso, 0) != 0 || processos.Ativos().empty(); }, 2000));
    EXPECT_TRUE(processos.Ativos().empty());
    // The wait above runs the event loop, where the child's end may already have been taken.
    EXPECT_TRUE(filho.state() == QProcess::NotRunning || filho.waitForFinished(2000));
    EXPECT_EQ(::kill(static_cast<pid_t>(alheio), 0), 0); // still there
    EXPECT_TRUE(ProcessoEmExecucao(programa));
    ::kill(static_cast<pid_t>(alheio), SIGKILL);

    // The arguments reached it as they were, without a shell.
    std::ifstream f(pasta + "zorvana_module.chamada");
    std::string linha, chamadas;
    while (std::getline(f, linha))
        chamadas += linha + "\n";
    EXPECT_NE(chamadas.find("a b 'c'\n"), std::string::npos);
}

// Whether a process still runs: not gone, not a zombie left for its parent.
bool rodando(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    if (!std::getline(f, linha) || linha.rfind(')') == std::string::npos)
        return false;
    const char estado = linha.at(linha.rfind(')') + 2);
    return estado != 'Z' && estado != 'X';
}

// A companion that is a script, with a program of its own running under it: ending the companion, by its
// name or with all the others, ends what it started too.
TEST(Processos, ACompanionThatIsAScriptEndsWithItsOwnChildren) {
    BancoTeste b({"-firebird"}, false);
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    fs::create_directories(pasta);
    const std::string script = pasta + "websync";
    for (const bool porNome : {true, false}) {
        SCOPED_TRACE(porNome ? "EncerraProcesso" : "EncerrarTodos");
        const std::string marca = pasta + "filho.pid";
        fs::remove(marca);
        {
            std::ofstream f(script);
            f << "#!/bin/sh\nsleep 600 &\necho $! > filho.tmp && mv filho.tmp filho.pid\nwait\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        TProcessos processos;
        ASSERT_TRUE(processos.Iniciar(script));
        ASSERT_TRUE(esperar([&] { return fs::exists(marca); }, 60000));
        pid_t filho = 0;
        std::ifstream(marca) >> filho;
        ASSERT_GT(filho, 0);
        ASSERT_TRUE(rodando(filho));
        if (porNome)
            EXPECT_TRUE(processos.EncerraProcesso("websync"));
        else
            processos.EncerrarTodos();
        const bool terminou = esperar([&] { return !rodando(filho); }, 60000);
        EXPECT_TRUE(terminou);
        if (!terminou)
            ::kill(filho, SIGKILL);
    }
}

TEST(Principal, ArquivoEmUsoEInteiro) {
    zv::test::TempDir dir;
    const std::string arquivo = dir / "RECV1.xml";
    EXPECT_FALSE(TfrmPrincipal::IsFileInUse(arquivo)); // missing
    std::ofstream(arquivo) << "x";
    EXPECT_FALSE(TfrmPrincipal::IsFileInUse(arquivo));
    // Locked by another process.
    QProcess trava;
    trava.start("flock", {"-o", QString::fromStdString(arquivo), "sleep", "30"});
    ASSERT_TRUE(trava.waitForStarted(5000));
    EXPECT_TRUE(esperar([&] { return TfrmPrincipal::IsFileInUse(arquivo); }, 3000));
    trava.kill();
    trava.waitForFinished(5000);
    EXPECT_TRUE(esperar([&] { return !TfrmPrincipal::IsFileInUse(arquivo); }, 3000));
    if (::getuid() != 0) {
        fs::permissions(arquivo, fs::perms::owner_read);
        EXPECT_TRUE(TfrmPrincipal::IsFileInUse(arquivo));
    }

    const std::pair<const char *, int> casos[] = {{"12", 12}, {"-7", -7}, {"+3", 3},         {"", 0},
                                                  {"1a", 0},  {" 1", 0},  {"99999999999", 0}};
    for (const auto &[texto, valor] : casos)
        EXPECT_EQ(TfrmPrincipal::IsInteger(texto), valor) << texto;
}

TEST(Principal, StatusDaVendaGravaORegistroSalvoLivre) {
    Principal p;
    auto &j = p.criar();
    const std::string arquivo = zv::platform::os::PastaDoPrograma() + "venda.ini";
    EXPECT_EQ(j.StatusVenda(), zv::tef::TStatusVenda::stsLivre);
    j.setStatusVenda(zv::tef::TStatusVenda::stsLivre);
    EXPECT_FALSE(fs::exists(arquivo));
    j.Venda().NumOperacao = 7;
    j.setStatusVenda(zv::tef::TStatusVenda::stsEmPagamento);
    ASSERT_TRUE(fs::exists(arquivo));
    zv::tef::TVenda lida(arquivo);
    lida.Ler();
    EXPECT_EQ(lida.NumOperacao, 7);
    EXPECT_EQ(lida.Status, zv::tef::TStatusVenda::stsEmPagamento);
    // Back to free: kept in the record, not saved.
    j.setStatusVenda(zv::tef::TStatusVenda::stsLivre);
    lida.Ler();
    EXPECT_EQ(lida.Status, zv::tef::TStatusVenda::stsEmPagamento);
}

TEST(Principal, ImportacaoDoWebPeloTimerQuandoWebIgualAZero) {
    Principal p([](BancoTeste &b) { b.Sql("INSERT INTO SEQUENCIA (NUMERO, PRODUTO) VALUES ('1', 500)"); });
    auto &ctx = p.ctx();
    ctx.modulo.WebAtivo = true; // WEB = 0
    const std::string rcv = zv::platform::os::PastaDoPrograma() + "rcv/";
    fs::create_directories(rcv);
    std::ofstream(rcv + "RECV1.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos><item><movimentacao>1</movimentacao>"
           "<quantidade>2</quantidade><produto><codbarra>7891000000014</codbarra><nome>ARROZ</nome>"
           "<preco_venda>27.9</preco_venda></produto></item></produtos><promocoes/><clientes/>"
           "<funcionarios/><formas/><emitente><id>0</id></emitente></sync>";
    auto &j = p.criar();
    j.show();
    ASSERT_TRUE(esperar([&] { return j.tmrWeb.isActive(); }, 2000));
    EXPECT_EQ(j.tmrWeb.interval(), 500);
    ASSERT_TRUE(esperar([&] { return !fs::exists(rcv + "RECV1.xml"); }, 5000));
    zv::platform::db::Query q(*p.b.conexao,
                              "SELECT CODIGO, NOME FROM ESTOQUE WHERE COD_BARRA = '7891000000014'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("CODIGO"), "500");
    EXPECT_EQ(q.texto("NOME"), "ARROZ");
}

// A long back-office file does not freeze the window: between the import's batches the event loop runs
// (a timer of the window's thread fires while the file is still being imported), and a tick of tmrWeb
// that comes meanwhile does not start a second import.
TEST(Principal, ImportacaoLongaDeixaATelaResponderEntreOsLotes) {
    Principal p([](BancoTeste &b) { b.Sql("INSERT INTO SEQUENCIA (NUMERO, PRODUTO) VALUES ('1', 1)"); });
    p.ctx().modulo.WebAtivo = true;
    const std::string rcv = zv::platform::os::PastaDoPrograma() + "rcv/";
    fs::create_directories(rcv);
    {
        std::ofstream f(rcv + "RECV1.xml");
        f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos>";
        for (int i = 0; i < 1600; ++i)
            f << "<item><produto><codbarra>" << 60000 + i << "</codbarra><preco_venda>1</preco_venda>"
              << "</produto></item>";
        f << "</produtos><promocoes/><clientes/><funcionarios/><formas/><emitente><id>0</id></emitente></"
             "sync>";
    }
    auto &j = p.criar();
    int duranteImportacao = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        // tmrWeb stays stopped while its tick runs: a timer firing then, with the file still in place,
        // fired from inside the import.
        if (!j.tmrWeb.isActive() && fs::exists(rcv + "RECV1.xml") && j.isVisible())
            ++duranteImportacao;
    });
    j.show();
    ASSERT_TRUE(esperar([&] { return j.tmrWeb.isActive(); }, 2000));
    relogio.start(0);
    ASSERT_TRUE(esperar([&] { return !fs::exists(rcv + "RECV1.xml"); }, 60000));
    relogio.stop();
    EXPECT_GT(duranteImportacao, 0);
    zv::platform::db::Query q(*p.b.conexao, "SELECT COUNT(*), MAX(CODIGO) FROM ESTOQUE");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1600);
    EXPECT_FALSE(fs::exists(zv::platform::os::PastaDoPrograma() + "rcv_errors"));
}

TEST(Principal, BackupERelatoriosComSupervisor) {
    Principal p;
    auto &ctx = p.ctx();
    DriverTeste driver;
    auto &j = p.criar();

    // No backup tool: the operator is told to ask for it.
    j.btnbackup->click();
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].texto, "Solicitar ao Suporte o app de backup");
    // With the tool in the data root's tools folder, it is started.
    const std::string ferramentas = zv::platform::os::DataRoot() + "/Ferramentas/";
    fs::create_directories(ferramentas);
    fs::copy_file(ZV_COMPANHEIRO_BIN, ferramentas + "ZorvBackup");
    j.btnbackup->click();
    EXPECT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(contarAtivos(ctx.processos, "ZorvBackup"), 1);

    // Reports need a supervisor: the box closed without one opens nothing.
    std::vector<std::string> janelas;
    {
        Roteiro roteiro({[&](QWidget *janela) {
            janelas.push_back(janela->metaObject()->className());
            janela->close();
        }});
        j.btnRel->click();
        QTest::qWait(100);
    }
    EXPECT_EQ(janelas, std::vector<std::string>{"zv::app::TfrmSenha_Supervisor"});
}
