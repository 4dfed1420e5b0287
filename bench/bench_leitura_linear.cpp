// Loading that must grow linearly (or as n log n) with its input: a TEF field file written in either key
// order, and a CF-e of many items.
#include "fiscal/sat/CFe.h"
#include "tef/FscTEFArquivo.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Two loading benchmarks that write their input to a temporary file first, time only the loading
// into a new object, and remove the file afterwards. One generates TEF field lines in ascending or
// descending key order; the other reads a signed CF-e through lerArquivo and repeats its first
// item. Running each at two sizes shows how the time grows with the input.
std::string lerArquivo(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A field file of `linhas` lines, keys ascending (0) or descending (1).
void BM_TEFArquivoLeArquivo(benchmark::State &state) {
    const int linhas = static_cast<int>(state.range(0));
    const bool descendente = state.range(1) != 0;
    const fs::path arquivo = fs::temp_directory_path() / ("zv-bench-tef-" + std::to_string(linhas) +
                                                          (descendente ? "-d" : "-a") + ".txt");
    {
        // The inner scope closes the file, so all lines are written out before the first load.
        std::ofstream f(arquivo, std::ios::binary);
        for (int i = 0; i < linhas; ++i) {
            const int n = descendente ? linhas - 1 - i : i;
            f << zv::tef::MontarChaveTEF(n / 1000, n % 1000) << " = valor do campo " << n << "\r\n";
        }
    }
    for (auto _ : state) {
        zv::tef::TFscTEFArquivo a;
        a.LeArquivo(arquivo.string());
        benchmark::DoNotOptimize(a.Count());
    }
    fs::remove(arquivo);
    state.SetItemsProcessed(state.iterations() * linhas);
}
// Ten times the lines should take about ten times as long, in both orders.
BENCHMARK(BM_TEFArquivoLeArquivo)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond);

// The equipment's CF-e with its items repeated up to `itens`.
void BM_CFeLerXmlItens(benchmark::State &state) {
    const int itens = static_cast<int>(state.range(0));
    const std::string base = lerArquivo(ZV_SOURCE_DIR "/tests/fiscal/sat/data/cfe-sat-assinado.xml");
    const size_t ini = base.find("<det nItem=\"1\">");
    // The 6 is the length of the closing tag, so the copied item includes it.
    const size_t fim = base.find("</det>", ini) + 6;
    const std::string det = base.substr(ini, fim - ini);
    std::string dets;
    for (int i = 1; i <= itens; ++i) {
        std::string d = det;
        // The first quoted 1 is the nItem value, as the copy starts at that tag.
        d.replace(d.find("\"1\""), 3, "\"" + std::to_string(i) + "\"");
        dets += d;
    }
    // Everything between the first item and the totals is replaced, so the file's other items do
    // not add to the count.
    const std::string xml = base.substr(0, ini) + dets + base.substr(base.find("<total>"));
    const fs::path arquivo = fs::temp_directory_path() / ("zv-bench-cfe-" + std::to_string(itens) + ".xml");
    std::ofstream(arquivo, std::ios::binary) << xml;
    for (auto _ : state) {
        zv::sat::TCFe cfe;
        cfe.LoadFromFile(arquivo.string());
        // A reader that stopped early would otherwise pass for a fast one.
        if (cfe.Det.Count() != itens)
            state.SkipWithError("itens lidos a menos");
    }
    fs::remove(arquivo);
    state.SetItemsProcessed(state.iterations() * itens);
}
BENCHMARK(BM_CFeLerXmlItens)->Arg(500)->Arg(990)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
