/*
 * Opens, reconfigures and closes one database connection through Qt's SQL drivers and, on
 * Firebird, runs statements directly on the attachment the driver opened. The Qt side is
 * registered late by base(), filled in by aplicar() and opened by Abrir(); nativo() then borrows
 * the attachment's handle, and a null from it sends callers down the QSqlQuery path. Kept
 * statements and the native transaction live on that attachment, so soltarNativo() has to run
 * before db_ is closed. Cached column positions and kept statements are forgotten whenever
 * definitions may have changed.
 */
#include "platform/db/Conexao.h"

#include "platform/db/ComandoFirebird.h"
#include "platform/db/FirebirdEmbarcado.h"
#include "platform/os/Paths.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <filesystem>

namespace zv::platform::db {

namespace {

// Qt finds connections by name across the whole process, so the counter is atomic: two connections
// built on different threads still get different names.
QString novoNome() {
    static std::atomic<int> contador{0};
    return QStringLiteral("zv-conexao-%1").arg(++contador);
}

const char *driverQt(Dialeto d) {
    switch (d) {
    case Dialeto::Firebird:
        return "QIBASE";
    case Dialeto::SqlServer:
        return "QODBC";
    case Dialeto::MySql:
        return "QMYSQL";
    }
    return "";
}

// ODBC values holding ";" or braces are wrapped in braces, a closing brace doubled.
QString valorOdbc(const std::string &valor) {
    // A value such as "a;b}c" comes out as "{a;b}}c}", while a plain one passes unchanged.
    QString v = QString::fromStdString(valor);
    if (!v.contains(';') && !v.contains('{') && !v.contains('}') && !v.startsWith(' '))
        return v;
    // Doubling comes before wrapping, or the closing brace added by the wrapping would be doubled
    // too.
    v.replace("}", "}}");
    return "{" + v + "}";
}

} // namespace

const char *NomeDialeto(Dialeto d) {
    switch (d) {
    case Dialeto::Firebird:
        return "Firebird";
    case Dialeto::SqlServer:
        return "MSSQL";
    case Dialeto::MySql:
        return "MySQL";
    }
    return "";
}

// A connection only configured (the fuel concentrator's, a back office never reached) loads no driver:
// the MySQL one brings its client library, and start-up would pay for it.
Conexao::Conexao(ParametrosConexao parametros) : parametros_(std::move(parametros)), nome_(novoNome()) {}

// A connection that was never registered with Qt has no driver and no native state, so there is
// nothing to undo.
Conexao::~Conexao() {
    if (!registrada_)
        return;
    soltarNativo();
    if (db_.isOpen())
        db_.close();
    // Qt expects no QSqlDatabase copy to be left when a connection is removed, so the member is
    // emptied first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_);
}

QSqlDatabase &Conexao::db() {
    EsquecerComandos();
    return base();
}

// Null means "use Qt instead": another dialect, nothing registered or the database closed. The
// handle is copied once per opening; soltarNativo() zeroes it, so a reopened connection reads the
// new one.
EstadoFirebird *Conexao::nativo() {
    if (parametros_.dialeto != Dialeto::Firebird || !registrada_)
        return nullptr;
    if (fb_ && fb_->banco)
        return fb_.get();
    if (!db_.isOpen())
        return nullptr;
    const QVariant h = db_.driver()->handle();
    // Qt 6 registers the handle under its underlying type.
    const bool handle = qstrcmp(h.typeName(), "isc_db_handle") == 0 ||
                        (h.typeId() == QMetaType::UInt && sizeof(isc_db_handle) == sizeof(uint));
    if (!h.isValid() || !handle || !h.constData())
        return nullptr;
    if (!fb_)
        fb_ = std::make_unique<EstadoFirebird>();
    // Only the handle's value is copied: the attachment still belongs to Qt's driver, which
    // detaches it on close.
    fb_->banco = *static_cast<const isc_db_handle *>(h.constData());
    return fb_->banco ? fb_.get() : nullptr;
}

// Statements go first, then the transaction, both while the attachment is still open. The state
// object itself stays, with a zero handle, for the next opening.
void Conexao::soltarNativo() {
    if (!fb_)
        return;
    fb_->soltar();
    if (fb_->transacao) {
        ISC_STATUS_ARRAY status{};
        isc_rollback_transaction(status, &fb_->transacao);
        // Zeroed even when the rollback fails, so a dead handle is not taken for an open
        // transaction later.
        fb_->transacao = 0;
    }
    fb_->banco = 0;
}

std::size_t Conexao::ComandosGuardados() const {
    return fb_ ? fb_->cache.tamanho() : 0;
}

bool Conexao::ComandoGuardado(const QString &sql) const {
    return fb_ && fb_->cache.guarda(sql);
}

void Conexao::EsquecerComandos() {
    if (fb_)
        fb_->cache.esquecer();
}

// Registers but does not open; Abrir() does that.
QSqlDatabase &Conexao::base() {
    if (!registrada_) {
        db_ = QSqlDatabase::addDatabase(driverQt(parametros_.dialeto), nome_);
        registrada_ = true;
    }
    return db_;
}

void Conexao::Configurar(ParametrosConexao parametros) {
    Fechar();
    // Compared before the move below overwrites the old dialect.
    const bool mudaDriver = parametros.dialeto != parametros_.dialeto;
    parametros_ = std::move(parametros);
    if (mudaDriver && registrada_) {
        // A Qt connection is tied to the driver it was registered with. Another dialect therefore
        // drops the registration and takes a new name, and base() registers again at the next
        // need; with the same dialect the registration is reused.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome_);
        nome_ = novoNome();
        registrada_ = false;
    }
}

// Needs db_ already registered, which Abrir() ensures by calling base() first.
void Conexao::aplicar() {
    const auto &p = parametros_;
    db_.setUserName(QString::fromStdString(p.usuario));
    db_.setPassword(QString::fromStdString(p.senha));
    switch (p.dialeto) {
    case Dialeto::Firebird: {
        const std::string banco = BancoAberto();
        if (p.servidor.empty()) {
            PrepararFirebirdEmbarcado();
            std::error_code ec;
            // An exists() that fails with an error also answers false, so creation is tried then
            // too, and its own error is what the caller sees.
            if (p.criarSeFaltar && !std::filesystem::exists(banco, ec)) {
                os::CriarPasta(std::filesystem::path(banco).parent_path().string());
                CriarBancoFirebird(banco, p.usuario, p.senha, p.gravacaoSincrona);
            }
            db_.setHostName(QString());
        } else {
            db_.setHostName(QString::fromStdString(p.servidor));
        }
        if (p.porta > 0)
            db_.setPort(p.porta);
        db_.setDatabaseName(QString::fromStdString(banco));
        db_.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        break;
    }
    case Dialeto::SqlServer: {
        // The ODBC driver takes a whole connection string in place of the database name. Server,
        // database, user and password pass through valorOdbc(), so a ";" in a password cannot end
        // its field early.
        QString texto = "DRIVER={FreeTDS};SERVER=" + valorOdbc(p.servidor) + ";";
        if (p.porta > 0)
            texto += QStringLiteral("PORT=%1;").arg(p.porta);
        texto += "DATABASE=" + valorOdbc(p.banco) + ";UID=" + valorOdbc(p.usuario) +
                 ";PWD=" + valorOdbc(p.senha) + ";TDS_Version=7.4;ClientCharset=UTF-8";
        db_.setDatabaseName(texto);
        // FreeTDS ignores a time-out inside the connection string; the ODBC attribute is honoured.
        db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(p.tempoLimite));
        break;
    }
    case Dialeto::MySql:
        db_.setHostName(QString::fromStdString(p.servidor));
        if (p.porta > 0)
            db_.setPort(p.porta);
        db_.setDatabaseName(QString::fromStdString(p.banco));
        // Reads get at least 30 seconds however short the connection limit: a limit of 5 gives 5
        // and 30, a limit of 45 gives 45 and 45.
        db_.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2")
                                  .arg(p.tempoLimite)
                                  .arg(std::max(p.tempoLimite, 30)));
        break;
    }
}

