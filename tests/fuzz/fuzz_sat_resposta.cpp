// The SAT component on any answer of its library: the answer's fields, and what each command makes of
// them (the sale's and the cancellation's CF-e in base64, the status fields, the logs, a session looked
// up again). The library is the SAT stand-in, loaded as the program loads its own; every command is
// answered by the input through the component's answer events, so the library itself is never asked.
#include "AlvoFuzz.h"

#include "fiscal/sat/FscSAT.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

struct Componente {
    std::string raiz;
    zv::sat::TFscSAT sat;
    std::string resposta;
    long entradas = 0;

    Componente() {
        std::string modelo = (fs::temp_directory_path() / "zvfuzz-sat-XXXXXX").string();
        if (!mkdtemp(modelo.data()))
            std::abort();
        raiz = modelo;
        fs::create_directories(raiz + "/estado");
        std::ofstream(raiz + "/estado/estado.ini") << "cnpjSoftwareHouse=16716114000172\n"
                                                      "cnpjEmitente=11222333000181\n";
        setenv("ZV_DLLSAT_PASTA", (raiz + "/estado").c_str(), 1);
        // Nothing of the run lands in a real data root.
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        sat.ArqSessoes = raiz + "/SessoesSAT.txt";
        sat.Modelo(zv::sat::satDinamico_stdcall);
        sat.NomeDLL(ZV_DLLSAT);
        sat.Config().infCFe_versaoDadosEnt = 0.07;
        sat.Config().EhUTF8(true);
        auto &a = sat.ConfigArquivos();
        a.SalvarCFe = a.SalvarCFeCanc = true;
        a.SalvarEnvio = false;
        pastas();
        sat.OnGetcodigoDeAtivacao = [](std::string &c) { c = "12345678"; };
        const auto devolver = [this](const std::string &, std::string &r) { r = resposta; };
        sat.OnEnviarDadosVenda = devolver;
        sat.OnCancelarUltimaVenda = devolver;
        sat.OnConsultarNumeroSessao = devolver;
        sat.OnConsultaStatusOperacional = [this](std::string &r) { r = resposta; };
        sat.OnExtrairLogs = [this](std::string &r) { r = resposta; };
        sat.OnConsultarSAT = [this](std::string &r) { r = resposta; };
        sat.Inicializar();
    }
    ~Componente() {
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
    void pastas() {
        auto &a = sat.ConfigArquivos();
        a.PastaCFeVenda(raiz + "/Transmitidas");
        a.PastaCFeCancelamento(raiz + "/Cancelamentos");
        a.PastaEnvio(raiz + "/Enviadas");
    }
    // Documents and set-aside answers are filed on disk: emptied now and then in a long run.
    void limpar() {
        if (++entradas % 500 != 0)
            return;
        std::error_code ec;
        for (const char *p : {"/Transmitidas", "/Cancelamentos", "/Enviadas"})
            fs::remove_all(raiz + p, ec);
    }
};

template <class F> void tentar(F &&f) {
    try {
        f();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static Componente c;
    // An empty answer would send the command to the library itself.
    if (tamanho == 0)
        return 0;
    c.resposta = zv::fuzz::Texto(dados, tamanho);
    auto &sat = c.sat;
    tentar([&] { sat.EnviarDadosVenda("<CFe><infCFe versaoDadosEnt=\"0.07\"/></CFe>"); });
    tentar([&] {
        sat.CancelarUltimaVenda(
            "CFe35240311222333000181599000040190000020123459",
            "<CFeCanc><infCFe chCanc=\"CFe35240311222333000181599000040190000020123459\"/>"
            "</CFeCanc>");
    });
    tentar([&] { sat.ConsultarStatusOperacional(); });
    tentar([&] { sat.ConsultarSAT(); });
    tentar([&] { sat.ConsultarNumeroSessao(123456); });
    tentar([&] {
        std::stringstream logs;
        sat.ExtrairLogs(logs);
    });
    c.limpar();
    return 0;
}
