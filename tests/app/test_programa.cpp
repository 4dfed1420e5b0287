// The program itself, as separate processes on one data root: the fiscal instance, a refused second
// start, a receipt-only second instance and the ending by a signal. The processes run the tests' own
// launcher of the program, which writes the dialogs down and answers them.

#include "BancoTeste.h"

#include "app/Processos.h"
#include "platform/os/Paths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using zv::test::BancoTeste;

namespace {

class Programa {
public:
    // `responder`: the launcher answers every dialog; otherwise they stay open until the process ends.
    // `ambiente`: variables set for the process (an empty value removes one).
    Programa(const std::string &dialogos, const QStringList &argumentos, bool responder = true,
             const std::vector<std::pair<QString, QString>> &variaveis = {})
        : dialogos_(dialogos) {
        auto ambiente = QProcessEnvironment::systemEnvironment();
        for (const auto &[nome, valor] : variaveis) {
            if (valor.isEmpty())
                ambiente.remove(nome);
            else
                ambiente.insert(nome, valor);
        }
        ambiente.insert("ZORVANA_TESTE_DIALOGOS", QString::fromStdString(dialogos));
        if (!responder)
            ambiente.insert("ZORVANA_TESTE_SEM_RESPOSTA", "1");
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        p_.setProcessEnvironment(ambiente);
        p_.start(ZV_ZORVANA_TESTE_BIN, argumentos);
    }
    ~Programa() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(10000);
        }
    }
    // Waits for a line on the program's standard output.
    bool esperarSaida(const std::string &texto, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            saida_ += p_.readAllStandardOutput().toStdString();
            if (saida_.find(texto) != std::string::npos)
                return true;
            if (p_.state() == QProcess::NotRunning && !p_.bytesAvailable())
                return false;
            p_.waitForReadyRead(100);
        }
        return false;
    }
    bool terminou(int ms = 60000) {
        const bool ok = p_.waitForFinished(ms);
        saida_ += p_.readAllStandardOutput().toStdString();
        return ok;
    }
    std::string dialogos() const {
        std::ifstream f(dialogos_);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
    const std::string &saida() const { return saida_; }
    QProcess &processo() { return p_; }

private:
    std::string dialogos_;
    std::string saida_;
    QProcess p_;
};

} // namespace

TEST(Programa, SegundaInstanciaRecusadaOuSoComprovanteConformeLockum) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo()); // the till's row, with LOCKUM_APP 0: no second session
    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 0, CAIXA_ALOGIN = 1");

    Programa fiscal(b.pasta() + "/d1.txt", {"-firebird"});
    ASSERT_TRUE(fiscal.esperarSaida("janela principal exibida")) << fiscal.saida();
    EXPECT_NE(fiscal.saida().find("zorvana: Zorvana - PDV NFC-e, caixa CX001"), std::string::npos);
    EXPECT_EQ(fiscal.dialogos(), "");

    {
        Programa recusada(b.pasta() + "/d2.txt", {"-FIREBIRD"});
        ASSERT_TRUE(recusada.terminou());
        EXPECT_EQ(recusada.processo().exitCode(), 0);
        EXPECT_EQ(recusada.dialogos(), "Atenção | Já existe uma sessão aberta do Aplicativo.\n");
        EXPECT_EQ(recusada.saida().find("janela principal"), std::string::npos);
    }
    EXPECT_EQ(fiscal.processo().state(), QProcess::Running);

    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 1");
    Programa comprovante(b.pasta() + "/d3.txt", {"-firebird"});
    ASSERT_TRUE(comprovante.esperarSaida("janela principal exibida")) << comprovante.saida();
    EXPECT_NE(comprovante.saida().find("zorvana: Zorvana - PDV Comprovante"), std::string::npos);
    EXPECT_EQ(comprovante.dialogos(),
              "Atenção | Já existe uma sessão aberta de NFC-e, por questões de segurança e integridade, será "
              "aberta uma instância apenas para comprovante não fiscal.\n");
}

// A small memory file system of its own, mounted for the test (root only) and gone with it.
struct DiscoPequeno {
    zv::test::TempDir dir;
    bool montado = false;
    explicit DiscoPequeno(int mb) {
        montado = ::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                          ("size=" + std::to_string(mb) + "m,mode=0700").c_str()) == 0;
    }
    ~DiscoPequeno() {
        if (montado)
            ::umount2(dir.path().c_str(), MNT_DETACH);
    }
    // Takes every free byte with a file of its own; Esvaziar gives them back.
    void Encher() {
        const std::string arquivo = dir.path() + "/enchimento";
        const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const std::string bloco(4096, 'x');
        while (::write(fd, bloco.data(), bloco.size()) > 0) {
        }
        ::close(fd);
    }
    void Esvaziar() { std::filesystem::remove(dir.path() + "/enchimento"); }
};

