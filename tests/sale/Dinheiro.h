#pragma once

// Amounts in the sale's tests: written as reais, compared as money, printed as numbers when a check fails.

#include "fiscal/base/Currency.h"

#include <ostream>

namespace zv::base {
inline void PrintTo(Currency valor, std::ostream *os) {
    *os << valor.ToString();
}
} // namespace zv::base

namespace zv::sale::teste {
inline base::Currency R(double reais) {
    return base::Currency::FromDouble(reais);
}
} // namespace zv::sale::teste