void Conexao::Abrir() {
    if (db_.isOpen())
        return;
    // An invalid database here means Qt could not load the driver's plugin.
    if (!base().isValid())
        throw EBancoDados(std::string("Driver de banco de dados indisponível: ") +
                          driverQt(parametros_.dialeto));
    aplicar();
    if (!db_.open()) {
        const std::string erro = db_.lastError().text().toStdString();
        throw EBancoDados(erro.empty() ? "Falha ao conectar: " + Descricao() : erro);
    }
    // Done after opening, since attaching may have just created the lock files whose disk space is
    // reserved here.
    if (parametros_.dialeto == Dialeto::Firebird && parametros_.servidor.empty())
        ReservarArquivosBloqueio();
}

void Conexao::Fechar() {
    soltarNativo();
    if (db_.isOpen())
        db_.close();
    emTransacao_ = false;
    transacao_ = nullptr;
    indicesColunas_.clear();
}

bool Conexao::Aberta() const {
    return db_.isOpen();
}

void Conexao::Executar(const QString &sql) {
    // A definition may change a table's columns; rows written or removed do not.
    const QString inicio = sql.trimmed().section(' ', 0, 0).toUpper();
    // Only the text up to the first space is compared. Anything else, even a SELECT or an "UPDATE"
    // followed by a line break, counts as a possible definition; that merely costs preparing and
    // describing again.
    if (inicio != "INSERT" && inicio != "UPDATE" && inicio != "DELETE") {
        indicesColunas_.clear();
        EsquecerComandos();
    }
    if (EstadoFirebird *fb = nativo()) {
        // In the open Transaction, else in one of its own committed at once.
        isc_tr_handle propria = 0;
        isc_tr_handle *tr = fb->transacao ? &fb->transacao : &propria;
        ISC_STATUS_ARRAY status{};
        if (!fb->transacao && isc_start_transaction(status, &propria, 1, &fb->banco, 0, nullptr))
            throw EBancoDados(TextoErroFirebird(status, "Could not start transaction"));
        try {
            // Placeholders are left alone, so the ":NAME" variables inside a trigger's or
            // procedure's body reach the engine as written.
            ComandoFirebird comando(&fb->banco, tr, sql, false);
            comando.executar(tr);
        } catch (...) {
            // Only a transaction started here is rolled back; one opened by a Transaction is left
            // for its owner to end.
            if (propria)
                isc_rollback_transaction(status, &propria);
            throw;
        }
        if (propria && isc_commit_transaction(status, &propria)) {
            // The text is taken before the rollback, which writes over the same status array.
            const std::string erro = TextoErroFirebird(status, "Unable to commit transaction");
            isc_rollback_transaction(status, &propria);
            throw EBancoDados(erro);
        }
        return;
    }
    QSqlQuery q(base());
    if (!q.exec(sql))
        throw EBancoDados(q.lastError().text().toStdString());
}

