// Opening a coupon, product lookup and item registration.

#include "sale/SaleSession.h"

namespace zv::sale {

bool SaleSession::Abre_Venda() {
    return false;
}

bool SaleSession::Localizar_Produto(const std::string &) {
    return false;
}

void SaleSession::Registra_Item() {}

} // namespace zv::sale
