// What a statement hands back on the till's Firebird database: the kind of each value, NULLs, bound
// values, errors, affected rows and which rows each transaction sees. Screens and records rely on these
// kinds (a NUMERIC read as a double, a TIMESTAMP as a QDateTime), whatever path runs the statement.

#include "platform/db/ComandoFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"

#include "TempDir.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QTime>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zv::platform::db;
using zv::test::TempDir;

namespace {

std::unique_ptr<Conexao> bancoNovo(const TempDir &dir) {
    zv::platform::os::Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoLocal", "Arquivo", dir / "BD/TESTE.FDB");
    settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
    auto c = FabricaConexoes(settings).AbrirLocal(true);
    // The definitions counter the schema updater gives a till's database.
    c->Executar(QString("CREATE SEQUENCE ") + kSequenciaDefinicoes);
    c->Executar(QString("CREATE TRIGGER TG_DEFINICOES ACTIVE AFTER ANY DDL STATEMENT AS DECLARE VARIABLE N "
                        "BIGINT; BEGIN N = GEN_ID(%1, 1); END")
                    .arg(kSequenciaDefinicoes));
    return c;
}

std::string erroDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const EBancoDados &e) {
        return e.what();
    }
    return "(nenhum erro)";
}

long long contar(Conexao &c, const char *tabela) {
    Query q(c, std::string("SELECT COUNT(*) AS N FROM ") + tabela);
    q.exec();
    return q.next() ? q.inteiro("N") : -1;
}

struct Tipo {
    const char *coluna;
    const char *definicao;
    const char *literal;  // the value written
    QMetaType::Type kind; // the kind read back, for the value and for a NULL
    const char *texto;    // the value read back, as text
};

const Tipo kTipos[] = {
    {"C_SMALL", "SMALLINT", "-7", QMetaType::Int, "-7"},
    {"C_INT", "INTEGER", "2147483647", QMetaType::Int, "2147483647"},
    {"C_BIG", "BIGINT", "9007199254740993", QMetaType::LongLong, "9007199254740993"},
    {"C_N41", "NUMERIC(4,1)", "-12.3", QMetaType::Double, "-12.3"},
    {"C_N92", "NUMERIC(9,2)", "1234.56", QMetaType::Double, "1234.56"},
    {"C_N152", "NUMERIC(15,2)", "0.29", QMetaType::Double, "0.29"},
    {"C_N184", "DECIMAL(18,4)", "-98765.4321", QMetaType::Double, "-98765.4321"},
    {"C_N150", "NUMERIC(15,0)", "12", QMetaType::LongLong, "12"},
    {"C_FLOAT", "FLOAT", "1.5", QMetaType::Double, "1.5"},
    {"C_DOUBLE", "DOUBLE PRECISION", "2.25", QMetaType::Double, "2.25"},
    {"C_DATE", "DATE", "'2024-02-29'", QMetaType::QDate, "2024-02-29"},
    {"C_TIME", "TIME", "'23:59:58.123'", QMetaType::QTime, "23:59:58.123"},
    {"C_TS", "TIMESTAMP", "'2024-02-29 08:05:03.250'", QMetaType::QDateTime, "2024-02-29T08:05:03.250"},
    {"C_CHAR", "CHAR(5)", "'ação'", QMetaType::QString, "ação              "}, // the buffer's bytes
    {"C_VARCHAR", "VARCHAR(10)", "'pão '", QMetaType::QString, "pão "},
    {"C_TEXTO", "BLOB SUB_TYPE TEXT", "'texto ç'", QMetaType::QByteArray, "746578746f20c3a7"},
    {"C_BIN", "BLOB SUB_TYPE BINARY", "x'00FF41'", QMetaType::QByteArray, "00ff41"},
    {"C_BOOL", "BOOLEAN", "TRUE", QMetaType::Bool, "true"},
};

std::string comoTexto(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime().toString("HH:mm:ss.zzz").toStdString();
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    case QMetaType::QByteArray:
        return v.toByteArray().toHex().toStdString();
    default:
        return v.toString().toStdString();
    }
}

