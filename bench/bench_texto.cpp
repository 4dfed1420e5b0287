// Formatting and rounding run for every receipt line and XML field.
#include "fiscal/base/texto.h"

#include <benchmark/benchmark.h>

using namespace zv::base;

static void BM_FormatarValorBr(benchmark::State &state) {
    double v = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatarValorBr(v));
        // The value changes on each pass (1234.5, then about 1234.51), so the call cannot be
        // reduced to one precomputed result.
        v += 0.01;
    }
}
BENCHMARK(BM_FormatarValorBr);

static void BM_FormatarValorBrTresCasas(benchmark::State &state) {
    double v = 0.125;
    for (auto _ : state) {
        // The mask is built inside the loop, so its cost is part of the time.
        benchmark::DoNotOptimize(FormatarValorBr(v, MascaraDecimais(3, true)));
        v += 0.001;
    }
}
BENCHMARK(BM_FormatarValorBrTresCasas);

static void BM_ArredondarABNT(benchmark::State &state) {
    // Starts on a decimal tie for two places, then moves off it: 2.3451, 2.3452.
    double v = 2.345;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArredondarABNT(v, 2));
        v += 0.0001;
    }
}
BENCHMARK(BM_ArredondarABNT);

BENCHMARK_MAIN();
