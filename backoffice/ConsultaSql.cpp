/*
 * Holds the pieces from which the lookups build and read their SQL: LIKE conditions with patterns
 * to bind, number parsing, NULL-tolerant column readers and the statements that differ by
 * database. CondicaoLike and the Padrao functions work as a pair, since the condition names the
 * escape character that the patterns use. The functions keep no state, and the ones that build SQL
 * return text without running it.
 */
#include "backoffice/ConsultaSql.h"

#include "fiscal/base/texto.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QString>

#include <cctype>
#include <charconv>
#include <cmath>

namespace zv::backoffice {

namespace {

// The backslash is escaped too, or one typed by the operator would act on the character after it.
// "10%_A" becomes "10\%\_A".
std::string escapar(const std::string &texto) {
    std::string r;
    for (char c : texto) {
        if (c == '\\' || c == '%' || c == '_')
            r += '\\';
        r += c;
    }
    return r;
}

} // namespace

std::string TextoDaColuna(const platform::db::Query &q, int coluna) {
    const QVariant v = q.value(coluna);
    return v.isNull() ? std::string() : base::Aparar(v.toString().toStdString());
}

int InteiroDaColuna(const platform::db::Query &q, int coluna) {
    const QVariant v = q.value(coluna);
    return v.isNull() ? 0 : v.toInt();
}

// Rounds instead of truncating: 1.15 * 100 is 114.99999999999999 in a double, which must give 115
// cents.
long long CentavosDaColuna(const platform::db::Query &q, int coluna) {
    const QVariant v = q.value(coluna);
    return v.isNull() ? 0 : std::llround(v.toDouble() * 100);
}

// With `casas` 2, 2.34567 is scaled to 234.567, rounded to 235 and returned as 2.35.
double DecimalDaColuna(const platform::db::Query &q, int coluna, int casas) {
    const QVariant v = q.value(coluna);
    const double f = std::pow(10.0, casas);
    return v.isNull() ? 0.0 : std::round(v.toDouble() * f) / f;
}

// `parametro` carries its own colon, as in ":PADRAO". Both arguments go into the SQL as they are,
// so they must be program text, never the operator's.
std::string CondicaoLike(const std::string &expressao, const std::string &parametro) {
    return expressao + " LIKE CAST(" + parametro + " AS VARCHAR(400)) ESCAPE '\\'";
}

std::string PadraoInicio(const std::string &texto) {
    return escapar(texto) + "%";
}

std::string PadraoContem(const std::string &texto) {
    return "%" + escapar(texto) + "%";
}

std::optional<long long> NumeroInteiro(const std::string &texto) {
    if (texto.empty())
        return std::nullopt;
    const char *inicio = texto.data();
    const char *fim = texto.data() + texto.size();
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand.
    if (*inicio == '+')
        ++inicio;
    long long n = 0;
    const auto r = std::from_chars(inicio, fim, n);
    // Refuses a number too large for long long, leftovers as in "12a", and a lone "+".
    if (r.ec != std::errc() || r.ptr != fim || inicio == fim)
        return std::nullopt;
    return n;
}

// Goes through QString so that accented letters change too: "ã" becomes "Ã".
std::string Maiusculas(const std::string &texto) {
    return QString::fromStdString(texto).toUpper().toStdString();
}

// `colunas` must equal the number of columns in the select, as UNION requires; 3 gives "NULL,
// NULL, NULL". The select must not end in an ORDER BY, because the second branch is appended to
// it.
std::string ConjuntoProprio(const platform::db::Conexao &conexao, const std::string &select, int colunas) {
    if (conexao.dialeto() != platform::db::Dialeto::Firebird)
        return select;
    std::string nulos;
    for (int i = 0; i < colunas; ++i)
        nulos += i ? ", NULL" : "NULL";
    return select + " UNION ALL SELECT " + nulos + " FROM RDB$DATABASE WHERE 1 = 0";
}

// The statement must already have its ORDER BY, which SQL Server's OFFSET also demands. `inicio`
// counts from 0, but Firebird's ROWS counts from 1 and includes both ends: 20 and 10 give ROWS 21
// TO 30.
std::string Pagina(const platform::db::Conexao &conexao, const std::string &sqlOrdenado, int inicio,
                   int quantidade) {
    switch (conexao.dialeto()) {
    case platform::db::Dialeto::SqlServer:
        return sqlOrdenado + " OFFSET " + std::to_string(inicio) + " ROWS FETCH NEXT " +
               std::to_string(quantidade) + " ROWS ONLY";
    case platform::db::Dialeto::MySql:
        return sqlOrdenado + " LIMIT " + std::to_string(quantidade) + " OFFSET " + std::to_string(inicio);
    case platform::db::Dialeto::Firebird:
        break;
    }
    return sqlOrdenado + " ROWS " + std::to_string(inicio + 1) + " TO " + std::to_string(inicio + quantidade);
}

} // namespace zv::backoffice
