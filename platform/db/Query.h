#pragma once

#include "platform/db/Conexao.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv::platform::db {

struct ExecucaoFirebird;

// A statement with named parameters (":NAME"). Every value is bound, never pasted into the text.
// Errors throw EBancoDados with the driver's text.
class Query {
public:
    Query(Conexao &conexao, const QString &sql);
    Query(Conexao &conexao, const char *sql) : Query(conexao, QString::fromUtf8(sql)) {}
    Query(Conexao &conexao, const std::string &sql) : Query(conexao, QString::fromStdString(sql)) {}
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(const char *nome, const QVariant &valor);
    Query &bind(const char *nome, const std::string &valor);
    Query &bind(const char *nome, const char *valor) { return bind(nome, std::string(valor)); }
    Query &bind(const char *nome, int valor) { return bind(nome, QVariant(valor)); }
    Query &bind(const char *nome, long long valor) { return bind(nome, QVariant(valor)); }
    Query &bind(const char *nome, double valor) { return bind(nome, QVariant(valor)); }
    // A NULL of the column's kind.
    Query &bindNull(const char *nome, QMetaType::Type tipo = QMetaType::QString);

    // Runs the statement; for a SELECT the cursor stands before the first row.
    Query &exec();
    bool next();

    // Whether the statement selects the column; the record description is read once per execution.
    bool temColuna(const char *coluna) const { return indice(coluna) >= 0; }
    QVariant value(const char *coluna) const;
    QVariant value(int coluna) const;
    bool isNull(const char *coluna) const;
    std::string texto(const char *coluna) const;
    long long inteiro(const char *coluna) const;
    double real(const char *coluna) const;

    // The selected columns: their names and kinds, with the current row's values (none before the first).
    QSqlRecord registro() const;
    int colunas() const;

    int linhasAfetadas() const;

private:
    // Column positions by upper-cased name, read once per execution: the driver builds the whole record
    // description (asking the engine for its metadata) on every lookup by name.
    int indice(const char *coluna) const;
    int indicePeloNome(const char *coluna) const;

    // The connection whose memory of column positions the statement reads.
    Conexao &conexao_;
    QString sql_;
    // Qt's driver (SQL Server, MySQL), or on Firebird a statement prepared through the client library and
    // kept by the connection for the next Query of the same text.
    std::optional<QSqlQuery> q_;
    std::unique_ptr<ExecucaoFirebird> fb_;
    mutable QHash<QString, int> indices_;
    mutable bool indicesLidos_ = false;
    // The positions this execution already gave, by the caller's text: a caller names its columns with the
    // same texts row after row, and finding a name costs an upper-cased copy and a hash lookup.
    struct ColunaLembrada {
        const char *texto;
        std::string nome;
        int posicao;
    };
    static constexpr std::size_t kColunasLembradas = 64;
    mutable std::vector<ColunaLembrada> lembradas_;
};

// An explicit transaction: rolled back unless commit() is called. Rows that belong together are
// written whole or not at all.
class Transaction {
public:
    explicit Transaction(Conexao &conexao);
    // Its statements wait at most `esperaBloqueio` seconds for a row another connection holds locked, then
    // fail with EBancoDados (ConflitoDeBloqueio tells that failure apart), instead of waiting for as long
    // as the other connection keeps it.
    Transaction(Conexao &conexao, int esperaBloqueio);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    // Not committed yet (nor rolled back).
    bool ativa() const { return ativa_; }

private:
    void iniciar(const std::optional<int> &esperaBloqueio);
    // The connection's own wait for locks again, after a bounded one (the session's setting on servers).
    void restaurarEspera();
    Conexao &conexao_;
    bool ativa_ = false;
    bool esperaLimitada_ = false;
};

// The error of a statement that gave up waiting for a row another connection holds locked (or found it
// changed by that connection meanwhile).
bool ConflitoDeBloqueio(const std::string &erro);

// The statements of one unit of work in one transaction. On a connection with a Transaction already
// open they join it, and its owner ends it; otherwise the unit opens its own, rolled back unless
// commit() is called. Each transaction of an embedded database costs synchronous page writes, so a
// unit that runs several statements should run them in one.
class TransacaoUnidade {
public:
    explicit TransacaoUnidade(Conexao &conexao);
    TransacaoUnidade(const TransacaoUnidade &) = delete;
    TransacaoUnidade &operator=(const TransacaoUnidade &) = delete;

    // Commits the unit's own transaction; a joined one is left to its owner.
    void commit();

private:
    std::optional<Transaction> propria_;
};

// A single-table SELECT that locks the rows it reads until the transaction ends, in the connection's
// words: Firebird's WITH LOCK (its FOR UPDATE locks nothing) or the others' FOR UPDATE.
std::string ComBloqueio(const Conexao &conexao, const std::string &select);

// One row of a table, given as column names and values; the names come from the caller's own code (the
// values are bound).
using ValoresLinha = std::vector<std::pair<const char *, QVariant>>;
void InserirLinha(Conexao &conexao, const std::string &tabela, const ValoresLinha &valores);

} // namespace zv::platform::db