void criarTabelaDeTipos(Conexao &c) {
    std::string colunas = "ID INTEGER NOT NULL PRIMARY KEY";
    std::string nomes = "ID", literais = "1";
    for (const Tipo &t : kTipos) {
        colunas += std::string(", ") + t.coluna + " " + t.definicao;
        nomes += std::string(", ") + t.coluna;
        literais += std::string(", ") + t.literal;
    }
    c.Executar(QString::fromStdString("CREATE TABLE TIPOS (" + colunas + ")"));
    c.Executar(QString::fromStdString("INSERT INTO TIPOS (" + nomes + ") VALUES (" + literais + ")"));
    c.Executar("INSERT INTO TIPOS (ID) VALUES (2)");
}

} // namespace

TEST(Consulta, TipoDeCadaValorENulosPorTipoDeColuna) {
    TempDir dir;
    auto c = bancoNovo(dir);
    criarTabelaDeTipos(*c);
    Query q(*c, "SELECT * FROM TIPOS ORDER BY ID");
    q.exec();
    ASSERT_TRUE(q.next());
    for (const Tipo &t : kTipos) {
        SCOPED_TRACE(t.coluna);
        const QVariant v = q.value(t.coluna);
        EXPECT_EQ(v.typeId(), t.kind) << v.typeName();
        EXPECT_EQ(comoTexto(v), t.texto);
        EXPECT_FALSE(q.isNull(t.coluna));
    }
    ASSERT_TRUE(q.next());
    for (const Tipo &t : kTipos) {
        SCOPED_TRACE(t.coluna);
        const QVariant v = q.value(t.coluna);
        EXPECT_TRUE(v.isNull());
        EXPECT_EQ(v.typeId(), t.kind) << v.typeName();
        EXPECT_EQ(q.texto(t.coluna), "");
        EXPECT_EQ(q.inteiro(t.coluna), 0);
    }
    EXPECT_FALSE(q.next());
}

// Values bound as the program binds them, each read back through a column of the kind it is written to.
TEST(Consulta, ValoresLigadosPorTipoDeColuna) {
    TempDir dir;
    auto c = bancoNovo(dir);
    criarTabelaDeTipos(*c);
    struct Caso {
        const char *coluna;
        QVariant valor;
        const char *lido;
    };
    const Caso casos[] = {
        {"C_SMALL", QVariant(-300), "-300"},
        {"C_INT", QVariant(QString("42")), "42"},
        {"C_BIG", QVariant(9007199254740993LL), "9007199254740993"},
        {"C_N152", QVariant(0.29), "0.29"},
        {"C_N152", QVariant(1.005), "1"},
        {"C_N152", QVariant(-2.675), "-2.67"},
        {"C_N184", QVariant(12.34565), "12.345600000000001"},
        {"C_N152", QVariant(-0.125), "-0.12"},
        {"C_N152", QVariant(0.125), "0.13"},
        {"C_N41", QVariant(-0.05), "0"},
        {"C_N152", QVariant(QString("7.5")), "7.5"},
        {"C_N152", QVariant(3), "3"},
        {"C_DOUBLE", QVariant(0.1), "0.1"},
        {"C_DATE", QVariant(QDate(2023, 12, 31)), "2023-12-31"},
        {"C_TIME", QVariant(QTime(7, 8, 9, 450)), "07:08:09.450"},
        {"C_TS", QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6))), "2025-01-02T03:04:05.006"},
        {"C_DATE", QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))), "2025-01-02"},
        {"C_TS", QVariant(QDate(2025, 1, 2)), "2025-01-02T00:00:00.000"},
        {"C_VARCHAR", QVariant(QString("çãõ'\"")), "çãõ'\""},
        {"C_VARCHAR", QVariant(12), "12"},
        {"C_CHAR", QVariant(QString("ab")), "ab                  "},
        {"C_VARCHAR", QVariant(QString("")), ""},
        {"C_VARCHAR", QVariant(QString()), "NULL"},
        {"C_TEXTO", QVariant(QString("linha\nção")), "6c696e68610ac3a7c3a36f"},
        {"C_BIN", QVariant(QByteArray("\x00\x80z", 3)), "00807a"},
        {"C_INT", QVariant(QMetaType(QMetaType::Int)), "NULL"},
        {"C_VARCHAR", QVariant(QMetaType(QMetaType::QString)), "NULL"},
        {"C_TS", QVariant(QMetaType(QMetaType::QDateTime)), "NULL"},
        {"C_BIN", QVariant(QMetaType(QMetaType::QByteArray)), "NULL"},
        {"C_BOOL", QVariant(false), "false"},
    };
    int id = 10;
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.coluna) + " <- " + k.valor.toString().toStdString());
        ++id;
        Query(*c, std::string("INSERT INTO TIPOS (ID, ") + k.coluna + ") VALUES (:ID, :V)")
            .bind(":ID", id)
            .bind(":V", k.valor)
            .exec();
        Query q(*c, std::string("SELECT ") + k.coluna + " FROM TIPOS WHERE ID = :ID");
        q.bind(":ID", id).exec();
        ASSERT_TRUE(q.next());
        const QVariant v = q.value(0);
        EXPECT_EQ(v.isNull() ? "NULL" : comoTexto(v), k.lido);
    }
}

