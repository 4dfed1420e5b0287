// The session's side of the imports (ControleImportacao): the steps of the sale an import runs.

#include "sale/SaleSession.h"

#include "app/Utilitarios.h"

namespace zv::sale {

VendaImportacao SaleSession::vendaImportacao() {
    return {*this,
            retaguarda,
            cupom,
            cupomAberto,
            itemEntrada,
            [this] { return Abre_Venda(); },
            [this] { return entrada.Registra_Item(); },
            [this] { fechamento.FecharCupom1Click(); },
            [this](std::optional<int> autorizador) {
                cancelamento.SupervisorCancelamento = autorizador;
                cancelamento.Cancela_cupom_aberto();
            },
            [this](int numero) { CancelaItemImportado(numero); },
            [this](const std::string &forma) { fechamento.ConfirmaMesaConsumida(forma); }};
}

void SaleSession::CancelaItemImportado(int numero) {
    const int linha = grid.BuscarItem(numero);
    if (linha < 0)
        return; // the order was not registered (the printer refused it)
    const std::string item = app::CompletaZeros(std::to_string(numero), 3);
    tela().DefinirValorPainel(Painel::CancelarItem, item);
    LinhaSelecionada = linha;
    cancelamento.Cancela_Item(item);
}

} // namespace zv::sale
