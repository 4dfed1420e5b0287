/*
 * Runs SQL on a connection by one of two routes: straight through the Firebird client library when
 * the connection has a native state, otherwise through Qt's driver. A Query takes or prepares its
 * statement when built, gets its values by bind(), runs in exec() and is then read row by row. On
 * Firebird it runs in the connection's open transaction, or in one of its own when there is none.
 * Transaction opens and ends the shared one and marks it on the connection, which TransacaoUnidade
 * consults to decide between joining and opening.
 */
#include "platform/db/Query.h"

#include "platform/db/ComandoFirebird.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

namespace zv::platform::db {

namespace {
// Limit of SQL texts whose column positions a connection remembers. When it is reached the whole
// memory is emptied before the next text goes in.
constexpr qsizetype kTextosConhecidos = 4096;
}

// A Query's hold on a kept statement, and the transaction of its own when it runs outside a Transaction
// (a statement that writes commits at once; a SELECT's lives until the Query goes or runs again, as with
// Qt's driver).
struct ExecucaoFirebird {
    EstadoFirebird &estado;
    std::unique_ptr<ComandoFirebird> comando;
    // Zero means that no transaction of its own is open; exec() begins one when it needs it.
    isc_tr_handle propria = 0;
    // True while the statement came from the cache and was not prepared again; it allows the one
    // retry in exec().
    bool deCache = false;

    explicit ExecucaoFirebird(EstadoFirebird &e) : estado(e) {}

