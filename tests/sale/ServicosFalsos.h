#pragma once

// What a sale around an area's controller gives it when no session is there: the ports' fakes, a screen
// that ignores every call, a printer that prints everything and the display line, each text written kept
// in order. A test overrides the port it watches.

#include "sale/FakesVenda.h"
#include "sale/ImpressoraOk.h"

#include "sale/JanelasVenda.h"
#include "sale/PortaTEF.h"
#include "sale/ServicosVenda.h"

#include <string>
#include <vector>

namespace zv::test {

struct ServicosFalsos : sale::ServicosVenda {
    explicit ServicosFalsos(app::TContexto &c) : ctx(c) {}
    app::TContexto &ctx;
    sale::NullScreen telaNula;
    PausaFalsa pausaFalsa;
    RelogioFixo relogioFixo;
    DialogosFalsos dialogosFalsos;
    JanelasFalsas janelasFalsas;
    BloqueioFalso bloqueioFalso;
    ImpressoraOk impressoraOk;
    sale::PortaTEF semTef;
    sale::JanelasVenda janelasDaVenda;
    std::vector<std::string> display;
    std::string ultimo;

    app::TContexto &contexto() override { return ctx; }
    sale::SaleScreen &tela() override { return telaNula; }
    sale::Dialogs &dialogos() override { return dialogosFalsos; }
    sale::InputLock &bloqueio() override { return bloqueioFalso; }
    sale::ReceiptPrinter &impressora() override { return impressoraOk; }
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
