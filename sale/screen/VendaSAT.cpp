#include "sale/screen/VendaSAT.h"

#include "fiscal/sat/FscSAT.h"
#include "printing/FscSATExtratoReportClass.h"
#include "sale/EmissorSAT.h"
#include "sale/SaleSession.h"

#include <stdexcept>

namespace zv::sale {

namespace {

// The SAT receipt after a sale: on the system's default printer, with the store's logo when its file
// exists, full or short as the till is set; never as PDF.
void ImprimirExtratoDaVenda(sat::TFscSAT &sat, const DocumentoEmitido &, const ImpressaoDocumento &o) {
    auto *extrato = dynamic_cast<printing::TFscSATExtratoReportClass *>(sat.Extrato());
    if (!extrato)
        throw std::runtime_error("Nenhum componente \"FscSATExtrato\" associado");
    extrato->Impressora.clear();
    if (!o.logo.empty())
        extrato->Logo = o.logo;
    extrato->NumCopias(o.copias > 0 ? o.copias : 1);
    extrato->Filtro = sat::fiNenhum;
    if (o.resumido)
        sat.ImprimirExtratoResumido();
    else
        sat.ImprimirExtrato();
}

} // namespace

void RegistrarVendaSAT(SaleSession &sessao, app::TContexto &) {
    sessao.emissores.Registrar(std::make_unique<EmissorSAT>(ImprimirExtratoDaVenda));
}

} // namespace zv::sale
