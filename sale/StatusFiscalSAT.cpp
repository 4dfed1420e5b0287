/*
 * Splits the fiscal questions between the wrapped NF-e status and the data module's SAT component,
 * where a missing SAT component means false rather than an exception.
 */
#include "sale/StatusFiscalSAT.h"

#include "app/Contexto.h"

#include <stdexcept>

namespace zv::sale {

void StatusFiscalSAT::ConfigurarNFCe() {
    if (nfce_)
        nfce_->ConfigurarNFCe();
}

int StatusFiscalSAT::StatusServico() {
    if (!nfce_)
        throw std::runtime_error("Componente NF-e não disponível");
    return nfce_->StatusServico();
}

void StatusFiscalSAT::ConfigurarSat() {
    if (ctx_.frmmodulo)
        ctx_.frmmodulo->ConfigurarSat();
}

bool StatusFiscalSAT::InicializarSat() {
    if (!ctx_.frmmodulo || !ctx_.frmmodulo->FscSAT)
        return false;
    auto &sat = *ctx_.frmmodulo->FscSAT;
    if (!sat.Inicializado()) {
        try {
            sat.Inicializado(true);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("SAT não inicializado: ") + e.what());
        }
    }
    // Asked again after the attempt, so a load that failed and was logged above returns false.
    return sat.Inicializado();
}

} // namespace zv::sale
