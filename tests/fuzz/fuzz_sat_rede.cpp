// The SAT equipment's network settings file read from disk (TRede::LoadFromFile): whatever it holds, what
// the record writes back from it is XML the record reads again.
#include "AlvoFuzz.h"

#include "fiscal/sat/Rede.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("zv-fuzz-rede-" + std::to_string(getpid()) + ".xml"))
            .string();
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    zv::sat::TRede rede;
    if (!rede.LoadFromFile(arquivo))
        return 0;
    for (const bool apenasAplicacao : {false, true}) {
        const std::string xml = rede.GerarXML(apenasAplicacao);
        zv::sat::TRede relida;
        if (!relida.SetXMLString(xml)) {
            std::fprintf(stderr, "XML escrito não pôde ser lido de volta:\n%s\n", xml.c_str());
            std::abort();
        }
    }
    return 0;
}