// Names in the text are found outside quoted strings and comments, each place one bound value.
TEST(Consulta, ParametrosNomeadosForaDeTextosEComentarios) {
    TempDir dir;
    auto c = bancoNovo(dir);
    Query q(*c, "SELECT ':A' AS T, /* :B */ CAST(:A AS INTEGER) + CAST(:A AS INTEGER) AS S, -- :C\n"
                "CAST(:B AS VARCHAR(5)) AS \"x:y\" FROM RDB$DATABASE");
    q.bind(":A", 20).bind(":B", "bê").exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("T"), ":A      "); // a CHAR of two characters, four bytes each
    EXPECT_EQ(q.inteiro("S"), 40);
    EXPECT_EQ(q.texto("x:y"), "bê");
    const QSqlRecord r = q.registro();
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.fieldName(2), "x:y");
    EXPECT_EQ(r.value(1).toInt(), 40);
}

TEST(Consulta, NomesDasColunasPeloApelidoOuPeloCampo) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    c->Executar("INSERT INTO T (ID, NOME) VALUES (1, 'um')");
    Query q(*c, "SELECT T.ID, NOME AS apelido, ID + 1, COUNT(*) FROM T GROUP BY 1, 2, 3");
    q.exec();
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.registro();
    ASSERT_EQ(r.count(), 4);
    EXPECT_EQ(r.fieldName(0), "ID");
    EXPECT_EQ(r.fieldName(1), "APELIDO");
    EXPECT_EQ(r.fieldName(2), "ADD");
    EXPECT_EQ(r.fieldName(3), "COUNT");
    EXPECT_EQ(q.texto("apelido"), "um");
    EXPECT_EQ(q.inteiro("COUNT"), 1);
    // One buffer holding another name each time.
    char nome[8] = "ADD";
    EXPECT_EQ(q.inteiro(nome), 2);
    std::strcpy(nome, "ID");
    EXPECT_EQ(q.inteiro(nome), 1);
    std::strcpy(nome, "apelido");
    EXPECT_EQ(q.texto(nome), "um");
}

TEST(Consulta, LinhasAfetadas) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, N INTEGER)");
    struct Caso {
        const char *sql;
        int linhas;
    };
    const Caso casos[] = {
        {"INSERT INTO T (ID, N) VALUES (1, 0)", 1},
        {"INSERT INTO T (ID, N) SELECT ID + 1, N FROM T", 1},
        {"INSERT INTO T (ID, N) SELECT ID + 2, N FROM T", 2},
        {"UPDATE T SET N = N + 1", 4},
        {"UPDATE T SET N = 0 WHERE ID > 100", 0},
        {"DELETE FROM T WHERE ID > 2", 2},
        {"UPDATE OR INSERT INTO T (ID, N) VALUES (9, 9) MATCHING (ID)", 1},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.sql);
        Query q(*c, k.sql);
        q.exec();
        EXPECT_EQ(q.linhasAfetadas(), k.linhas);
    }
}

// Errors carry the engine's text, which the screens show and some callers look for.
TEST(Consulta, ErrosComOTextoDoMotor) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    c->Executar("INSERT INTO T (ID, N) VALUES (1, 0)");
    const std::string duplicada =
        erroDe([&] { Query(*c, "INSERT INTO T (ID) VALUES (:ID)").bind(":ID", 1).exec(); });
    EXPECT_EQ(duplicada,
              "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\" - Problematic "
              "key value is (\"ID\" = 1) Unable to execute query");

    const std::string coluna = erroDe([&] { Query(*c, "SELECT NADA FROM T").exec(); });
    EXPECT_EQ(coluna,
              "Dynamic SQL Error - SQL error code = -206 - Column unknown - NADA - At line 1, column 8 "
              "Could not prepare statement\nSELECT NADA FROM T");

    // A row changed and committed by another attachment after this transaction began.
    Conexao outra(c->parametros());
    outra.Abrir();
    Transaction minha(*c);
    Query(*c, "SELECT N FROM T").exec();
    Query(outra, "UPDATE T SET N = 1 WHERE ID = 1").exec();
    const std::string conflito = erroDe([&] { Query(*c, "UPDATE T SET N = 2 WHERE ID = 1").exec(); });
    EXPECT_TRUE(conflito.starts_with("deadlock - update conflicts with concurrent update - concurrent "
                                     "transaction number is "))
        << conflito;
    EXPECT_TRUE(conflito.ends_with(" Unable to execute query")) << conflito;
}

