#include "sale/screen/VendaSAT.h"

#include "fiscal/sat/FscSAT.h"
#include "printing/FscSATExtratoReportClass.h"
#include "sale/CancelamentoSAT.h"
#include "sale/EmissorSAT.h"
#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"

#include <memory>
#include <stdexcept>
#include <utility>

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

void RegistrarVendaSAT(SaleSession &sessao, app::TContexto &ctx) {
    sessao.emissores.Registrar(std::make_unique<EmissorSAT>(ctx, ImprimirExtratoDaVenda));
    // A SAT sale is cancelled on the equipment; its cancellation receipt follows the record of the coupon
    // cancelled, and only then is the mark of the ask dropped.
    auto ultimo = std::make_shared<CancelamentoCFe>();
    sessao.cancelamento.CancelarSAT = [&sessao,
                                       ultimo](const std::string &arquivo) -> RespostaCancelamentoSAT {
        auto &sat = sessao.dados().FscSAT;
        if (!sat)
            return {false, "Cancelamento de CF-e SAT indisponível neste caixa!"};
        *ultimo = CancelaCFe(*sat, arquivo);
        return {ultimo->cancelado, ultimo->mensagem, ultimo->respondido && !ultimo->cancelado};
    };
    sessao.cancelamento.CancelamentoSATGravado = [&sessao, &ctx, ultimo](const std::string &arquivo) {
        EsqueceCancelamentoCFe(arquivo);
        auto &sat = sessao.dados().FscSAT;
        if (!sat || !std::exchange(ultimo->imprimivel, false)) {
            ctx.logs.Log("Extrato de cancelamento do SAT não impresso (cancelamento ilegível): " + arquivo);
            return;
        }
        try {
            ImprimeCancelamentoCFe(*sat);
        } catch (const std::exception &e) {
            ctx.logs.Log(std::string("Extrato de cancelamento do SAT não impresso: ") + e.what());
        }
    };
}

} // namespace zv::sale