// The engine's lock folder on a disk that is full before the program starts: the start stops with the
// reason and lays nothing out there. A configuration a start once left short (empty files) is rebuilt
// whole when the room is back, and the till starts.
TEST(Programa, PastaDeBloqueioCheiaAntesDoInicioNaoDeixaConfiguracaoPelaMetade) {
    namespace fs = std::filesystem;
    DiscoPequeno bloqueio(16);
    if (!bloqueio.montado)
        GTEST_SKIP() << "sem permissão para montar um disco pequeno";
    const std::string pasta = bloqueio.dir.path();
    const std::vector<std::pair<QString, QString>> ambiente = {
        {"FIREBIRD_LOCK", QString::fromStdString(pasta)}, {"FIREBIRD", ""}};
    BancoTeste b;
    b.conexao->Fechar(); // the programs below share the file through the small lock folder only
    b.contexto->settings.Gravar("BancoLocal", "EspacoMinimoMB", "4");

    bloqueio.Encher();
    {
        Programa cheio(b.pasta() + "/d1.txt", {"/Nf", "-firebird"}, true, ambiente);
        ASSERT_TRUE(cheio.terminou());
        EXPECT_EQ(cheio.processo().exitCode(), 1);
        EXPECT_NE(cheio.dialogos().find("Disco cheio! A pasta de bloqueio do banco de dados (" + pasta),
                  std::string::npos)
            << cheio.dialogos();
    }
    EXPECT_FALSE(fs::exists(pasta + "/conf")) << "configuração criada num disco cheio";

    // What a start on a full disk once left behind: the files there, empty.
    fs::create_directories(pasta + "/conf/intl");
    std::ofstream(pasta + "/conf/firebird.conf");
    std::ofstream(pasta + "/conf/intl/libfbintl.so");
    bloqueio.Esvaziar();
    Programa inicio(b.pasta() + "/d2.txt", {"/Nf", "-firebird"}, true, ambiente);
    ASSERT_TRUE(inicio.esperarSaida("janela principal exibida")) << inicio.saida() << inicio.dialogos();
    std::ifstream conf(pasta + "/conf/firebird.conf");
    const std::string texto((std::istreambuf_iterator<char>(conf)), {});
    EXPECT_NE(texto.find("ServerMode = SuperClassic"), std::string::npos) << texto;
    const auto intl = fs::symlink_status(pasta + "/conf/intl/libfbintl.so");
    EXPECT_TRUE(fs::is_regular_file(intl));
    EXPECT_EQ(fs::file_size(pasta + "/conf/intl/libfbintl.so"),
              fs::file_size("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so"));
    for (const auto &e : fs::recursive_directory_iterator(pasta + "/conf"))
        EXPECT_EQ(e.path().string().find(".tmp."), std::string::npos) << e.path();
}

TEST(Programa, BarraNfSozinhaEhSoComprovante) {
    BancoTeste b;
    Programa so(b.pasta() + "/d.txt", {"/Nf", "-firebird"});
    ASSERT_TRUE(so.esperarSaida("janela principal exibida")) << so.saida();
    EXPECT_NE(so.saida().find("zorvana: Zorvana - PDV Comprovante"), std::string::npos);
    EXPECT_EQ(so.dialogos(), "");
}