// Alone, a statement that writes is committed at once; in a transaction, its rows are seen by others only
// after the commit, and gone after a rollback. A SELECT run alone sees what was committed before it ran.
TEST(Consulta, VisibilidadeEntreTransacoes) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER)");
    Conexao outra(c->parametros());
    outra.Abrir();

    Query(*c, "INSERT INTO T (ID) VALUES (1)").exec();
    EXPECT_EQ(contar(outra, "T"), 1);
    {
        Transaction t(*c);
        Query(*c, "INSERT INTO T (ID) VALUES (2)").exec();
        EXPECT_EQ(contar(*c, "T"), 2);
        EXPECT_EQ(contar(outra, "T"), 1);
        t.commit();
    }
    EXPECT_EQ(contar(outra, "T"), 2);
    {
        Transaction t(*c);
        Query(*c, "DELETE FROM T").exec();
        EXPECT_EQ(contar(*c, "T"), 0);
    }
    EXPECT_EQ(contar(*c, "T"), 2);
    EXPECT_EQ(contar(outra, "T"), 2);
    {
        Query leitura(*c, "SELECT COUNT(*) FROM T");
        leitura.exec();
        Query(outra, "INSERT INTO T (ID) VALUES (3)").exec();
        ASSERT_TRUE(leitura.next());
        EXPECT_EQ(leitura.value(0).toInt(), 2);
    }
    EXPECT_EQ(contar(*c, "T"), 3);
}

// In EXECUTE BLOCK only the input list takes values; the body's ":variables" are its own.
TEST(Consulta, BlocoExecutavelComVariaveisNoCorpo) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER)");
    Query q(
        *c,
        "EXECUTE BLOCK (N INTEGER = :N) RETURNS (TOTAL INTEGER) AS DECLARE I INTEGER = 0; BEGIN "
        "WHILE (:I < :N) DO BEGIN INSERT INTO T (ID) VALUES (:I); I = :I + 1; END TOTAL = :I; SUSPEND; END");
    q.bind(":N", 3).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("TOTAL"), 3);
    EXPECT_FALSE(q.next());
}

// A statement kept prepared by the connection runs again in whatever transaction is current: after
// commits, after rollbacks, alone or in a Transaction, with the values bound for that run only.
TEST(ConsultaGuardada, RodaDeNovoDepoisDeCommitsERollbacks) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    const char *inserir = "INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)";
    Query(*c, inserir).bind(":ID", 1).bind(":NOME", "um").exec();
    EXPECT_GT(c->ComandosGuardados(), 0u);
    {
        Transaction t(*c);
        Query(*c, inserir).bind(":ID", 2).bind(":NOME", "dois").exec();
        t.commit();
    }
    {
        Transaction t(*c);
        Query(*c, inserir).bind(":ID", 3).bind(":NOME", "desfeito").exec();
    }
    Query(*c, inserir).bind(":ID", 4).exec(); // NOME not bound this time: NULL, not the last run's
    {
        Transaction t(*c);
        Query(*c, inserir).bind(":ID", 5).bind(":NOME", "cinco").exec();
        t.commit();
    }
    Query q(*c, "SELECT LIST(ID || '=' || COALESCE(NOME, '?'), ',') FROM (SELECT * FROM T ORDER BY ID)");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), "1=um,2=dois,4=?,5=cinco");
}

// Two live Queries of one text each have their own statement: reading one does not move the other.
TEST(ConsultaGuardada, DuasConsultasVivasDoMesmoTexto) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER)");
    c->Executar("INSERT INTO T (ID) SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE");
    const char *sql = "SELECT ID FROM T WHERE ID >= :MIN ORDER BY ID";
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        Query a(*c, sql), b(*c, sql);
        a.bind(":MIN", 1).exec();
        b.bind(":MIN", 2).exec();
        ASSERT_TRUE(a.next());
        ASSERT_TRUE(b.next());
        EXPECT_EQ(a.inteiro("ID"), 1);
        EXPECT_EQ(b.inteiro("ID"), 2);
        ASSERT_TRUE(a.next());
        EXPECT_EQ(a.inteiro("ID"), 2);
        EXPECT_FALSE(b.next());
        EXPECT_FALSE(a.next());
    }
}

