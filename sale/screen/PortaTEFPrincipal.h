#pragma once

// The sale's TEF port over the main window's TEF: its messages reach the sale screen's display line
// and its QR code the product picture.

#include "sale/PortaTEF.h"

#include <functional>

namespace zv::app {
class TTEFPrincipal;
}

namespace zv::sale {

class SaleSession;

class PortaTEFPrincipal : public PortaTEF {
public:
    // `tef` finds the main window's TEF (nothing while there is no main window).
    explicit PortaTEFPrincipal(std::function<app::TTEFPrincipal *()> tef) : tef_(std::move(tef)) {}

    // The session whose screen shows the TEF messages.
    void Ligar(SaleSession &sessao);

    tef::TFscTEFD *FscTEFD1() override;
    tef::TVenda *Venda() override;
    void SetStatusVenda(tef::TStatusVenda status) override;
    void ConfigurarTEF() override;
    void FinalizarVendaTef() override;
    void CancelarVendaTef() override;
    void InterromperFluxo() override;
    void ADM() override;
    int EscolheBandeiraTEF(bool cheque) override;
    void MensagemTefDiscado(const std::array<std::string, 4> &linhas, int segundos) override;

private:
    app::TTEFPrincipal *tef();
    std::function<app::TTEFPrincipal *()> tef_;
    SaleSession *sessao_ = nullptr;
};

} // namespace zv::sale
