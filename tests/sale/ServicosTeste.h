#pragma once

// What a controller of the sale reaches through ServicosVenda, as fakes, for the tests that drive one
// without a sale session: the ports and the display line as it was written; the screen and the receipt
// printer are the test's own.

#include "sale/FakesVenda.h"

#include "sale/JanelasVenda.h"
#include "sale/PortaTEF.h"
#include "sale/ServicosVenda.h"

#include <string>
#include <vector>

namespace zv::test {

template <class Tela, class Impressora> struct ServicosTeste : sale::ServicosVenda {
    explicit ServicosTeste(app::TContexto &c) : ctx(c) {}
    app::TContexto &ctx;
    Tela telaTeste;
    Impressora impressoraTeste;
    PausaFalsa pausaFalsa;
    RelogioFixo relogioFixo;
    DialogosFalsos dialogosFalsos;
    JanelasFalsas janelasFalsas;
    BloqueioFalso bloqueioFalso;
    sale::PortaTEF semTef;
    sale::JanelasVenda janelasDaVenda;
    std::vector<std::string> display;
    std::string ultimo;

    app::TContexto &contexto() override { return ctx; }
    sale::SaleScreen &tela() override { return telaTeste; }
    sale::Dialogs &dialogos() override { return dialogosFalsos; }
    sale::InputLock &bloqueio() override { return bloqueioFalso; }
    sale::ReceiptPrinter &impressora() override { return impressoraTeste; }
    sale::PortaTEF &tef() override { return semTef; }
    sale::Pauser &pausa() override { return pausaFalsa; }
    sale::Clock &relogio() override { return relogioFixo; }
    sale::Windows &janelas() override { return janelasFalsas; }
    sale::JanelasVenda &janelasVenda() override { return janelasDaVenda; }
    int ParametroCaixa(const char *) override { return 0; }
    void Imprime_display(const std::string &texto, sale::Cor) override { display.push_back(ultimo = texto); }
    void Imprime_display_anterior() override {}
    const std::string &textoDisplay() const override { return ultimo; }
};

} // namespace zv::test
