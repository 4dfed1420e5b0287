#pragma once

// The till's sellers (VENDEDORES) as the seller windows look them up.

#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

struct Vendedor {
    std::string codigo; // VENDEDORES.CODIGO, six digits
    std::string nome;
};

// The sellers of text T: names starting with it (upper case); when none and T is a whole number, the
// seller of that code in six digits.
std::vector<Vendedor> LocalizarVendedores(platform::db::Conexao &conexao, const std::string &T);

} // namespace zv::backoffice
