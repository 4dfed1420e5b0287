#include "platform/db/Conexao.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/FirebirdEmbarcado.h"
#include "platform/db/Query.h"

#include "TempDir.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace zv::platform::db;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

std::unique_ptr<Conexao> bancoNovo(const TempDir &dir) {
    zv::platform::os::Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoLocal", "Arquivo", dir / "BD/TESTE.FDB");
    settings.Gravar("BancoLocal", "GravacaoSincrona", "0"); // a throw-away database: no disk syncs
    return FabricaConexoes(settings).AbrirLocal(true);
}

} // namespace

TEST(FirebirdEmbarcado, CriaOArquivoQueFaltaEUsaSuperClassicComUmaPastaDeBloqueio) {
    TempDir dir;
    auto c = bancoNovo(dir);
    EXPECT_TRUE(c->Aberta());
    EXPECT_EQ(c->dialeto(), Dialeto::Firebird);
    EXPECT_TRUE(std::filesystem::exists(dir / "BD/TESTE.FDB"));

    const auto &amb = PrepararFirebirdEmbarcado();
    EXPECT_EQ(amb.pastaBloqueio, std::getenv("FIREBIRD_LOCK"));
    std::ifstream conf(amb.pastaConfiguracao + "/firebird.conf");
    std::string texto((std::istreambuf_iterator<char>(conf)), {});
    EXPECT_NE(texto.find("ServerMode = SuperClassic"), std::string::npos);
    // The intl module must be a real file, not a link, or the engine refuses it.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(amb.pastaConfiguracao + "/intl/libfbintl.so")));
}

// Without FIREBIRD_LOCK the engine's mapped lock files live off the data disk, where a full disk cannot
// turn a write into SIGBUS: memory-backed storage, private to this user, one folder per data root (the
// same for every process of that till). A folder of that name that others could reach is never taken.
TEST(FirebirdEmbarcado, PastaDeBloqueioPadraoForaDoDiscoDeDados) {
    namespace fs = std::filesystem;
    TempDir raiz1, raiz2, runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    std::string a, a2, b;
    {
        ScopedEnv home("ZORVANA_HOME", raiz1.path());
        a = PastaBloqueioPadrao();
        a2 = PastaBloqueioPadrao();
    }
    {
        ScopedEnv home("ZORVANA_HOME", raiz2.path());
        b = PastaBloqueioPadrao();
    }
    EXPECT_EQ(a, a2);
    EXPECT_NE(a, b);
    for (const auto &pasta : {a, b}) {
        SCOPED_TRACE(pasta);
        EXPECT_TRUE(pasta.starts_with("/dev/shm/") || pasta.starts_with(runtime.path()));
        EXPECT_FALSE(pasta.starts_with(raiz1.path()) || pasta.starts_with(raiz2.path()));
        EXPECT_EQ(fs::status(pasta).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // Opened up to others, the folder is refused: the next choice is taken instead.
    fs::permissions(a, fs::perms::all);
    {
        ScopedEnv home("ZORVANA_HOME", raiz1.path());
        EXPECT_NE(PastaBloqueioPadrao(), a);
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(FirebirdEmbarcado, ParametrosNomeadosTextosUtf8ETransacoes) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VALOR NUMERIC(15,2))");
    {
        Query q(*c, "INSERT INTO T (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)");
        q.bind(":ID", 1).bind(":NOME", "Pão d'água; DROP TABLE T").bind(":VALOR", 12.34).exec();
    }
    {
        Transaction t(*c);
        Query(*c, "INSERT INTO T (ID, NOME) VALUES (2, 'desfeito')").exec();
        // no commit: rolled back when t leaves
    }
    Query q(*c, "SELECT ID, NOME, VALOR FROM T ORDER BY ID");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("NOME"), "Pão d'água; DROP TABLE T");
    EXPECT_DOUBLE_EQ(q.real("VALOR"), 12.34);
    EXPECT_FALSE(q.next());

    EXPECT_THROW(Query(*c, "SELECT NADA FROM T").exec(), EBancoDados);
    EXPECT_THROW(Query(*c, "INSERT INTO T (ID) VALUES (:ID)").bind(":ID", 1).exec(), EBancoDados);
}

// A value that is no date (an empty or malformed text, a date of NULL read from another database) is bound
// as NULL, and a number beyond its scaled column is refused: before, the first became the day number of
// an invalid date, past the integer's range, and the second an undefined conversion.
TEST(FirebirdEmbarcado, DataInvalidaViraNuloENumeroForaDaColunaERecusado) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, DIA DATE, MOMENTO TIMESTAMP, "
                "VALOR NUMERIC(15,2))");
    const QVariant datas[] = {QString(""), QString("31/02/2026 x"), QVariant(QDateTime(QDate(), QTime(0, 0))),
                              QVariant(QDate())};
    int id = 0;
    for (const auto &d : datas) {
        SCOPED_TRACE(d.toString().toStdString());
        Query(*c, "INSERT INTO T (ID, DIA, MOMENTO) VALUES (:ID, :DIA, :MOMENTO)")
            .bind(":ID", ++id)
            .bind(":DIA", d)
            .bind(":MOMENTO", d)
            .exec();
        Query q(*c, "SELECT DIA, MOMENTO FROM T WHERE ID = :ID");
        q.bind(":ID", id).exec();
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value("DIA").isNull());
        EXPECT_TRUE(q.value("MOMENTO").isNull());
    }
    for (const double v : {1e300, -1e300, std::nan("")})
        EXPECT_THROW(Query(*c, "INSERT INTO T (ID, VALOR) VALUES (99, :V)").bind(":V", v).exec(),
                     EBancoDados);
    Query(*c, "INSERT INTO T (ID, VALOR) VALUES (100, :V)").bind(":V", 9999999999999.99).exec();
    Query q(*c, "SELECT COUNT(*) FROM T WHERE ID = 99");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// Values are read by name the same the second time a statement runs (its columns then come from the
