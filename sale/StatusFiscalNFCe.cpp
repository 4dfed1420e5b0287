/*
 * Serves the fiscal questions by reaching through the context to the data module's FSCNFCe
 * component at each call, so nothing is cached here. A missing module or component raises instead
 * of returning a status.
 */
#include "sale/StatusFiscalNFCe.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeStatusServico.h"
#include "fiscal/dfe/WebServices.h"

#include <chrono>
#include <stdexcept>

namespace zv::sale {

void StatusFiscalNFCe::ConfigurarNFCe() {
    if (!ctx_.frmmodulo)
        throw std::runtime_error("Módulo de dados não disponível");
    ctx_.frmmodulo->ConfigurarNFCe();
}

int StatusFiscalNFCe::StatusServico() {
    if (!ctx_.frmmodulo || !ctx_.frmmodulo->FSCNFCe)
        throw std::runtime_error("Componente NF-e não disponível");
    auto &status = ctx_.frmmodulo->FSCNFCe->WebServices().StatusServico();
    // cStat is read from the object Executar has just run on, so the request must come first.
    status.Executar();
    return status.cStat();
}

QDateTime StatusFiscalNFCe::ValidadeCertificado() {
    if (!ctx_.frmmodulo || !ctx_.frmmodulo->FSCNFCe)
        throw std::runtime_error("Componente NF-e não disponível");
    const auto vencimento = ctx_.frmmodulo->FSCNFCe->SSL().CertDataVenc();
    // Zero counts as no date and raises, rather than being returned as 1970.
    if (vencimento.time_since_epoch().count() == 0)
        throw std::runtime_error("Certificado digital sem data de validade");
    return QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(vencimento.time_since_epoch()).count());
}

} // namespace zv::sale
