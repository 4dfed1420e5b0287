// Commands of the sale screen whose areas are not joined to the sale yet (cancellations, discounts,
// reprints, imports, fuel pumps, contingency, the order module). Each moves to its area's file when
// that area is built.

#include "sale/SaleSession.h"

#include "app/VariaveisPrincipal.h"

namespace zv::sale {

void SaleSession::DescAcresItemClick() {}

void SaleSession::abastClick() {
    modulo().VendaAbastecimento = false;
    if (const auto &abrir = JanelaAbastecimentosRegistrada())
        abrir(*this);
    else
        janelas().Abastecimentos();
}

void SaleSession::Recebimento1Click() {
    janelas().ContasReceber();
}

void SaleSession::Menu_osClick() {}

} // namespace zv::sale