// connection's memory) and after a table gains a column, whether another connection added it or this one.
TEST(FirebirdEmbarcado, ColunasPorNomeNaSegundaExecucaoEDepoisDeUmaColunaNova) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2), NOME VARCHAR(10))");
    c->Executar("INSERT INTO T (ID, VALOR, NOME) VALUES (1, 2.5, 'um')");
    auto ler = [&] {
        Query q(*c, "SELECT * FROM T");
        q.exec();
        EXPECT_TRUE(q.next());
        return q.texto("NOME") + "|" + std::to_string(q.real("VALOR")) + "|" + q.texto("EXTRA");
    };
    EXPECT_EQ(ler(), "um|2.500000|");
    EXPECT_EQ(ler(), "um|2.500000|");
    Conexao outra(c->parametros());
    outra.Abrir();
    outra.ExecutarDefinicao("ALTER TABLE T ADD EXTRA VARCHAR(10)");
    outra.Executar("UPDATE T SET EXTRA = 'x'");
    EXPECT_EQ(ler().substr(0, 12), "um|2.500000|");
    c->ExecutarDefinicao("ALTER TABLE T ADD OUTRA INTEGER");
    EXPECT_EQ(ler(), "um|2.500000|x");
}

// A row that cannot be fetched (here locked after another transaction changed it) is an error, never
// taken for the end of the rows.
TEST(FirebirdEmbarcado, FalhaAoLerUmaLinhaEErroENaoFimDasLinhas) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    c->Executar("INSERT INTO T (ID, N) VALUES (1, 0)");
    Conexao outra(c->parametros());
    outra.Abrir();
    Transaction t(*c);
    {
        Query q(*c, "SELECT N FROM T WHERE ID = 1");
        q.exec();
        ASSERT_TRUE(q.next());
    }
    outra.Executar("UPDATE T SET N = 1 WHERE ID = 1");
    Query q(*c, "SELECT N FROM T WHERE ID = 1 WITH LOCK");
    EXPECT_THROW(
        {
            q.exec();
            q.next();
        },
        EBancoDados);
}

