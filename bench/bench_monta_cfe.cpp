// The 30-item CF-e of tests/fiscal/nfe/data/note-30.json built from its coupon and its sale data written,
// as the SAT sale does before handing them to the equipment (no file, no library call).
#include "bench/Cupom30.h"
#include "fiscal/base/datahora.h"
#include "fiscal/sat/CFe.h"
#include "sale/MontaCFe.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zv;
using namespace zv::sale;

namespace {

using Cupom = bench::Cupom30;

void BM_MontaCFe30Itens(benchmark::State &state) {
    Cupom cupom;
    cupom.e.Emitente.CRT = "1";
    for (auto _ : state) {
        sat::TCFe cfe;
        // What the SAT component's configuration puts in first.
        cfe.ide.CNPJ = "16716114000172";
        cfe.ide.signAC = "ASSINATURA-DO-AC";
        cfe.ide.numeroCaixa = 1;
        cfe.infCFe.versaoDadosEnt = base::Currency::FromDouble(0.08);
        cfe.IdentarXML = true;
        CFeMontagem m;
        PreencheCFe("123", cupom.e, cfe, m);
        const std::string dados = cfe.GerarXML(true);
        benchmark::DoNotOptimize(dados.data());
    }
}
BENCHMARK(BM_MontaCFe30Itens)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
