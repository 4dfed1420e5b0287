// Building the 30-item NFC-e of tests/fiscal/nfe/data/note-30.json from its coupon: the sale's lines,
// products and payment as the build receives them, then the model filled (no file, no service).
#include "bench/Cupom30.h"
#include "sale/MontaNFCe.h"

#include <benchmark/benchmark.h>

using namespace zv;
using namespace zv::sale;

namespace {

using Cupom = bench::Cupom30;

void BM_MontaNFCe30Itens(benchmark::State &state) {
    const Cupom cupom;
    for (auto _ : state) {
        nfe::TNFe nota;
        NFCeMontagem m;
        PreencheNFCe("123", cupom.e, nota, m);
        benchmark::DoNotOptimize(nota.Total.ICMSTot.vNF);
    }
}
BENCHMARK(BM_MontaNFCe30Itens)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
