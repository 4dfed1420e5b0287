// Signing and schema validation of one 30-item NFC-e (the benchmark note), per note: signing with an
// A1 certificate already loaded, and validation against the official nfe_v4.00.xsd.

#include "fiscal/dfe/DFeSSL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// The macro must expand to a string literal, since the path is joined to it by literal
// concatenation at compile time.
const std::string kSchemaNFe = ZV_RESOURCES_DIR "/Schemas/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd";

std::string lerArquivo(const std::string &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test certificate store, made once with openssl in a temporary folder.
struct Ambiente {
    std::string pasta;
    std::unique_ptr<zv::dfe::TDFeSSL> ssl;
    // The unsigned note is the input of the signing benchmark. Its signed form is made once in the
    // constructor, so the validation benchmark never pays for a signature.
    std::string nota;
    std::string assinada;

    Ambiente() {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string
        // rather than a literal.
        std::string modelo = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
        pasta = mkdtemp(modelo.data());
        const std::string cmd = "bash " ZV_SOURCE_DIR "/tests/fiscal/dfe/data/gerar-certificados.sh " +
                                pasta + "/c >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("gerar-certificados.sh falhou");
        ssl = std::make_unique<zv::dfe::TDFeSSL>();
        // Libraries, store folder, serial number and password are all set before
        // CarregarCertificado, and the first signature comes only after it.
        ssl->SetSSLCryptLib(zv::dfe::cryWinCrypt);
        ssl->SetSSLXmlSignLib(zv::dfe::xsLibXml2);
        ssl->PastaCertificados = pasta + "/c/store";
        ssl->SetNumeroSerie("AB0001");
        ssl->SetSenha("1234");
        ssl->CarregarCertificado();
        nota = lerArquivo(ZV_SOURCE_DIR "/tests/fiscal/dfe/data/nfce-30.xml");
        assinada = ssl->Assinar(nota, "NFe", "infNFe");
    }
    ~Ambiente() { std::filesystem::remove_all(pasta); }
};

Ambiente &ambiente() {
    // Built on the first call and shared by both benchmarks. Each fetches it before its loop,
    // which keeps certificate creation and loading out of the timings; the folder goes when the
    // static is destroyed at exit.
    static Ambiente a;
    return a;
}

void BM_AssinarNFCe30(benchmark::State &state) {
    auto &a = ambiente();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ssl->Assinar(a.nota, "NFe", "infNFe"));
}
BENCHMARK(BM_AssinarNFCe30)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ValidarNFCe30(benchmark::State &state) {
    auto &a = ambiente();
    std::string msg;
    for (auto _ : state)
        if (!a.ssl->Validar(a.assinada, kSchemaNFe, msg))
            state.SkipWithError(msg.c_str());
}
BENCHMARK(BM_ValidarNFCe30)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace
BENCHMARK_MAIN();
