// Commands of the sale screen whose areas are not joined to the sale yet (cancellations, discounts,
// reprints, imports, fuel pumps, contingency, the order module). Each moves to its area's file when
// that area is built.

#include "sale/SaleSession.h"

#include "app/VariaveisPrincipal.h"

namespace zv::sale {

void SaleSession::FormShow() {
    const bool abertoNoLogin = principal().CaixaAberto;
    // A till the login found closed is opened first; the screen restricts nothing if it stays closed.
    if (!principal().CaixaAberto) {
        janelas().AberturaCaixa();
        if (!principal().CaixaAberto)
            dialogos().CaixaMensagem("As funções de venda serão bloqueadas!", "Atenção",
                                     platform::ui::InfoDialogo::Tipo::Aviso);
    }
    // A till left open since the day before is closed before anything else; the screen then ends.
    const QDateTime abertura = principal().DataAbertura;
    if (abertoNoLogin && abertura.isValid() && abertura.secsTo(QDateTime::currentDateTime()) >= 86400) {
        dialogos().ExibeDialogo("O caixa do dia anterior não foi fechado, favor realizar o fechamento.",
                                "Zorvana", app::tdtInfo, true);
        janelas().Fechamento(true);
        tela().Fechar();
        return;
    }
    tela().Focar("ed_barra");
}

void SaleSession::CancelarCupom1Click() {}

void SaleSession::CancelarItem1Click() {}

void SaleSession::DescAcresItemClick() {}

void SaleSession::menu_PrevendaClick() {}

void SaleSession::AcionaGaveta1Click() {}

void SaleSession::ReimprimirCupom1Click() {}

void SaleSession::abastClick() {
    janelas().Abastecimentos();
}

void SaleSession::alterar_num_cupomClick() {}

void SaleSession::Recebimento1Click() {
    janelas().ContasReceber();
}

void SaleSession::Oramento1Click() {}

void SaleSession::Menu_osClick() {}

void SaleSession::troca_produtoClick() {}

void SaleSession::menu_mesaClick() {}

void SaleSession::Comandas1Click() {}

void SaleSession::Abastecimento1Click() {}

void SaleSession::btnmodocontingenciaClick() {}

void SaleSession::tmrModuloTimer() {}

void SaleSession::tmr_consumo_mesaTimer() {}

void SaleSession::timer_bicoTimer() {}

void SaleSession::timer_abastecimentoTimer() {}

void SaleSession::timer_respostaTimer() {}

} // namespace zv::sale
