#pragma once

#include <stdexcept>
#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::printing {

// The next coupon number could not be taken or stored.
class ENumeracaoCupom : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The next coupon number of the till's local database: the largest CUPOM.NUMERO plus 1 (1 when there is
// no coupon or the largest is not a number), also stored in SEQUENCIA.NUMERO, in one transaction.
// Throws ENumeracaoCupom on any database error; nothing is stored then.
double ProximoNumeroCupom(platform::db::Conexao &conexao);

} // namespace zv::printing
