#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <stdexcept>
#include <string>

namespace zv::platform::db {

// Database errors carry the driver's text, so screens can show and log it as it stands.
class EBancoDados : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SQL flavour of a connection: statements meant for several databases choose their text by it
// ("first 1" on Firebird, "top 1" on SQL Server, "limit 1" on MySQL).
enum class Dialeto { Firebird, SqlServer, MySql };

const char *NomeDialeto(Dialeto d);

struct ParametrosConexao {
    Dialeto dialeto = Dialeto::Firebird;
    std::string servidor; // empty: Firebird embedded (a local file, no server process)
    int porta = 0;        // 0: the driver's default
    std::string banco;    // file path (Firebird), database name (SQL Server, MySQL)
    std::string usuario;
    std::string senha;
    int tempoLimite = 5;          // seconds allowed to establish the connection
    bool criarSeFaltar = false;   // Firebird embedded: create the file when it is missing
    bool gravacaoSincrona = true; // ... with each commit forced to disk (off only for test databases)
};

// A sequence a database may hold that moves with every definition statement run on it, by any attachment
// (the schema updater creates it with its trigger): a connection keeps statements prepared only where
// it can tell when another program changed definitions under them.
inline constexpr const char *kSequenciaDefinicoes = "GEN_DEFINICOES";

class Transaction;
class Query;
struct EstadoFirebird;

// One open-able database connection with its own Qt connection name, removed with the object.
class Conexao {
public:
    explicit Conexao(ParametrosConexao parametros);
    ~Conexao();
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;

    // Opens the connection (creating a missing embedded Firebird file when asked); throws EBancoDados.
    void Abrir();
    void Fechar();
    bool Aberta() const;

    // Replaces the parameters; the connection must be closed.
    void Configurar(ParametrosConexao parametros);

    Dialeto dialeto() const { return parametros_.dialeto; }
    const ParametrosConexao &parametros() const { return parametros_; }
    // Qt's database, for code that runs its own QSqlQuery. On Firebird such code may change definitions, so
    // the statements this connection keeps prepared are dropped first.
    QSqlDatabase &db();

    // Runs one statement with no parameters and no result (DDL); throws EBancoDados.
    void Executar(const QString &sql);

    // Runs one DDL statement in a transaction of its own and commits it; throws EBancoDados. Firebird
    // checks a new key against the rows only at commit, and Qt's driver reports such a failure only
    // for an explicit commit; after a failed commit the attachment is reopened, since the engine may
    // still hold the failed transaction (and its locks).
    void ExecutarDefinicao(const QString &sql);

    // A description without the password, for logs and messages.
    std::string Descricao() const;

    // The database as it is opened: an embedded file's path under the data root, else the name the server
    // is given.
    std::string BancoAberto() const;

    // Bytes free for an embedded database file on its disk; none for a database a server keeps (or when
    // the disk cannot be asked).
    std::optional<std::uintmax_t> EspacoLivre() const;

    // Whether a Transaction is open on the connection: its statements run in it, not one by one.
    bool EmTransacao() const { return emTransacao_; }
    // The Transaction open on the connection, for a unit of work that goes on with its caller's reads and
    // commits them with its own writes; none when no transaction is open.
    Transaction *TransacaoAberta() const { return emTransacao_ ? transacao_ : nullptr; }

    // The column positions by upper-cased name of each statement text already run, so a statement run
    // again is not described again (the driver asks the engine one more query per decimal column to
    // describe a row). Columns are only ever added at the end of a table, and the connection's own
    // definitions forget them all.
    QHash<QString, QHash<QString, int>> &IndicesColunas() { return indicesColunas_; }

    // Statements kept prepared on a Firebird attachment for the next Query of the same text; dropped when
    // the connection changes definitions or closes.
    std::size_t ComandosGuardados() const;
    // Whether the statement of this text is kept prepared.
    bool ComandoGuardado(const QString &sql) const;
    void EsquecerComandos();

private:
    friend class Transaction;
    friend class Query;
    // The Firebird attachment Qt's driver opened, driven through the client library; none on other
    // databases or while closed.
    EstadoFirebird *nativo();
    // Drops the kept statements and rolls back an open native transaction, before the attachment goes.
    void soltarNativo();
    void aplicar();
    // The driver's database, registered (its plugin and client library loaded) at the first need.
    QSqlDatabase &base();

    ParametrosConexao parametros_;
    QString nome_;
    QSqlDatabase db_;
    bool registrada_ = false;
    bool emTransacao_ = false;
    Transaction *transacao_ = nullptr;
    QHash<QString, QHash<QString, int>> indicesColunas_;
    std::unique_ptr<EstadoFirebird> fb_;
};

} // namespace zv::platform::db
