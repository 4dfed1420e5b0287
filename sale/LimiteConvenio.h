#pragma once

// The store's agreement (convênio) credit limit of a customer: the open receivables in the back office
// plus the sale may not pass the limit kept in the till's customer row.

#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// True when the customer has a limit above 0 (local CLIENTE.LIMITE) and the back office's open
// receivables (c000049, SITUACAO 1) plus `totalCupom` pass it. A customer without a row or with limit 0
// is held to none, and the back office is not asked. `servidor` is opened when closed; database errors
// throw (platform::db::EBancoDados).
bool LimiteConvenioAtingido(platform::db::Conexao &local, platform::db::Conexao *servidor,
                            const std::string &destCodigo, double totalCupom);

} // namespace zv::sale
