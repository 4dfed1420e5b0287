// The INI readers: the fiscal components' in-memory INI and the program's own settings file.
#include "AlvoFuzz.h"

#include "fiscal/base/IniMemoria.h"
#include "platform/os/Settings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

// Parses the same input twice, first from memory, querying each section it finds for four value
// types, then from a temporary file with fixed keys; a std::exception counts as refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    try {
        zv::base::TIniMemoria ini(texto);
        for (const auto &secao : ini.Secoes()) {
            (void)ini.LerString(secao, "Nome");
            (void)ini.LerInteiro(secao, "Porta", 0);
            (void)ini.LerNumero(secao, "Valor", 0);
            (void)ini.LerBooleano(secao, "Ativo", false);
        }
    } catch (const std::exception &) {
    }
    // Named once per process; the process id keeps parallel runs from overwriting each other's
    // file.
    static const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("zv-fuzz-ini-" + std::to_string(getpid()) + ".ini"))
            .string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Settings opens it.
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
    try {
        zv::platform::os::Settings s(arquivo);
        (void)s.Ler("Atualizacao", "Servidor", "");
        (void)s.LerInteiro("Atualizacao", "Porta", 21);
        (void)s.LerBooleano("Atualizacao", "PermitirSemTLS", false);
    } catch (const std::exception &) {
    }
    return 0;
}
