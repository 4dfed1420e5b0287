// The DANFC-e of an authorised 30-item NFC-e: datasets filled, 80 mm roll prepared with its QR code,
// and the PDF written, per note.

#include "printing/FscNFeDANFCEFR.h"

#include "platform/os/Processo.h"
#include "tests/printing/NotaDanfe.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_DanfcePdf30Itens(benchmark::State &state) {
    std::string modelo = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
    const std::string pasta = mkdtemp(modelo.data());
    zv::printing::TFscNFeDANFCEFR d;
    d.FastFile(ZV_RESOURCES_DIR "/Report/DANFeNFCe.fr3");
    d.MostraPreview = false;
    d.PathPDF(pasta);
    auto nota = zv::test::NotaAutorizada(30);
    for (auto _ : state) {
        d.ImprimirDANFEPDF(nota.get());
        benchmark::DoNotOptimize(d.ArquivoPDF());
    }
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_DanfcePdf30Itens)->Unit(benchmark::kMillisecond);

void BM_DanfcePreparo30Itens(benchmark::State &state) {
    zv::printing::TFscNFeDANFCEFR d;
    d.FastFile(ZV_RESOURCES_DIR "/Report/DANFeNFCe.fr3");
    auto nota = zv::test::NotaAutorizada(30);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Dados().PrepareReport(nota.get()));
}
BENCHMARK(BM_DanfcePreparo30Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv); // fonts and PDF painting
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
