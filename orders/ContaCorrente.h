#pragma once

// The store's bank accounts and their entries in the back office, and the next code of a back-office
// table taken inside the caller's transaction.

#include "orders/CaixaFwd.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace zv::orders {

struct ContaCorrente {
    std::string codigo, CONTA, banco, AGENCIA, TITULAR;
};
// Every account by number.
std::vector<ContaCorrente> ContasCorrentes(platform::db::Conexao &servidor);
std::optional<ContaCorrente> ContaPorNumero(platform::db::Conexao &servidor, const std::string &conta);

// The next code of the sequence key in c000000, zero-padded; the row stays locked until the caller's
// transaction ends, so two tills never take the same code. Throws when the key has no row.
std::string ProximoCodigo(platform::db::Conexao &servidor, const std::string &tabela, int digitos);

// A receipt paid into a bank account.
struct LancamentoBanco {
    QDate data;
    std::string codcontacorrente;
    long long valor = 0; // cents
    std::string documento, historico;
};
// Appends the entry to c000042 (TIPO "C", the instalment-receipt account plan of c000001) and returns
// its code. Runs inside the caller's transaction when there is one.
std::string GravarLancamentoBanco(platform::db::Conexao &servidor, const LancamentoBanco &l);

} // namespace zv::orders
