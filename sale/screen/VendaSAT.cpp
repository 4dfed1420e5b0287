#include "sale/screen/VendaSAT.h"

#include "app/DANFCe.h"
#include "fiscal/sat/FscSAT.h"
#include "printing/FscSATExtratoFortes.h"
#include "sale/CancelamentoSAT.h"
#include "sale/EmissorSAT.h"
#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"

#include <QPrinterInfo>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zv::sale {

namespace {

printing::TFscSATExtratoReportClass &ExtratoDo(sat::TFscSAT &sat) {
    auto *extrato = dynamic_cast<printing::TFscSATExtratoReportClass *>(sat.Extrato());
    if (!extrato)
        throw std::runtime_error("Nenhum componente \"FscSATExtrato\" associado");
    return *extrato;
}

// A printer the receipt reaches: its print file, or the system's default printer.
bool ExtratoTemImpressora(printing::TFscSATExtratoReportClass &extrato) {
    const auto *fortes = dynamic_cast<printing::TFscSATExtratoFortes *>(&extrato);
    return (fortes && !fortes->ArquivoImpressao.empty()) || !QPrinterInfo::defaultPrinter().isNull();
}

// Prints a SAT receipt on the system's current printer; a till without one keeps it as a PDF in the PDF
// folder instead (under "SAT"), and the log names the file.
void ImprimirOuPdf(app::TContexto &ctx, printing::TFscSATExtratoReportClass &extrato,
                   const std::function<void()> &imprimir) {
    extrato.Impressora.clear();
    const bool pdf = !ExtratoTemImpressora(extrato);
    extrato.Filtro = pdf ? sat::fiPDF : sat::fiNenhum;
    if (pdf)
        extrato.PathPDF(app::PastaPDF());
    try {
        imprimir();
    } catch (...) {
        extrato.Filtro = sat::fiNenhum;
        throw;
    }
    extrato.Filtro = sat::fiNenhum;
    if (pdf)
        ctx.logs.Log("Sem impressora: extrato do CF-e gravado em " + extrato.ArquivoPDF());
}

// The SAT receipt after a sale, with the store's logo when its file exists, full or short as the till is
// set.
void ImprimirExtratoDaVenda(app::TContexto &ctx, sat::TFscSAT &sat, const ImpressaoDocumento &o) {
    auto &extrato = ExtratoDo(sat);
    if (!o.logo.empty())
        extrato.Logo = o.logo;
    extrato.NumCopias(o.copias > 0 ? o.copias : 1);
    ImprimirOuPdf(ctx, extrato, [&] {
        if (o.resumido)
            sat.ImprimirExtratoResumido();
        else
            sat.ImprimirExtrato();
    });
}

} // namespace

void RegistrarVendaSAT(SaleSession &sessao, app::TContexto &ctx) {
    sessao.emissores.Registrar(std::make_unique<EmissorSAT>(
        ctx, [&ctx](sat::TFscSAT &sat, const DocumentoEmitido &, const ImpressaoDocumento &o) {
            ImprimirExtratoDaVenda(ctx, sat, o);
        }));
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
            ImprimirOuPdf(ctx, ExtratoDo(*sat), [&] { ImprimeCancelamentoCFe(*sat); });
        } catch (const std::exception &e) {
            ctx.logs.Log(std::string("Extrato de cancelamento do SAT não impresso: ") + e.what());
        }
    };
}

} // namespace zv::sale
