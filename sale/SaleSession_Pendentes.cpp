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

void SaleSession::Menu_osClick() {
    // Service orders are not handled by this till yet: the operator is told, nothing changes.
    Imprime_display("ORDENS DE SERVIÇO INDISPONÍVEIS NESTE CAIXA!", Cor::Vermelho);
    pausa().Pausar(1500);
    Imprime_display_anterior();
}

} // namespace zv::sale