// Started under a file mode mask of 000 (a service manager's default), the program sets its own before
// it writes anything: the log it creates is not writable by other users.
TEST(Programa, SobMascaraZeroOQueOProgramaCriaNaoEhGravavelPorOutros) {
    BancoTeste b;
    const std::string log = b.pasta() + "/PDV/logPDV.txt";
    std::filesystem::remove(log);
    const mode_t anterior = ::umask(0);
    Programa so(b.pasta() + "/d.txt", {"/Nf", "-firebird"}); // started (forked) here
    ::umask(anterior);
    ASSERT_TRUE(so.esperarSaida("janela principal exibida")) << so.saida();
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The libraries of sending, printing and the fuel concentrator's database wait for their first use: the
// main window is on screen without them (each brings a dozen others, and the start waits for them all).
TEST(Programa, JanelaPrincipalSemAsBibliotecasDeRedeImpressaoEPosto) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo());
    // A fuel concentrator configured, and a back office in a Firebird file (a MySQL one is reached at
    // start).
    b.Sql("UPDATE PARAMETROS SET HOST_POSTO = '127.0.0.1:1', BANCO_HOST = NULL, "
          "BANCO_CAMINHO_BASE = '" +
          b.pasta() + "/RETAGUARDA.FDB'");
    Programa p(b.pasta() + "/d.txt", {"-firebird"});
    ASSERT_TRUE(p.esperarSaida("janela principal exibida")) << p.saida();
    std::ifstream f("/proc/" + std::to_string(p.processo().processId()) + "/maps");
    const std::string mapas((std::istreambuf_iterator<char>(f)), {});
    ASSERT_NE(mapas.find("libQt6Widgets"), std::string::npos);
    for (const char *biblioteca : {"libcurl.so", "libcups.so", "libmariadb.so", "libqsqlmysql.so"}) {
        SCOPED_TRACE(biblioteca);
        EXPECT_EQ(mapas.find(biblioteca), std::string::npos);
    }
}

// A signal never answers a dialog: with one open the program ends where it stands (code 0), instead of
// taking the dialog as answered and going on. Here the receipt-only second instance's notice is open.
TEST(Programa, SinalComDialogoAbertoEncerraSemResponder) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo());
    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 1, CAIXA_ALOGIN = 1");
    Programa fiscal(b.pasta() + "/d1.txt", {"-firebird"});
    ASSERT_TRUE(fiscal.esperarSaida("janela principal exibida")) << fiscal.saida();

    for (int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sinal);
        Programa segunda(b.pasta() + "/d2.txt", {"-firebird"}, false);
        ASSERT_TRUE(segunda.esperarSaida("dialogo aberto")) << segunda.saida();
        ::kill(static_cast<pid_t>(segunda.processo().processId()), sinal);
        ASSERT_TRUE(segunda.terminou(5000));
        EXPECT_EQ(segunda.processo().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(segunda.processo().exitCode(), 0);
        EXPECT_EQ(segunda.saida().find("janela principal exibida"), std::string::npos) << segunda.saida();
    }
    EXPECT_EQ(fiscal.processo().state(), QProcess::Running);
}

TEST(Programa, SinalDeTerminoEncerraComoSairEOBancoAbreDeNovo) {
    namespace fs = std::filesystem;
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo());
    b.Sql("UPDATE PARAMETROS SET CAIXA_ALOGIN = 1");
    // An open coupon waiting in its recovery rows.
    b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA) "
          "VALUES ('000123', '000123', 'CX001', CURRENT_TIMESTAMP, CURRENT_TIME)");
    const std::string companheiro = zv::platform::os::PastaDoPrograma() + "ZorvanaEC";
    fs::copy_file(ZV_COMPANHEIRO_BIN, companheiro, fs::copy_options::overwrite_existing);

    for (int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sinal);
        Programa p(b.pasta() + "/d.txt", {"-firebird"});
        ASSERT_TRUE(p.esperarSaida("janela principal exibida")) << p.saida();
        ASSERT_TRUE(zv::app::ProcessoEmExecucao(companheiro));
        ::kill(static_cast<pid_t>(p.processo().processId()), sinal);
        ASSERT_TRUE(p.terminou(5000));
        EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.processo().exitCode(), 0);
        EXPECT_FALSE(zv::app::ProcessoEmExecucao(companheiro));
        EXPECT_EQ(p.dialogos(), "");
    }
    EXPECT_NE(b.Log().find("Programa encerrado pelo sinal SIGTERM"), std::string::npos);
    // The next start opens the database without a word, and the coupon is still there to recover.
    Programa proximo(b.pasta() + "/d.txt", {"-firebird"});
    ASSERT_TRUE(proximo.esperarSaida("janela principal exibida")) << proximo.saida();
    EXPECT_EQ(proximo.dialogos(), "");
    zv::platform::db::Query q(*b.conexao, "SELECT COUNT(*) FROM CUPOM_TEMP");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(Programa, ProgramaNaoTrazODriverDeDialogosDosTestes) {
    std::ifstream f(ZV_ZORVANA_BIN, std::ios::binary);
    const std::string binario((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(binario.empty());
    EXPECT_EQ(binario.find("ZORVANA_TESTE_DIALOGOS"), std::string::npos);
}
