/*
 * Checks how FabricaConexoes turns settings and a server path into connection parameters, and how
 * Conexao behaves with them: when its driver is registered, how long a silent server can hold it
 * and what a refused login reports. The first tests need no database server, only parameters, a
 * local socket or a Firebird file; the FabricaMariaDb tests share one real MariaDB server started
 * for the suite.
 */
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"

#include "MariaDbServer.h"
#include "TempDir.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv::platform::db;
using zv::platform::os::Settings;
using zv::test::TempDir;

TEST(FabricaConexoes, EscolheFirebirdOuMySqlPeloCaminhoDoServidor) {
    TempDir dir;
    Settings settings(dir / "zorvana.ini");
    FabricaConexoes f(settings);
    struct Caso {
        const char *host;
        const char *caminho;
        Dialeto dialeto;
        const char *servidor;
        int porta;
    };
    const Caso casos[] = {
        {"192.168.0.10", "C:\\Zorvanatec\\Server\\DADOS.FDB", Dialeto::Firebird, "192.168.0.10", 0},
        {"servidor", "c:\\dados\\base.fdb", Dialeto::Firebird, "servidor", 0},
        {"", "/srv/zorvana/base.fdb", Dialeto::Firebird, "", 0},
        {"192.168.0.10", "zorvana", Dialeto::MySql, "192.168.0.10", 0},
        {"127.0.0.1:33306", "zorvana", Dialeto::MySql, "127.0.0.1", 33306},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caminho);
        const auto p = f.Servidor(c.host, c.caminho);
        EXPECT_EQ(p.dialeto, c.dialeto);
        EXPECT_EQ(p.servidor, c.servidor);
        EXPECT_EQ(p.porta, c.porta);
        EXPECT_EQ(p.banco, c.caminho);
    }
    // Built-in accounts now come from the settings file, with the values the till always used.
    EXPECT_EQ(f.Servidor("h", "zorvana").usuario, "zorvana_web");
    EXPECT_EQ(settings.Ler("BancoServidor", "SenhaMySQL", ""), "Gral@50317264");
    EXPECT_EQ(f.LocalFirebird().senha, "brondilvu");
    EXPECT_EQ(f.Posto("posto").banco, "f_auto");
    EXPECT_EQ(f.LocalSqlServer(false).servidor, "LOCALHOST\\ZORVPDV");
    EXPECT_EQ(f.LocalSqlServer(true).servidor, "LOCALHOST\\SQLEXPRESS");
}

TEST(FabricaConexoes, SqlServerSemServidorFalhaNoTempoLimiteDepoisDaInstanciaAlternativa) {
    // A port that accepts connections and never answers: the worst case for a login time-out.
    const int escuta = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one at bind, and getsockname reads it back for
    // the settings below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // There is no accept call: the kernel completes the handshake from the backlog, so the client
    // connects and then waits for a login answer that never comes.
    ASSERT_EQ(listen(escuta, 4), 0);
    socklen_t n = sizeof a;
    getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &n);

    TempDir dir;
    Settings settings(dir / "zorvana.ini");
    settings.Gravar("SQLServer", "Servidor", "127.0.0.1");
    // The main and the alternative server are the same silent port, so neither attempt can succeed
    // and both have to run into the limit.
    settings.Gravar("SQLServer", "ServidorAlternativo", "127.0.0.1");
    settings.Gravar("SQLServer", "Porta", std::to_string(ntohs(a.sin_port)));
    settings.Gravar("SQLServer", "TempoLimite", "1");
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(FabricaConexoes(settings).AbrirLocal(false), EBancoDados);
    const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_LT(segundos, 8.0); // two attempts of one second each, with room for a slow machine
    close(escuta);
}