// However many texts run, the connection keeps a bounded number prepared, and none of a wide row.
TEST(ConsultaGuardada, QuantidadeLimitadaESemLinhasLargas) {
    TempDir dir;
    auto c = bancoNovo(dir);
    for (int i = 0; i < 100; ++i) {
        Query q(*c, "SELECT " + std::to_string(i) + " AS N FROM RDB$DATABASE");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.inteiro("N"), i);
    }
    EXPECT_GT(c->ComandosGuardados(), 0u);
    EXPECT_LE(c->ComandosGuardados(), 48u);

    c->Executar("CREATE TABLE LARGA (A VARCHAR(8000), B VARCHAR(8000))");
    c->EsquecerComandos();
    EXPECT_EQ(c->ComandosGuardados(), 0u);
    Query(*c, "SELECT * FROM LARGA").exec();
    EXPECT_EQ(c->ComandosGuardados(), 0u);
}

// The connection's own definitions are seen by the next run of a kept statement; another attachment's
// change is either not seen yet or seen whole, never as columns out of place.
TEST(ConsultaGuardada, DefinicoesDaPropriaConexaoEDeOutra) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    c->Executar("INSERT INTO T (ID, NOME) VALUES (1, 'um')");
    auto colunas = [&] {
        Query q(*c, "SELECT * FROM T");
        q.exec();
        EXPECT_TRUE(q.next());
        std::string r;
        const QSqlRecord reg = q.registro();
        for (int i = 0; i < reg.count(); ++i)
            r += reg.fieldName(i).toStdString() + "=" +
                 (reg.isNull(i) ? "NULL" : reg.value(i).toString().toStdString()) + ";";
        return r;
    };
    EXPECT_EQ(colunas(), "ID=1;NOME=um;");
    c->ExecutarDefinicao("ALTER TABLE T ADD N INTEGER DEFAULT 7");
    EXPECT_EQ(colunas(), "ID=1;NOME=um;N=NULL;");
    c->Executar("ALTER TABLE T DROP NOME");
    EXPECT_EQ(colunas(), "ID=1;N=NULL;");

    Conexao outra(c->parametros());
    outra.Abrir();
    outra.ExecutarDefinicao("ALTER TABLE T ADD EXTRA VARCHAR(5) DEFAULT 'x'");
    outra.Executar("UPDATE T SET EXTRA = 'y'");
    const std::string depois = colunas();
    EXPECT_TRUE(depois == "ID=1;N=NULL;" || depois == "ID=1;N=NULL;EXTRA=y;") << depois;
    outra.ExecutarDefinicao("ALTER TABLE T DROP N");
    const std::string semN = colunas();
    EXPECT_TRUE(semN == "ID=1;N=NULL;" || semN == "ID=1;EXTRA=y;") << semN;
}

// A connection closed and opened again drops what it kept and runs on its new attachment.
TEST(ConsultaGuardada, ReaberturaDaConexao) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER)");
    const char *inserir = "INSERT INTO T (ID) VALUES (:ID)";
    Query(*c, inserir).bind(":ID", 1).exec();
    EXPECT_GT(c->ComandosGuardados(), 0u);
    c->Fechar();
    EXPECT_EQ(c->ComandosGuardados(), 0u);
    c->Abrir();
    Query(*c, inserir).bind(":ID", 2).exec();
    {
        Transaction t(*c);
        Query(*c, inserir).bind(":ID", 3).exec();
        c->Fechar(); // an open transaction goes with the attachment
    }
    c->Abrir();
    EXPECT_EQ(contar(*c, "T"), 2);
}

