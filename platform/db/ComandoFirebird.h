#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <ibase.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace zv::platform::db {

// The engine's text for a failed call: its messages joined by " - ", then what was being done, the way
// the till has always shown and logged database errors.
std::string TextoErroFirebird(const ISC_STATUS *status, const char *acao);
// The engine's messages for a failed call, joined by `separador`.
std::string MensagensFirebird(const ISC_STATUS *status, const char *separador);

// One statement prepared on a Firebird attachment through the client library, with its parameters and
// its row buffers. Values go in and come out in the same kinds as Qt's driver hands them over (NUMERIC as
// double, BLOB as bytes, CHAR with its buffer's padding), so callers see no difference.
class ComandoFirebird {
public:
    // Prepares the text, its ":NAME" placeholders turned into "?" (none when nomeados is false: a text
    // run as it stands); throws EBancoDados.
    ComandoFirebird(isc_db_handle *banco, isc_tr_handle *transacao, const QString &sql, bool nomeados = true);
    ~ComandoFirebird();
    ComandoFirebird(const ComandoFirebird &) = delete;
    ComandoFirebird &operator=(const ComandoFirebird &) = delete;

    const QString &sql() const { return sql_; }
    // Rows come back to be fetched (a SELECT, or a procedure's single row of outputs), and the statement's
    // own transaction lives on after it runs.
    bool devolveLinhas() const;
    // Bytes of the row buffers: wide rows are not worth keeping prepared.
    std::size_t bytesLinha() const { return linha_.size(); }
    // Whether the statement was prepared under the connection's current definitions.
    unsigned geracao = 0;

    void limparValores();
    void copiarValores(const ComandoFirebird &outro) { valores_ = outro.valores_; }
    void ligar(const QString &nome, const QVariant &valor);

    // Runs in the transaction given; throws EBancoDados. An error that may come from definitions changed
    // since the statement was prepared leaves obsoleto() true.
    void executar(isc_tr_handle *transacao);
    bool obsoleto() const { return obsoleto_; }
    bool proxima();
    // A row was fetched and is there to read.
    bool temLinha() const { return temLinha_; }
    // Closes an open cursor (one closed already is left alone: the engine would answer with an error).
    void fecharCursor();
    // The engine has closed the cursor with its transaction.
    void cursorEncerrado() { cursorAberto_ = false; }

    int colunas() const { return static_cast<int>(saida_ ? saida_->sqld : 0); }
    int parametros() const { return static_cast<int>(entrada_ ? entrada_->sqld : 0); }
    QString nomeColuna(int i) const;
    QMetaType tipoColuna(int i) const;
    int indice(const QString &nomeMaiusculo) const { return indices_.value(nomeMaiusculo, -1); }
    QVariant valor(int i) const;
    int linhasAfetadas();

private:
    void preparar(isc_tr_handle *transacao, bool nomeados);
    void descrever(XSQLDA *&da, bool entrada);
    void alocarLinha();
    void prepararParametros();
    QByteArray lerBlob(const ISC_QUAD &id) const;
    ISC_QUAD gravarBlob(const QByteArray &dados);

    isc_db_handle *banco_;
    isc_tr_handle *transacao_ = nullptr; // the current execution's, for blobs
    isc_stmt_handle stmt_ = 0;
    QString sql_;
    int tipo_ = 0;
    XSQLDA *entrada_ = nullptr;
    XSQLDA *saida_ = nullptr;
    std::vector<char> linha_;
    std::vector<short> indicadores_;
    std::vector<QByteArray> textos_; // the bytes of text parameters, alive while the statement runs
    QHash<QString, QList<int>> posicoes_;
    std::vector<QVariant> valores_;
    QHash<QString, int> indices_;
    bool cursorAberto_ = false;
    bool linhaPendente_ = false;
    bool temLinha_ = false;
    bool obsoleto_ = false;
};

// The prepared statements an attachment keeps, by text. Each one holds some tens of kilobytes in the engine,
// so only a few are kept (about as many as a sale's confirmation runs, which on a till in use are the ones
// that run most): those whose preparing would cost most over the run, that is the times their text
// was run weighed by its columns and parameters (describing and compiling grow with them). A statement
// comes back to the cache only when it outweighs the lightest one kept, so a sale's statements, run in
// turn, do not push one another out. A statement is lent to one Query at a time; a second Query of the
// same text prepares its own.
class CacheComandos {
public:
    static constexpr std::size_t kLimite = 22;
    // Texts whose runs are counted; past it the counts start over (texts built with values, such as a
    // list of codes of varying length, would otherwise grow them without end).
    static constexpr int kTextosContados = 512;
    // What preparing any statement costs the engine before its columns and parameters (parsing, compiling,
    // describing), counted in columns: measured, about a dozen (a DELETE with none costs about a ninth of
    // a SELECT * of a hundred columns).
    static constexpr int kPesoFixo = 12;

    std::unique_ptr<ComandoFirebird> tomar(const QString &sql);
    void devolver(std::unique_ptr<ComandoFirebird> comando);
    void esquecer();
    unsigned geracao() const { return geracao_; }
    std::size_t tamanho() const { return lista_.size(); }
    bool guarda(const QString &sql) const;

private:
    unsigned long long peso(const ComandoFirebird &c) const;

    std::list<std::unique_ptr<ComandoFirebird>> lista_;
    QHash<QString, unsigned long long> execucoes_;
    unsigned geracao_ = 1;
};

// The native state of a Firebird connection: the attachment Qt's driver opened, the open Transaction's
// handle and the statements kept prepared.
struct EstadoFirebird {
    isc_db_handle banco = 0;
    isc_tr_handle transacao = 0;
    CacheComandos cache;

    // Another attachment's definitions (a trigger created or dropped, a column added) are not seen by a
    // statement prepared before them. The database's definitions counter is read as a transaction begins,
    // and kept statements are dropped when it moved; a database without the counter keeps none.
    void conferirDefinicoes(isc_tr_handle *transacao);
    bool guardaComandos() const { return contador_ != nullptr; }
    void soltar();

private:
    std::unique_ptr<ComandoFirebird> contador_;
    bool semContador_ = false;
    long long definicoes_ = -1;
};

} // namespace zv::platform::db