    // Commits the Query's own transaction, if there is one. A failure is returned and its text
    // left in `erro` rather than thrown, because the destructor calls this too; exec() turns it
    // into an exception.
    bool encerrarPropria() {
        if (!propria)
            return true;
        // Ending a transaction also closes the cursors opened in it, so the statement is told
        // before the commit.
        comando->cursorEncerrado();
        ISC_STATUS_ARRAY status{};
        if (isc_commit_transaction(status, &propria)) {
            erro = TextoErroFirebird(status, "Unable to commit transaction");
            isc_rollback_transaction(status, &propria);
            // A rollback that fails would leave the handle set, and a later exec() would take it
            // for a usable transaction.
            propria = 0;
            return false;
        }
        // The client library has set the handle to zero on success, so a next exec() begins a new
        // transaction.
        return true;
    }
    std::string erro;
};

Query::Query(Conexao &conexao, const QString &sql) : conexao_(conexao), sql_(sql) {
    if (EstadoFirebird *fb = conexao_.nativo()) {
        fb_ = std::make_unique<ExecucaoFirebird>(*fb);
        if (!fb->transacao) {
            // The Query's own transaction, begun here: its statement is prepared or checked in it.
            ISC_STATUS_ARRAY status{};
            if (isc_start_transaction(status, &fb_->propria, 1, &fb->banco, 0, nullptr))
                throw EBancoDados(TextoErroFirebird(status, "Could not start transaction") + "\n" +
                                  sql.toStdString());
            // Skipped when the connection keeps statements but has none yet: the cache then holds
            // nothing that could be out of date.
            if (fb->cache.tamanho() || !fb->guardaComandos())
                fb->conferirDefinicoes(&fb_->propria);
        }
        // The Query owns the statement until its destructor hands it back, so two living Queries
        // of the same text never share a cursor or bound values.
        fb_->comando = fb->cache.tomar(sql);
        fb_->deCache = fb_->comando != nullptr;
        if (fb_->comando) {
            // Values bound by the statement's previous user must not reach this run.
            fb_->comando->limparValores();
        } else {
            // Preparing needs a transaction: the open one, or the Query's own that its run goes on with.
            isc_tr_handle *tr = fb->transacao ? &fb->transacao : &fb_->propria;
            try {
                fb_->comando = std::make_unique<ComandoFirebird>(&fb->banco, tr, sql);
            } catch (...) {
                // The destructor does not run for a constructor that throws, so the transaction
                // begun above has to be ended here. A shared one stays open for its owner.
                ISC_STATUS_ARRAY status{};
                if (fb_->propria)
                    isc_rollback_transaction(status, &fb_->propria);
                throw;
            }
            fb_->comando->geracao = fb->cache.geracao();
        }
        return;
    }
    q_.emplace(conexao.db());
    // Rows are read once and in order through next(), so the driver need not keep those already
    // passed.
    q_->setForwardOnly(true);
    if (!q_->prepare(sql))
        throw EBancoDados(q_->lastError().text().toStdString() + "\n" + sql.toStdString());
}

// The order matters: the cursor is closed, then the Query's own transaction ended, and last the
// statement goes back to the cache, ready for another Query. The commit's result is dropped
// because a destructor must not throw; a statement without rows already had its commit checked in
// exec().
Query::~Query() {
    if (!fb_ || !fb_->comando)
        return;
    fb_->comando->fecharCursor();
    fb_->encerrarPropria();
    if (fb_->estado.guardaComandos())
        fb_->estado.cache.devolver(std::move(fb_->comando));
}

Query &Query::bind(const char *nome, const QVariant &valor) {
    if (fb_)
        fb_->comando->ligar(QString::fromLatin1(nome), valor);
    else
        q_->bindValue(QString::fromLatin1(nome), valor);
    return *this;
}

Query &Query::bind(const char *nome, const std::string &valor) {
    return bind(nome, QVariant(QString::fromStdString(valor)));
}

// The variant is null but keeps its type, so the driver still learns what kind of value the
// parameter takes.
Query &Query::bindNull(const char *nome, QMetaType::Type tipo) {
    return bind(nome, QVariant(QMetaType(tipo)));
}

// May be called repeatedly with new values. On Firebird outside a Transaction, an INSERT run twice
// uses the constructor's transaction first, commits it, and begins another for the second run.
Query &Query::exec() {
    indicesLidos_ = false;
    indices_.clear();
    lembradas_.clear();
    if (!fb_) {
        if (!q_->exec())
            throw EBancoDados(q_->lastError().text().toStdString());
        return *this;
    }
    ExecucaoFirebird &e = *fb_;
    EstadoFirebird &fb = e.estado;
    ISC_STATUS_ARRAY status{};
    e.comando->fecharCursor();
    isc_tr_handle *tr = &fb.transacao;
    if (!fb.transacao) {
        if (!e.propria && isc_start_transaction(status, &e.propria, 1, &fb.banco, 0, nullptr))
            throw EBancoDados(TextoErroFirebird(status, "Could not start transaction"));
        tr = &e.propria;
    }
    try {
        e.comando->executar(tr);
    } catch (const EBancoDados &) {
        // A kept statement may predate another attachment's change to its tables: prepared again, it
        // runs once more (nothing ran the first time).
        if (!e.deCache || !e.comando->obsoleto())
            throw;
        // Cleared before the new attempt, so a later failure of this statement is not retried
        // again.
        e.deCache = false;
        auto novo = std::make_unique<ComandoFirebird>(&fb.banco, tr, sql_);
        novo->geracao = fb.cache.geracao();
        // After the swap `novo` holds the old statement, which still has the bound values; they
        // are copied from it before it is destroyed.
        e.comando.swap(novo);
        e.comando->copiarValores(*novo);
        e.comando->executar(tr);
    }
    // A statement that returns rows keeps its own transaction open, since ending it would close
    // the cursor before next() has read them.
    if (!fb.transacao && !e.comando->devolveLinhas() && !e.encerrarPropria())
        throw EBancoDados(e.erro);
    return *this;
}

bool Query::next() {
    if (fb_)
        return fb_->comando->proxima();
    if (q_->next())
        return true;
    // A fetch that failed (an update conflict, a lost connection) must not pass for the end of the rows.
    if (q_->lastError().type() != QSqlError::NoError)
        throw EBancoDados(q_->lastError().text().toStdString());
    return false;
}

// Compares the pointer first, which is cheap, and the text only when that matches. A missing
// column's -1 is remembered as well; beyond kColunasLembradas names the lookup still works but is
// not remembered.
int Query::indice(const char *coluna) const {
    // Checked against the text too: a buffer used again may hold another name.
    for (const ColunaLembrada &l : lembradas_)
        if (l.texto == coluna && l.nome == coluna)
            return l.posicao;
    const int posicao = indicePeloNome(coluna);
    if (lembradas_.size() < kColunasLembradas)
        lembradas_.push_back({coluna, coluna, posicao});
    return posicao;
}

int Query::indicePeloNome(const char *coluna) const {
    if (fb_)
        return fb_->comando->indice(QString::fromLatin1(coluna).toUpper());
    if (!indicesLidos_) {
        auto &conhecidos = conexao_.IndicesColunas();
        if (const auto i = conhecidos.constFind(sql_); i != conhecidos.constEnd()) {
            indices_ = *i;
        } else {
            const QSqlRecord registro = q_->record();
            for (int i = 0; i < registro.count(); ++i) // the first of equal names, as the driver finds it
                if (const QString nome = registro.fieldName(i).toUpper(); !indices_.contains(nome))
                    indices_.insert(nome, i);
            if (conhecidos.size() >= kTextosConhecidos) // texts built with their values would grow it forever
                conhecidos.clear();
            // An empty description is not shared, so another Query of this text reads its record
            // afresh.
            if (!indices_.isEmpty())
                conhecidos.insert(sql_, indices_);
        }
        indicesLidos_ = true;
    }
    return indices_.value(QString::fromLatin1(coluna).toUpper(), -1);
}

QVariant Query::value(const char *coluna) const {
    const int i = indice(coluna);
    if (fb_)
        return fb_->comando->valor(i);
    // A name not found goes on to Qt's own lookup, which gives an invalid value; that counts as
    // null, so texto() returns an empty string for it.
    return i >= 0 ? q_->value(i) : q_->value(QString::fromLatin1(coluna));
}
QVariant Query::value(int coluna) const {
    return fb_ ? fb_->comando->valor(coluna) : q_->value(coluna);
}
bool Query::isNull(const char *coluna) const {
    return value(coluna).isNull();
}

// NULL reads as an empty string here and as zero in inteiro() and real(); isNull() tells it from a
// stored empty or zero value.
std::string Query::texto(const char *coluna) const {
    const QVariant v = value(coluna);
    return v.isNull() ? std::string() : v.toString().toStdString();
}

long long Query::inteiro(const char *coluna) const {
    const QVariant v = value(coluna);
    return v.isNull() ? 0 : v.toLongLong();
}

double Query::real(const char *coluna) const {
    const QVariant v = value(coluna);
    return v.isNull() ? 0.0 : v.toDouble();
}

QSqlRecord Query::registro() const {
    if (!fb_)
        return q_->record();
    QSqlRecord r;
    const ComandoFirebird &c = *fb_->comando;
    for (int i = 0; i < c.colunas(); ++i) {
        QSqlField campo(c.nomeColuna(i), c.tipoColuna(i));
        if (c.temLinha())
            campo.setValue(c.valor(i));
        r.append(campo);
    }
    return r;
}

int Query::colunas() const {
    return fb_ ? fb_->comando->colunas() : q_->record().count();
}

int Query::linhasAfetadas() const {
    return fb_ ? fb_->comando->linhasAfetadas() : q_->numRowsAffected();
}

Transaction::Transaction(Conexao &conexao) : conexao_(conexao) {
    iniciar(std::nullopt);
}

Transaction::Transaction(Conexao &conexao, int esperaBloqueio) : conexao_(conexao) {
    iniciar(esperaBloqueio);
}

namespace {

// The wait for locks of a server session, in the dialect's own statement; none for the server's default.
std::string comandoEspera(Dialeto dialeto, const std::optional<int> &segundos) {
    // MySQL counts in seconds and SQL Server in milliseconds: 5 becomes 5 for the first and 5000
    // for the second, where -1 waits without limit. Firebird gets no statement because its limit
    // goes into the transaction's parameters.
    switch (dialeto) {
    case Dialeto::MySql:
        return "SET SESSION innodb_lock_wait_timeout = " + (segundos ? std::to_string(*segundos) : "DEFAULT");
    case Dialeto::SqlServer:
        return "SET LOCK_TIMEOUT " + (segundos ? std::to_string(*segundos * 1000) : "-1");
    case Dialeto::Firebird:
        break;
    }
    return {};
}

} // namespace

void Transaction::iniciar(const std::optional<int> &esperaBloqueio) {
    if (EstadoFirebird *fb = conexao_.nativo()) {
        ISC_STATUS_ARRAY status{};
        if (fb->transacao)
            throw EBancoDados("Não foi possível iniciar a transação: já há uma aberta");
        // The default parameters (snapshot, read-write, waiting), with the wait bounded when asked.
        std::vector<char> tpb;
        if (esperaBloqueio) {
            // Zero or a negative wait becomes one second.
            const auto s = static_cast<unsigned>(std::max(*esperaBloqueio, 1));
            // The time-out is followed by its length, 4, and its bytes from the lowest up: 300
            // seconds is 0x012C, written as 2C 01 00 00.
            tpb = {isc_tpb_version3,
                   isc_tpb_write,
                   isc_tpb_concurrency,
                   isc_tpb_wait,
                   isc_tpb_lock_timeout,
                   4,
                   static_cast<char>(s & 0xff),
                   static_cast<char>((s >> 8) & 0xff),
                   static_cast<char>((s >> 16) & 0xff),
                   static_cast<char>((s >> 24) & 0xff)};
        }
        if (isc_start_transaction(status, &fb->transacao, 1, &fb->banco, static_cast<short>(tpb.size()),
                                  tpb.empty() ? nullptr : tpb.data()))
            throw EBancoDados("Não foi possível iniciar a transação: " +
                              TextoErroFirebird(status, "Could not start transaction"));
        fb->conferirDefinicoes(&fb->transacao);
    } else {
        if (esperaBloqueio) {
            if (const std::string sql = comandoEspera(conexao_.dialeto(), esperaBloqueio); !sql.empty()) {
                QSqlQuery q(conexao_.db());
                if (!q.exec(QString::fromStdString(sql)))
                    throw EBancoDados("Não foi possível limitar a espera por bloqueios: " +
                                      q.lastError().text().toStdString());
                // Set once the server has accepted the limit, so restaurarEspera() leaves
                // untouched a session that was not changed here.
                esperaLimitada_ = true;
            }
        }
        if (!conexao_.db().transaction()) {
            // The destructor will not run after this throw, so the session's wait is put back
            // here.
            restaurarEspera();
            throw EBancoDados("Não foi possível iniciar a transação: " +
                              conexao_.db().lastError().text().toStdString());
        }
    }
    ativa_ = true;
    conexao_.emTransacao_ = true;
    conexao_.transacao_ = this;
}

// Lowering the flag first makes a second call harmless: the destructor calls this again after
// commit(). A failure is not reported, as it may happen during destruction.
void Transaction::restaurarEspera() {
    if (!esperaLimitada_)
        return;
    esperaLimitada_ = false;
    QSqlQuery q(conexao_.db());
    q.exec(QString::fromStdString(comandoEspera(conexao_.dialeto(), std::nullopt)));
}

// A case-sensitive search anywhere in the text, so words put before the driver's message do not
// matter.
bool ConflitoDeBloqueio(const std::string &erro) {
    // Firebird's lock time-out and update conflict, MySQL's and SQL Server's lock wait time-out.
    for (const char *marca : {"lock time-out", "deadlock", "update conflicts", "lock conflict",
                              "Lock wait timeout", "Lock request time out"})
        if (erro.find(marca) != std::string::npos)
            return true;
    return false;
}

// Also rolls back after a commit() that threw, because `ativa_` is cleared only once the commit
// has succeeded.
Transaction::~Transaction() {
    if (ativa_) {
        if (EstadoFirebird *fb = conexao_.nativo()) {
            ISC_STATUS_ARRAY status{};
            if (fb->transacao)
                isc_rollback_transaction(status, &fb->transacao);
            // iniciar() refuses to begin while this handle is set, so it is cleared even if the
            // rollback failed.
            fb->transacao = 0;
        } else {
            conexao_.db().rollback();
        }
        conexao_.emTransacao_ = false;
        conexao_.transacao_ = nullptr;
    }
    restaurarEspera();
}

void Transaction::commit() {
    if (EstadoFirebird *fb = conexao_.nativo()) {
        ISC_STATUS_ARRAY status{};
        if (isc_commit_transaction(status, &fb->transacao))
            throw EBancoDados("Não foi possível gravar a transação: " +
                              TextoErroFirebird(status, "Unable to commit transaction"));
        fb->transacao = 0;
    } else if (!conexao_.db().commit()) {
        throw EBancoDados("Não foi possível gravar a transação: " +
                          conexao_.db().lastError().text().toStdString());
    }
    ativa_ = false;
    conexao_.emTransacao_ = false;
    conexao_.transacao_ = nullptr;
    restaurarEspera();
}

// With a transaction already open `propria_` stays empty and commit() does nothing; otherwise the
// destruction of `propria_` rolls back what was not committed.
TransacaoUnidade::TransacaoUnidade(Conexao &conexao) {
    if (!conexao.EmTransacao())
        propria_.emplace(conexao);
}

void TransacaoUnidade::commit() {
    if (propria_) {
        propria_->commit();
        propria_.reset();
    }
}

std::string ComBloqueio(const Conexao &conexao, const std::string &select) {
    return select + (conexao.dialeto() == Dialeto::Firebird ? " WITH LOCK" : " FOR UPDATE");
}

// Columns A and B in table T give "INSERT INTO T (A, B) VALUES (:p0, :p1)". The text depends on
// the names and not on the values, so rows with the same columns can reuse a kept statement.
// `valores` must not be empty.
void InserirLinha(Conexao &conexao, const std::string &tabela, const ValoresLinha &valores) {
    std::string colunas, marcas;
    for (size_t i = 0; i < valores.size(); ++i) {
        colunas += (i ? ", " : "") + std::string(valores[i].first);
        marcas += (i ? ", :p" : ":p") + std::to_string(i);
    }
    Query q(conexao, "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + marcas + ")");
    for (size_t i = 0; i < valores.size(); ++i)
        q.bind((":p" + std::to_string(i)).c_str(), valores[i].second);
    q.exec();
}

} // namespace zv::platform::db
