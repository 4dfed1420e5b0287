// The fiscal printers' libraries' answers and the day's summary they leave in Retorno.txt (read at fixed
// columns), for the four brands: the input is the scenario the stand-in libraries answer from (return
// codes, status bytes, every buffer, Retorno.txt), and every read routine runs on it.
#include "AlvoFuzz.h"

#include "printing/raw/RotinasECF.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const fs::path raiz = fs::temp_directory_path() / ("zv-fuzz-ecf-" + std::to_string(getpid()));
    static const std::string cenario = (raiz / "cenario.txt").string();
    static zv::printing::TRotinasECF *ecf = [] {
        fs::create_directories(raiz);
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        setenv("ZV_ECF_CENARIO", cenario.c_str(), 1);
        auto *e = new zv::printing::TRotinasECF([] { return zv::printing::Fiscal; });
        e->PastaBibliotecas = ZV_ECF_STANDINS;
        return e;
    }();
    // The stand-ins' call log writes wherever its key names: never taken from the input.
    std::istringstream in(zv::fuzz::Texto(dados, tamanho));
    std::string texto;
    for (std::string linha; std::getline(in, linha);)
        if (!linha.starts_with("diario"))
            texto += linha + "\n";
    std::ofstream(cenario, std::ios::binary | std::ios::trunc) << texto;
    std::error_code ec;
    fs::remove(raiz / "Retorno.txt", ec);

    using R = void (zv::printing::TRotinasECF::*)(int, std::string &);
    static constexpr R leituras[] = {
        &zv::printing::TRotinasECF::NumeroSerieECF,
        &zv::printing::TRotinasECF::NumeroCupomECF,
        &zv::printing::TRotinasECF::ContadorCupomFiscalECF,
        &zv::printing::TRotinasECF::ContadorRelatoriosGerenciaisECF,
        &zv::printing::TRotinasECF::NumeroOperacoesNaoFiscaisECF,
        &zv::printing::TRotinasECF::DataHoraECF,
        &zv::printing::TRotinasECF::CupomFiscalAbertoECF,
        &zv::printing::TRotinasECF::GrandeTotalECF,
        &zv::printing::TRotinasECF::VendaBrutaECF,
        &zv::printing::TRotinasECF::DadosUltimaReducaoECF,
        &zv::printing::TRotinasECF::VerificaRetornoECF,
        &zv::printing::TRotinasECF::FechaPortaECF,
        &zv::printing::TRotinasECF::FechaRelatorioGerencialECF,
    };
    for (int marca = 1; marca <= 4; ++marca) {
        for (const R r : leituras) {
            std::string resposta;
            (ecf->*r)(marca, resposta);
        }
        std::string resposta;
        ecf->AbreRelatorioGerencialECF(marca, "LINHA", resposta);
    }
    return 0;
}
