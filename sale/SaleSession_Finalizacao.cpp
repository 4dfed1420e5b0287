// Finishing the sale, its closing receipt steps and the final records.

#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::bt_confirmar_fechamentoClick() {}

void SaleSession::TimerTrocoTimer() {}

} // namespace zv::sale
