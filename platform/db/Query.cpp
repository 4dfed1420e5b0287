#include "platform/db/Query.h"

#include <QSqlError>
#include <QSqlRecord>

namespace zv::platform::db {

namespace {
constexpr qsizetype kTextosConhecidos = 4096;
}

Query::Query(Conexao &conexao, const QString &sql) : conexao_(conexao), q_(conexao.db()), sql_(sql) {
    q_.setForwardOnly(true);
    if (!q_.prepare(sql))
        throw EBancoDados(q_.lastError().text().toStdString() + "\n" + sql.toStdString());
}

Query &Query::bind(const char *nome, const QVariant &valor) {
    q_.bindValue(QString::fromLatin1(nome), valor);
    return *this;
}

Query &Query::bind(const char *nome, const std::string &valor) {
    return bind(nome, QVariant(QString::fromStdString(valor)));
}

Query &Query::bindNull(const char *nome, QMetaType::Type tipo) {
    return bind(nome, QVariant(QMetaType(tipo)));
}

Query &Query::exec() {
    indicesLidos_ = false;
    indices_.clear();
    if (!q_.exec())
        throw EBancoDados(q_.lastError().text().toStdString());
    return *this;
}

bool Query::next() {
    if (q_.next())
        return true;
    // A fetch that failed (an update conflict, a lost connection) must not pass for the end of the rows.
    if (q_.lastError().type() != QSqlError::NoError)
        throw EBancoDados(q_.lastError().text().toStdString());
    return false;
}

int Query::indice(const char *coluna) const {
    if (!indicesLidos_) {
        auto &conhecidos = conexao_.IndicesColunas();
        if (const auto i = conhecidos.constFind(sql_); i != conhecidos.constEnd()) {
            indices_ = *i;
        } else {
            const QSqlRecord registro = q_.record();
            for (int i = 0; i < registro.count(); ++i) // the first of equal names, as the driver finds it
                if (const QString nome = registro.fieldName(i).toUpper(); !indices_.contains(nome))
                    indices_.insert(nome, i);
            if (conhecidos.size() >= kTextosConhecidos) // texts built with their values would grow it forever
                conhecidos.clear();
            if (!indices_.isEmpty())
                conhecidos.insert(sql_, indices_);
        }
        indicesLidos_ = true;
    }
    return indices_.value(QString::fromLatin1(coluna).toUpper(), -1);
}

QVariant Query::value(const char *coluna) const {
    const int i = indice(coluna);
    return i >= 0 ? q_.value(i) : q_.value(QString::fromLatin1(coluna));
}
QVariant Query::value(int coluna) const {
    return q_.value(coluna);
}
bool Query::isNull(const char *coluna) const {
    return value(coluna).isNull();
}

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
    return q_.record();
}

int Query::colunas() const {
    return q_.record().count();
}

int Query::linhasAfetadas() const {
    return q_.numRowsAffected();
}

Transaction::Transaction(Conexao &conexao) : conexao_(conexao) {
    if (!conexao_.db().transaction())
        throw EBancoDados("Não foi possível iniciar a transação: " +
                          conexao_.db().lastError().text().toStdString());
    ativa_ = true;
    conexao_.emTransacao_ = true;
    conexao_.transacao_ = this;
}

Transaction::~Transaction() {
    if (ativa_) {
        conexao_.db().rollback();
        conexao_.emTransacao_ = false;
        conexao_.transacao_ = nullptr;
    }
}

void Transaction::commit() {
    if (!conexao_.db().commit())
        throw EBancoDados("Não foi possível gravar a transação: " +
                          conexao_.db().lastError().text().toStdString());
    ativa_ = false;
    conexao_.emTransacao_ = false;
    conexao_.transacao_ = nullptr;
}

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
