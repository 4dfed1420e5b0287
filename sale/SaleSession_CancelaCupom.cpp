// Cancellation of the open coupon and of a finished one.

#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::Cancela_cupom_aberto() {}

bool SaleSession::Cancela_cupom_fechado(const std::string &) {
    return false;
}

} // namespace zv::sale
