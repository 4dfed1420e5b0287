// The NF-e component's work on the 30-item NFC-e of tests/fiscal/nfe/data/note-30.json, per note: writing
// the XML, signing (certificate check, signature, QR code and the second writing), and validation against
// the official schema. The data root is a fresh folder with the test certificate store; the signed note
// is not saved, so the figures hold no disk flush.
#include "Nota30.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "platform/os/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

struct Ambiente {
    std::string raiz;
    std::unique_ptr<zv::dfe::TFscNFe> fsc;

    Ambiente() {
        std::string modelo = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
        raiz = mkdtemp(modelo.data());
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        const std::string cmd = "bash " ZV_SOURCE_DIR "/tests/fiscal/dfe/data/gerar-certificados.sh " + raiz +
                                "/c >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("gerar-certificados.sh falhou");
        zv::platform::os::Settings cfg;
        cfg.Gravar("Certificado", "Pasta", raiz + "/c/store");
        cfg.Gravar("Certificado", "Senha", "1234");

        fsc = std::make_unique<zv::dfe::TFscNFe>();
        auto &c = fsc->Configuracoes();
        const auto [id, csc] = zv::bench::CSC30();
        c.Geral().SetModeloDF(zv::nfe::moNFCe);
        c.Geral().SetSSLCryptLib(zv::dfe::cryWinCrypt);
        c.Geral().SetSSLXmlSignLib(zv::dfe::xsLibXml2);
        c.Geral().SetIdCSC(id);
        c.Geral().SetCSC(csc);
        c.Certificados().SetNumeroSerie("AB0001");
        c.Arquivos().SetPathSchemas(ZV_RESOURCES_DIR "/Schemas");
        c.Arquivos().Salvar = false;
        c.WebServices().SetUF("SP");
        c.WebServices().TimeZoneConf().SetModoDeteccao(zv::base::tzPCN);

        auto &nota = fsc->NotasFiscais().Add();
        zv::bench::Preencher(nota.NFe());
        nota.Assinar();
        nota.Validar();
    }
    ~Ambiente() { std::filesystem::remove_all(raiz); }

    zv::dfe::NotaFiscal &Nota() { return fsc->NotasFiscais().Items(0); }
};

Ambiente &ambiente() {
    static Ambiente a;
    return a;
}

void BM_NotaFiscalGerarXML(benchmark::State &state) {
    auto &nota = ambiente().Nota();
    for (auto _ : state)
        benchmark::DoNotOptimize(nota.GerarXML());
}
BENCHMARK(BM_NotaFiscalGerarXML)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_NotaFiscalAssinar(benchmark::State &state) {
    auto &nota = ambiente().Nota();
    for (auto _ : state)
        nota.Assinar();
}
BENCHMARK(BM_NotaFiscalAssinar)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_NotaFiscalValidar(benchmark::State &state) {
    auto &nota = ambiente().Nota();
    for (auto _ : state)
        nota.Validar();
}
BENCHMARK(BM_NotaFiscalValidar)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The three phases one after the other, as a till issues a note: the figure to hold under 1 ms.
void BM_NotaFiscalGerarAssinarValidar(benchmark::State &state) {
    auto &nota = ambiente().Nota();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nota.GerarXML());
        nota.Assinar();
        nota.Validar();
    }
}
BENCHMARK(BM_NotaFiscalGerarAssinarValidar)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
