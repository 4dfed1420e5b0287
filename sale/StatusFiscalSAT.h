#pragma once

// The fiscal status the sale screen's creation asks, with the SAT equipment of the data module: the
// NF-e questions go to the till's NF-e status, the SAT ones to the data module's SAT component.

#include "sale/Ports.h"

#include <memory>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class StatusFiscalSAT : public FiscalStatus {
public:
    // nfce answers the NF-e questions (it may be null: the service then counts as unavailable).
    StatusFiscalSAT(app::TContexto &contexto, std::unique_ptr<FiscalStatus> nfce)
        : ctx_(contexto), nfce_(std::move(nfce)) {}

    void ConfigurarNFCe() override;
    int StatusServico() override;
    // ConfigurarSat of the data module.
    void ConfigurarSat() override;
    // Loads the SAT library when it is not loaded yet; a library that is missing or refuses to load
    // leaves the equipment offline (the reason goes to the log), it never stops the screen.
    bool InicializarSat() override;
    QDateTime ValidadeCertificado() override {
        if (!nfce_)
            return FiscalStatus::ValidadeCertificado();
        return nfce_->ValidadeCertificado();
    }

private:
    app::TContexto &ctx_;
    std::unique_ptr<FiscalStatus> nfce_;
};

} // namespace zv::sale
