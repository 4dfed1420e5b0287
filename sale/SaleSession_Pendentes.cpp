// Commands of the sale screen whose areas are not joined to the sale yet (cancellations, discounts,
// reprints, imports, fuel pumps, contingency, the order module). Each moves to its area's file when
// that area is built.

#include "sale/SaleSession.h"

#include "app/VariaveisPrincipal.h"
#include "sale/ModuloPedidos.h"

namespace zv::sale {

void SaleSession::abastClick() {
    modulo().VendaAbastecimento = false;
    if (const auto &abrir = JanelaAbastecimentosRegistrada())
        abrir(*this);
    else
        janelas().Abastecimentos();
}

void SaleSession::Recebimento1Click() {
    // The receivables live in the back office: its connection is open only while the window is.
    if (!AbreBaseServidor(PerguntaServidor::SemMensagem))
        return;
    if (const auto &abrir = JanelaContasReceberRegistrada())
        abrir(*this);
    else
        janelas().ContasReceber();
    DesconectaBaseServidor();
}

} // namespace zv::sale
