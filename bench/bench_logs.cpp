// How long one program-log line costs a caller, with a log near its limit (the worst case: the file
// is counted on every call) and on the display log, which only appends.

#include "bench/PastasBench.h"
#include "platform/os/Logs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void BM_LogNearLimit(benchmark::State &state) {
    const std::string pasta = zv::bench::PastaTemporaria();
    zv::platform::os::ProgramLogs logs(pasta);
    for (int i = 0; i < 2990; ++i)
        logs.Log("Registro de item 7891234567895 quantidade 1,000 valor 10,00");
    for (auto _ : state)
        logs.Log("Registro de item 7891234567895 quantidade 1,000 valor 10,00");
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_LogNearLimit)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LogDisplay(benchmark::State &state) {
    const std::string pasta = zv::bench::PastaTemporaria();
    zv::platform::os::ProgramLogs logs(pasta);
    for (auto _ : state)
        logs.LogDisplay("TOTAL: 1.234,56");
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_LogDisplay)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
