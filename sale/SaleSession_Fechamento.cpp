// The closing and payment panel.

#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::FecharCupom1Click() {}

void SaleSession::Voltar1Click() {}

void SaleSession::F1Click() {}

void SaleSession::FinalizarForma14Click() {}

void SaleSession::FinalizarForma13Click() {}

void SaleSession::FinalizarForma12Click() {}

void SaleSession::FinalizarForma11Click() {}

void SaleSession::DescontoouAcrscimo1Click() {}

void SaleSession::Cancelar1Click() {}

void SaleSession::bt_cancelar_fechamentoClick() {}

void SaleSession::I1Click() {}

} // namespace zv::sale
