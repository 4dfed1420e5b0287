// The external order program: polling its command folder, its counters, starting it, and the windows it
// lends the sale screen (fuel deliveries, receivables).

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "platform/db/Query.h"

#include <filesystem>

namespace zv::sale {

using platform::db::Query;

void SaleSession::tmrModuloTimer() {
    if (!moduloPedidos) {
        const auto &fabrica = FabricaModuloPedidosRegistrada();
        if (!fabrica)
            return;
        moduloPedidos = fabrica(*this);
        if (!moduloPedidos)
            return;
    }
    moduloPedidos->tmrModuloTimer();
}

// Only this till's row: tills sharing a database keep their own order numbers.
void SaleSession::SomaNumPedidoModulo(int num) {
    try {
        Query(conexao(),
              "update parametros set MODULO_NUMPED = MODULO_NUMPED + :num + 1 where COD_CAIXA = :caixa")
            .bind(":num", num)
            .bind(":caixa", modulo().CodCaixa)
            .exec();
        modulo().NumPedModulo += num + 1;
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao somar num pedido: ") + e.what());
    }
}

void SaleSession::SomaNumBatidoModulo(int num) {
    try {
        Query(conexao(), "update parametros set MODULO_MIRVENAS_NUMBAT = MODULO_MIRVENAS_NUMBAT + :num where "
                         "COD_CAIXA = :caixa")
            .bind(":num", num)
            .bind(":caixa", modulo().CodCaixa)
            .exec();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao somar num batidos: ") + e.what());
    }
}

void SaleSession::IniciaModuloPedidos() {
    if (!modulo().ModuloAtivo || !principal().CaixaAberto)
        return;
    tela().Timer("tmrModulo", true);
    std::string programa = ProgramaModulo();
    if (programa.empty())
        return;
    // Without ".exe" the program's name is also its folder's (the command files' home): a folder there
    // holds the program under the same name.
    std::error_code erro;
    if (std::filesystem::is_directory(programa, erro))
        programa = (std::filesystem::path(programa) / std::filesystem::path(programa).filename()).string();
    if (processos().ModuloEmExecucao() || ProcessoAtivo(std::filesystem::path(programa).filename().string()))
        return;
    if (!processos().IniciarModulo(programa))
        ctx_.logs.Log("Não foi possível iniciar o módulo: " + programa);
}

void SaleSession::abastClick() {
    // The pending deliveries come from the pump concentrator's base, which only a filling station has:
    // elsewhere the fuel panel's own refusal says so and how to make the till one.
    if (!modulo().HabPosto) {
        posto.Abastecimento1Click();
        return;
    }
    if (const auto &abrir = JanelaAbastecimentosRegistrada())
        abrir(*this);
    else
        janelas().Abastecimentos();
}

void SaleSession::Recebimento1Click() {
    // The receivables live in the back office: its connection is open only while the window is.
    if (!retaguarda.AbreBaseServidor(ControleServidor::PerguntaServidor::SemMensagem))
        return;
    if (const auto &abrir = JanelaContasReceberRegistrada())
        abrir(*this);
    else
        janelas().ContasReceber();
    retaguarda.DesconectaBaseServidor();
}

} // namespace zv::sale
