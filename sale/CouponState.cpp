/*
 * Turns step flags into their CUPOM_TEMP names, with empty text for an index outside 0 to 5, and
 * rounds sums.
 */
#include "sale/CouponState.h"

#include "fiscal/base/texto.h"

#include <array>

namespace zv::sale {

namespace {
// The order must match IndiceStatus, whose values index it.
constexpr std::array<const char *, 6> kColunas = {"", "TOTALIZADO", "PAGO1", "PAGO2", "PAGO3", "FINALIZADO"};
}

const char *ColunaStatus(int indice) {
    return indice >= 0 && indice < 6 ? kColunas[static_cast<size_t>(indice)] : "";
}

base::Currency ArredondaSoma(base::Currency valor, int casas) {
    return base::ArredondarABNT(valor, casas);
}

const char *EtapaStatus(int indice) {
    return ColunaStatus(indice);
}

} // namespace zv::sale
