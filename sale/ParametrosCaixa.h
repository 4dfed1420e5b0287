#pragma once

#include <map>
#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// Integer columns of the till's PARAMETROS row, read in one statement, each as a single read gives it: 0
// when the row is missing or the column is NULL. Every name is checked against the schema before it
// reaches the statement; an unknown one throws EBancoDados, as do database errors.
std::map<std::string, int> LerParametrosCaixa(platform::db::Conexao &conexao,
                                              const std::vector<std::string> &colunas, int codCaixa);

} // namespace zv::sale
