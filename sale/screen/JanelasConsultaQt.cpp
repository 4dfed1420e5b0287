/*
 * Connects the sale with the lookup windows the program registered. AppJanelasVenda fetches the
 * registered function at each call and passes it the context, the parent and, for product search
 * and seller, the hooks; with nothing registered it answers as if nothing was chosen.
 * GanchosDaSessao builds the hooks that lead back into the session, and LigarJanelasConsulta hands
 * them out, so it has to run before a window relies on them.
 */
#include "sale/screen/JanelasConsultaQt.h"

#include "sale/SaleSession.h"
#include "sale/screen/PortsQt.h"

namespace zv::sale {

int AppJanelasVenda::PesquisaProduto(const std::string &busca) {
    const auto &abrir = app::JanelasConsultaRegistradas().PesquisaProduto;
    return abrir ? abrir(ctx_, pai_, busca, ganchos) : 0;
}

double AppJanelasVenda::TabelaPreco(int codProduto, const std::string &nome) {
    const auto &abrir = app::JanelasConsultaRegistradas().TabelaPreco;
    return abrir ? abrir(ctx_, pai_, codProduto, nome) : 0;
}

bool AppJanelasVenda::Vendedor(int &codigo, std::string &nome) {
    // With no window registered the result is false and codigo and nome stay as the caller set
    // them.
    const auto &abrir = app::JanelasConsultaRegistradas().Vendedor;
    return abrir && abrir(ctx_, pai_, ganchos, codigo, nome);
}

bool AppJanelasVenda::Email(std::string &endereco) {
    const auto &abrir = app::JanelasConsultaRegistradas().Email;
    return abrir && abrir(ctx_, pai_, endereco);
}

app::GanchosVenda GanchosDaSessao(SaleSession &s) {
    // The hooks hold the session by reference, so they must not be called after it is gone.
    app::GanchosVenda g;
    g.VendaAberta = [&s] { return s.cupom.Aberto(); };
    // The price check shows the product found from the data module's current item (its stock panel too):
    // the lookup's item is handed to it there, the sale's registration never reads it back.
    g.LocalizarProduto = [&s](const std::string &referencia) {
        const bool achou = s.entrada.Localizar_Produto(referencia);
        CopiarParaItemAtual(s.itemEntrada, s.modulo());
        return achou;
    };
    g.MenuFiscal = [&s] { s.janelas().MenuFiscal(); };
    g.Display = [&s](const std::string &texto, bool vermelho) {
        s.Imprime_display(texto, vermelho ? Cor::Vermelho : Cor::Branco);
    };
    g.DisplayAnterior = [&s] { s.Imprime_display_anterior(); };
    g.Pausar = [&s](int ms) { s.pausa().Pausar(ms); };
    return g;
}

void LigarJanelasConsulta(SaleSession &sessao, QWidget *pai) {
    // Windows of another implementation fail the cast and are left as they are.
    if (auto *j = dynamic_cast<AppJanelasVenda *>(&sessao.janelasVenda())) {
        j->DefinirPai(pai);
        j->ganchos = GanchosDaSessao(sessao);
    }
    if (auto *j = dynamic_cast<AppWindows *>(&sessao.janelas()))
        j->ganchos = GanchosDaSessao(sessao);
}

} // namespace zv::sale
