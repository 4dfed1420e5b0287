// Finishing the sale, its closing receipt steps and the final records.

#include "sale/FinalizacaoVenda.h"
#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::bt_confirmar_fechamentoClick() {
    ConfirmarFechamento(FinalizacaoVenda::ValoresDoPainel(*this), painel.ModoDescAcre);
}

bool SaleSession::ConfirmarFechamento(const ValoresFechamento &valores, int tipoDescAcre) {
    return FinalizacaoVenda(*this).Confirmar(valores, tipoDescAcre);
}

void SaleSession::TimerTrocoTimer() {
    Imprime_display("             C A I X A    L I V R E", Cor::Branco);
    tela().DefinirTexto("lbvendedor", "");
    tela().DefinirTexto("lblconsumidor", "");
    tela().Timer("TimerTroco", false);
}

} // namespace zv::sale