void Conexao::ExecutarDefinicao(const QString &sql) {
    indicesColunas_.clear();
    EsquecerComandos();
    if (EstadoFirebird *fb = nativo()) {
        // Separate from any Transaction already open on the connection, whose uncommitted work is
        // not committed with the definition.
        isc_tr_handle tr = 0;
        ISC_STATUS_ARRAY status{};
        if (isc_start_transaction(status, &tr, 1, &fb->banco, 0, nullptr))
            throw EBancoDados(TextoErroFirebird(status, "Could not start transaction"));
        try {
            ComandoFirebird comando(&fb->banco, &tr, sql, false);
            comando.executar(&tr);
        } catch (...) {
            isc_rollback_transaction(status, &tr);
            throw;
        }
        if (isc_commit_transaction(status, &tr)) {
            const std::string erro = TextoErroFirebird(status, "Unable to commit transaction");
            isc_rollback_transaction(status, &tr);
            // Fechar() also rolls back a native Transaction still open and clears the transaction
            // flags. If reopening fails, its error is thrown instead of the commit's.
            Fechar();
            Abrir();
            throw EBancoDados(erro);
        }
        return;
    }
    if (!base().transaction())
        throw EBancoDados(db_.lastError().text().toStdString());
    {
        // The inner block destroys the query before the commit, so no statement is still active on
        // the connection by then.
        QSqlQuery q(db_);
        if (!q.exec(sql)) {
            const std::string erro = q.lastError().text().toStdString();
            q.finish();
            db_.rollback();
            throw EBancoDados(erro);
        }
    }
    if (!db_.commit()) {
        const std::string erro = db_.lastError().text().toStdString();
        db_.rollback();
        db_.close();
        Abrir();
        throw EBancoDados(erro);
    }
}

std::optional<std::uintmax_t> Conexao::EspacoLivre() const {
    if (parametros_.dialeto != Dialeto::Firebird || !parametros_.servidor.empty())
        return std::nullopt;
    // The least of the file's disk and the engine's lock folder's: the engine maps its lock files, and a
    // write into them on a full disk kills the program.
    std::optional<std::uintmax_t> livre;
    for (const auto &pasta : {std::filesystem::path(BancoAberto()).parent_path(),
                              std::filesystem::path(PastaBloqueioFirebird())}) {
        // A folder that cannot be asked is skipped, and with neither answering the result stays
        // empty. With 10 GB free on one and 2 GB on the other, the answer is 2 GB.
        std::error_code ec;
        const auto espaco = std::filesystem::space(pasta, ec);
        if (!ec)
            livre = std::min(livre.value_or(espaco.available), espaco.available);
    }
    return livre;
}

std::string Conexao::BancoAberto() const {
    return parametros_.servidor.empty() ? os::NormalizarCaminho(parametros_.banco) : parametros_.banco;
}

// Gives, for example, "MSSQL caixa:1433 DATPDV (sa)"; an embedded file has no server part and
// shows its path as configured, not as normalised.
std::string Conexao::Descricao() const {
    const auto &p = parametros_;
    std::string d = std::string(NomeDialeto(p.dialeto)) + " ";
    if (!p.servidor.empty())
        d += p.servidor + (p.porta > 0 ? ":" + std::to_string(p.porta) : "") + " ";
    return d + p.banco + " (" + p.usuario + ")";
}

} // namespace zv::platform::db
