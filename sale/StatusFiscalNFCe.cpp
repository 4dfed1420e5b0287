#include "sale/StatusFiscalNFCe.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeStatusServico.h"
#include "fiscal/dfe/WebServices.h"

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
    status.Executar();
    return status.cStat();
}

} // namespace zv::sale
