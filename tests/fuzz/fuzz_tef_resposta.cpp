// A TEF response file as the card program leaves it, read into its fields and properties.
#include "AlvoFuzz.h"

#include "tef/FscTEFDResp.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    // The process id in the name keeps fuzzing processes running side by side from overwriting
    // each other's input.
    static const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("zv-fuzz-tef-" + std::to_string(getpid()) + ".001"))
            .string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LeArquivo opens it.
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    // An exception derived from std::exception counts as a normal refusal of bad input.
    try {
        zv::tef::TFscTEFDResp resp;
        resp.LeArquivo(arquivo);
        for (int i = 0; i < resp.Conteudo.Count(); ++i)
            (void)resp.Conteudo.Linha(i).Informacao().AsString();
        (void)resp.LeInformacao(1, 0).AsInteger();
        (void)resp.LeInformacao(3, 0).AsFloat();
    } catch (const std::exception &) {
    }
    return 0;
}