// A connection only configured registers no driver (the MySQL one brings its client library along):
// it does so when first used, and a change of database kind afterwards takes the new kind's driver.
TEST(FabricaConexoes, DriverSoAoUsarAConexao) {
    TempDir dir;
    Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoLocal", "Arquivo", dir / "BD/TESTE.FDB");
    settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
    FabricaConexoes f(settings);
    // Qt's list of connections is shared by the whole process, so the checks compare with this
    // starting count instead of with zero.
    const auto antes = QSqlDatabase::connectionNames().size();
    {
        Conexao posto(f.Posto("127.0.0.1:1"));
        EXPECT_FALSE(posto.Aberta());
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes);
        // The call to db() counts as first use: it registers the connection, even though nothing
        // has been opened.
        EXPECT_EQ(posto.db().driverName(), "QMYSQL");
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes + 1);

        auto local = f.LocalFirebird();
        // The temporary folder holds no database yet, so Abrir has to create the file.
        local.criarSeFaltar = true;
        // Reconfiguring drops the MySQL registration, which brings the count back to the start;
        // the Firebird driver is taken only at the next use.
        posto.Configurar(local);
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes);
        posto.Abrir();
        EXPECT_EQ(posto.db().driverName(), "QIBASE");
        Query q(posto, "SELECT 1 FROM RDB$DATABASE");
        q.exec();
        EXPECT_TRUE(q.next());
    }
    // Leaving the block destroys q before posto, so no query still holds the connection when it is
    // removed.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes);
    // A connection never used goes without a trace either.
    { Conexao nunca(f.Posto("")); }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes);
}

// One server serves the whole suite. A failed start leaves its text in erro_, and SetUp then fails
// each test with that text before its body can use the server.
class FabricaMariaDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servidor_ = new zv::test::MariaDbServer;
        if (!servidor_->Iniciar(erro_))
            return;
        servidor_->Sql("CREATE DATABASE retaguarda; CREATE USER 'zorvana_web'@'%' IDENTIFIED BY 'S3nh@;x'; "
                       "GRANT ALL ON retaguarda.* TO 'zorvana_web'@'%';");
    }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }
    void SetUp() override {
        if (!erro_.empty())
            GTEST_FAIL() << "MariaDB: " << erro_;
    }
    static inline zv::test::MariaDbServer *servidor_ = nullptr;
    static inline std::string erro_;
};

TEST_F(FabricaMariaDb, RetaguardaAbrePelaFabricaComAContaDoArquivoDeConfiguracao) {
    TempDir dir;
    Settings settings(dir / "zorvana.ini");
    // Has to match the password the suite gave the account, or the server refuses the login.
    settings.Gravar("BancoServidor", "SenhaMySQL", "S3nh@;x");
    FabricaConexoes f(settings);
    // The server's port travels inside the host text, and the bare database name selects MySql.
    Conexao c(f.Servidor("127.0.0.1:" + std::to_string(servidor_->porta()), "retaguarda"));
    c.Abrir();
    EXPECT_EQ(c.dialeto(), Dialeto::MySql);
    c.Executar("CREATE TABLE c000007 (codigo INT PRIMARY KEY, nome VARCHAR(60), limite DECIMAL(15,2))");
    // The apostrophe and the accented letter have to come back unchanged, which covers both the
    // binding and the character set.
    Query(c, "INSERT INTO c000007 VALUES (:COD, :NOME, :LIMITE)")
        .bind(":COD", 7)
        .bind(":NOME", "Café O'Brien")
        .bind(":LIMITE", 1500.5)
        .exec();
    Query q(c, "SELECT nome, limite FROM c000007 WHERE codigo = :COD");
    q.bind(":COD", 7).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("nome"), "Café O'Brien");
    EXPECT_DOUBLE_EQ(q.real("limite"), 1500.5);
}

TEST_F(FabricaMariaDb, SenhaErradaFalhaComOErroDoServidor) {
    TempDir dir;
    Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoServidor", "SenhaMySQL", "errada");
    Conexao c(
        FabricaConexoes(settings).Servidor("127.0.0.1:" + std::to_string(servidor_->porta()), "retaguarda"));
    // A try block instead of EXPECT_THROW, because the text of the error is checked too.
    try {
        c.Abrir();
        FAIL() << "abriu com a senha errada";
    } catch (const EBancoDados &e) {
        EXPECT_NE(std::string(e.what()).find("Access denied"), std::string::npos) << e.what();
        // The message must carry the server's reason but not the password that was tried.
        EXPECT_EQ(std::string(e.what()).find("errada"), std::string::npos);
    }
}
