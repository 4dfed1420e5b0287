// The full SAT receipt of a 30-item CF-e laid out and written to PDF, as the till exports it.
#include "PastasBench.h"
#include "fiscal/base/datahora.h"
#include "fiscal/sat/CFe.h"
#include "platform/os/Processo.h"
#include "printing/FscSATExtratoFortes.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace zv;
using base::Currency;

namespace {

// Fills the receipt with fixed values, so each run lays out the same content. Line values and
// totals are set by hand: changing an item's price, quantity or discount means updating the totals
// below to match.
void PreencherCFe30(sat::TCFe &cfe) {
    cfe.infCFe.ID = "35261211222333000181599000040190000011602370";
    auto &ide = cfe.ide;
    ide.nCFe = 160237;
    ide.nserieSAT = 900004019;
    ide.tpAmb = base::taProducao;
    ide.dEmi(base::CodificarDataHora(2026, 12, 14, 10, 30, 0));
    ide.hEmi(base::CodificarDataHora(2026, 12, 14, 10, 30, 0));
    ide.assinaturaQRCODE = std::string(344, 'A');
    auto &e = cfe.Emit;
    e.CNPJ = "11222333000181";
    e.IE = "111111111111";
    e.xNome = "MERCADO DEMONSTRACAO LTDA";
    e.xFant = "MERCADO DEMO";
    e.EnderEmit.xLgr = "AVENIDA PAULISTA";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xBairro = "BELA VISTA";
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.CEP = 1310100;
    e.cRegTrib = base::RTSimplesNacional;
    double total = 0;
    for (int i = 1; i <= 30; ++i) {
        auto &d = cfe.Det.New();
        d.nItem = i;
        d.Prod.cProd = std::to_string(1000 + i);
        d.Prod.cEAN = "7891000315507";
        d.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
        d.Prod.uCom = "UN";
        // 2 units at 3.25 give the 6.50 set as vProd.
        d.Prod.qCom = Currency(2);
        d.Prod.vUnCom = 3.25;
        d.Prod.vProd = Currency::FromDouble(6.5);
        // Items 3, 6, 9 up to 30 carry a discount, so the layout meets lines both with and without
        // one.
        d.Prod.vDesc = Currency::FromDouble(i % 3 == 0 ? 0.10 : 0);
        d.Imposto.vItem12741 = Currency::FromDouble(0.78);
        // Adds the item net of discount: 20 items at 6.50 plus 10 at 6.40 make 194.00.
        total += 6.5 - (i % 3 == 0 ? 0.10 : 0);
    }
    // 30 x 6.50 = 195 gross, less 10 x 0.10 = 1 of discount, agrees with the accumulated total; 30
    // x 0.78 gives the 23.4 below.
    cfe.Total.ICMSTot.vProd = Currency::FromDouble(195);
    cfe.Total.ICMSTot.vDesc = Currency::FromDouble(1);
    cfe.Total.vCFe = Currency::FromDouble(total);
    cfe.Total.vCFeLei12741 = Currency::FromDouble(23.4);
    auto &mp = cfe.Pagto.New();
    mp.cMP = base::mpDinheiro;
    mp.vMP = Currency::FromDouble(200);
    // Change from the 200 paid in cash: 200 - 194 = 6.
    cfe.Pagto.vTroco = Currency::FromDouble(200 - total);
    cfe.InfAdic.infCpl = "OBRIGADO PELA PREFERENCIA;www.zorvanatec.com.br";
}

// The folder, receipt and printer settings are prepared before the loop, so only the export is
// timed. The same receipt and printer objects serve each iteration.
void BM_ExtratoSAT30ItensPdf(benchmark::State &state) {
    const std::string pasta = bench::PastaTemporaria();
    sat::TCFe cfe;
    PreencherCFe30(cfe);
    printing::TFscSATExtratoFortes extrato;
    extrato.LarguraBobina = 250;
    extrato.MostraPreview = false;
    extrato.Filtro = sat::fiPDF;
    extrato.PathPDF(pasta + "/");
    for (auto _ : state) {
        extrato.ImprimirExtrato(&cfe);
        // Using the resulting path's data keeps the compiler from discarding it as unused.
        benchmark::DoNotOptimize(extrato.ArquivoPDF().data());
    }
    // With an error code, a failed removal doesn't throw and leaves the measured result standing.
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
}
// Reports the statistics of five repetitions instead of each one; the function runs anew for each,
// with its own setup and cleanup.
BENCHMARK(BM_ExtratoSAT30ItensPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already in the environment wins; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv); // fonts and PDF painting
    // Qt has already taken its own options out of argv, leaving the rest for the benchmark flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
