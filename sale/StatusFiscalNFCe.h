#pragma once

// The fiscal status of the sale screen's creation over the data module's components: the NF-e component
// configured from this till's row and its service-status request. A SAT till wraps it in StatusFiscalSAT;
// alone it reports no SAT.

#include "sale/Ports.h"

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class StatusFiscalNFCe : public FiscalStatus {
public:
    explicit StatusFiscalNFCe(app::TContexto &contexto) : ctx_(contexto) {}
    void ConfigurarNFCe() override;
    // The authority's cStat; an unreachable service raises.
    int StatusServico() override;
    void ConfigurarSat() override {}
    bool InicializarSat() override { return false; }
    QDateTime ValidadeCertificado() override;

private:
    app::TContexto &ctx_;
};

} // namespace zv::sale
