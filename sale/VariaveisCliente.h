#pragma once

// The customer's variables of the reports that print a customer's data (the delivery slip, the customer
// sheet): name, CPF, address and phones.

#include <string>
#include <utility>
#include <vector>

namespace zv::platform::db {
class Query;
}

namespace zv::sale {

// From the customer row `cliente` stands on; empty texts when there is none (nullptr).
std::vector<std::pair<std::string, std::string>> VariaveisCliente(const platform::db::Query *cliente);

} // namespace zv::sale
