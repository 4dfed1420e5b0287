// Item entry and the scale.

#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::PesquisadeProdutos1Click() {}

void SaleSession::AcionaBalana1Click() {}

void SaleSession::timer_balancaTimer() {}

} // namespace zv::sale
