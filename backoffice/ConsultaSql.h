#pragma once

// What the lookup windows share to search with the operator's text: the text always travels bound, and
// the LIKE patterns are built in the bound value with the text's own "%", "_" and "\" escaped, so that a
// quote or a wildcard typed by the operator is looked for as it stands.

#include <optional>
#include <string>

namespace zv::platform::db {
class Conexao;
class Query;
} // namespace zv::platform::db

namespace zv::backoffice {

// The condition "<expressao> LIKE :<parametro>" whose pattern is bound (the cast keeps a long pattern
// from being cut to the column's size).
std::string CondicaoLike(const std::string &expressao, const std::string &parametro);

// "T%" and "%T%" with the text's "\", "%" and "_" escaped.
std::string PadraoInicio(const std::string &texto);
std::string PadraoContem(const std::string &texto);

// The whole number the text holds (digits with an optional sign, nothing else), or none.
std::optional<long long> NumeroInteiro(const std::string &texto);

std::string Maiusculas(const std::string &texto);

// The current row's column `coluna` read by the lookup windows; NULL reads as empty or 0. A text loses
// the blanks of a CHAR column, an amount of reais becomes cents, a decimal is rounded to `casas` places.
std::string TextoDaColuna(const platform::db::Query &q, int coluna);
int InteiroDaColuna(const platform::db::Query &q, int coluna);
long long CentavosDaColuna(const platform::db::Query &q, int coluna);
double DecimalDaColuna(const platform::db::Query &q, int coluna, int casas);

// The rows of a select as a set of its own columns, to be sorted or grouped around it. Firebird sorts a
// join's rows with every column the statement names (long texts and keys included), which on a busy table
// no longer fits the sort's memory; an empty second branch makes the sort carry the listed columns only.
std::string ConjuntoProprio(const platform::db::Conexao &conexao, const std::string &select, int colunas);

// Rows [inicio, inicio + quantidade) of an ordered statement, in the connection's dialect.
std::string Pagina(const platform::db::Conexao &conexao, const std::string &sqlOrdenado, int inicio,
                   int quantidade);

} // namespace zv::backoffice