// A trigger dropped by the connection no longer runs for a statement it keeps prepared.
TEST(ConsultaGuardada, GatilhoRemovidoNaoRodaMais) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, N INTEGER)");
    c->Executar("INSERT INTO T (ID, N) VALUES (1, 0)");
    c->Executar("CREATE EXCEPTION RECUSADO 'recusado'");
    c->Executar(
        "CREATE TRIGGER T_RECUSA FOR T BEFORE UPDATE AS BEGIN IF (NEW.N = 1) THEN EXCEPTION RECUSADO; END");
    const char *sql = "UPDATE T SET N = :N WHERE ID = 1";
    for (int volta = 0; volta < 2; ++volta) {
        Transaction t(*c);
        EXPECT_THROW(Query(*c, sql).bind(":N", 1).exec(), EBancoDados);
    }
    c->Executar("DROP TRIGGER T_RECUSA");
    Transaction t(*c);
    const std::string erro = erroDe([&] { Query(*c, sql).bind(":N", 1).exec(); });
    EXPECT_EQ(erro, "(nenhum erro)");
    t.commit();
}

// Another attachment's trigger, created or dropped, is run or no longer run by the statements this
// connection keeps; on a database without the definitions counter nothing is kept.
TEST(ConsultaGuardada, GatilhoDeOutraConexao) {
    TempDir dir;
    auto c = bancoNovo(dir);
    c->Executar("CREATE TABLE T (ID INTEGER, N INTEGER)");
    c->Executar("INSERT INTO T (ID, N) VALUES (1, 0)");
    c->Executar("CREATE EXCEPTION RECUSADO 'recusado'");
    const char *sql = "UPDATE T SET N = N + 1 WHERE ID = 1";
    auto atualizar = [&] {
        Transaction t(*c);
        const std::string erro = erroDe([&] { Query(*c, sql).exec(); });
        t.commit();
        return erro.starts_with("exception") ? std::string("recusado") : erro;
    };
    EXPECT_EQ(atualizar(), "(nenhum erro)");
    EXPECT_GT(c->ComandosGuardados(), 0u);
    Conexao outra(c->parametros());
    outra.Abrir();
    outra.Executar("CREATE TRIGGER T_RECUSA FOR T BEFORE UPDATE AS BEGIN EXCEPTION RECUSADO; END");
    EXPECT_EQ(atualizar(), "recusado");
    outra.Executar("DROP TRIGGER T_RECUSA");
    EXPECT_EQ(atualizar(), "(nenhum erro)");

    outra.Executar("DROP TRIGGER TG_DEFINICOES");
    outra.Executar(QString("DROP SEQUENCE ") + kSequenciaDefinicoes);
    c->Fechar();
    c->Abrir();
    EXPECT_EQ(atualizar(), "(nenhum erro)");
    EXPECT_EQ(c->ComandosGuardados(), 0u);
}

// Kept are the statements whose preparing costs most over the run: more texts than are kept, run in turn
// as a sale runs its statements, do not push one another out; the wide one and those run most stay, and a
// text run once afterwards takes no one's place.
TEST(ConsultaGuardada, GuardaOsDePreparoMaisCaroNaSoma) {
    TempDir dir;
    auto c = bancoNovo(dir);
    const auto rodar = [&c](const QString &sql) {
        Query q(*c, sql);
        q.exec();
        while (q.next()) {
        }
    };
    QString larga = "SELECT 0 AS C0";
    for (int i = 1; i < 40; ++i)
        larga += QString(", %1 AS C%1").arg(i);
    larga += " FROM RDB$DATABASE";
    const QString frequente = "SELECT 1 AS N FROM RDB$DATABASE WHERE 1 = :UM";
    std::vector<QString> vez;
    for (int i = 0; i < 3 * static_cast<int>(CacheComandos::kLimite); ++i)
        vez.push_back(QString("SELECT %1 AS N FROM RDB$DATABASE").arg(i));
    for (int volta = 0; volta < 3; ++volta) {
        rodar(larga);
        for (const auto &t : vez) {
            rodar(t);
            Query q(*c, frequente);
            q.bind(":UM", 1).exec();
            ASSERT_TRUE(q.next());
        }
    }
    EXPECT_EQ(c->ComandosGuardados(), CacheComandos::kLimite);
    EXPECT_TRUE(c->ComandoGuardado(larga));
    EXPECT_TRUE(c->ComandoGuardado(frequente));
    // Those run in turn keep the places they took first: none is lost to the next one's run.
    EXPECT_TRUE(c->ComandoGuardado(vez.front()));

    const QString umaVez = "SELECT 99 AS N FROM RDB$DATABASE";
    rodar(umaVez);
    EXPECT_FALSE(c->ComandoGuardado(umaVez));
    EXPECT_TRUE(c->ComandoGuardado(larga));
}