// A unit of work joins the transaction open on the connection (its owner ends it) or opens its own.
TEST(FirebirdEmbarcado, UnidadeEntraNaTransacaoAbertaOuAbreAPropria) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    const auto inserir = [&](int id) { Query(*c, "INSERT INTO T (ID) VALUES (:ID)").bind(":ID", id).exec(); };
    {
        TransacaoUnidade u(*c);
        EXPECT_TRUE(c->EmTransacao());
        inserir(1);
        u.commit();
        EXPECT_FALSE(c->EmTransacao());
    }
    {
        TransacaoUnidade u(*c);
        inserir(2); // no commit: rolled back with the unit
    }
    EXPECT_FALSE(c->EmTransacao());
    {
        Transaction t(*c);
        {
            TransacaoUnidade u(*c);
            inserir(3);
            u.commit(); // the owner's to end
            EXPECT_TRUE(c->EmTransacao());
        }
        // t leaves without a commit: the joined unit's row goes with it
    }
    EXPECT_FALSE(c->EmTransacao());
    {
        Transaction t(*c);
        TransacaoUnidade u(*c);
        inserir(4);
        u.commit();
        t.commit();
        EXPECT_FALSE(c->EmTransacao());
    }
    {
        // A unit that goes on with its caller's open transaction ends it for the caller.
        Transaction t(*c);
        EXPECT_EQ(c->TransacaoAberta(), &t);
        inserir(5);
        c->TransacaoAberta()->commit();
        EXPECT_FALSE(t.ativa());
        EXPECT_EQ(c->TransacaoAberta(), nullptr);
        EXPECT_FALSE(c->EmTransacao());
    }
    {
        Transaction t(*c);
        inserir(6);
    }
    EXPECT_EQ(c->TransacaoAberta(), nullptr);
    Query q(*c, "SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), "1,4,5");
}

TEST(FirebirdEmbarcado, DoisProcessosGravamNoMesmoArquivoAoMesmoTempo) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE ESCRITA (PROCESSO VARCHAR(2), N INTEGER)");
    constexpr int kLinhas = 200;
    std::vector<pid_t> filhos;
    for (const char *id : {"1", "2"}) {
        ScopedEnv banco("ZV_ESCRITOR_BANCO", dir / "BD/TESTE.FDB");
        ScopedEnv pasta("ZV_ESCRITOR_PASTA", dir.path());
        ScopedEnv nome("ZV_ESCRITOR_ID", id);
        ScopedEnv linhas("ZV_ESCRITOR_LINHAS", std::to_string(kLinhas));
        std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        char *argv[] = {exe.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        filhos.push_back(pid);
    }
    for (pid_t pid : filhos) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // This process kept its own attachment open the whole time.
    Query q(*c, "SELECT PROCESSO, COUNT(*) AS N FROM ESCRITA GROUP BY PROCESSO ORDER BY PROCESSO");
    q.exec();
    for (const char *id : {"1", "2"}) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.texto("PROCESSO"), id);
        EXPECT_EQ(q.inteiro("N"), kLinhas);
    }
}

TEST(FirebirdEmbarcado, ArquivoAusenteSemCriacaoFalhaComOTextoDoMotor) {
    TempDir dir;
    ParametrosConexao p;
    p.banco = dir / "nao-existe.fdb";
    p.usuario = "SYSDBA";
    Conexao c(p);
    try {
        c.Abrir();
        FAIL() << "abriu um arquivo inexistente";
    } catch (const EBancoDados &e) {
        EXPECT_NE(std::string(e.what()).find("nao-existe.fdb"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nao-existe.fdb"));
}
