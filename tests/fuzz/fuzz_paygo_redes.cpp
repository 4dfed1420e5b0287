// The PayGo networks file (RedesPayGo.txt) a store may leave in the program folder, read from disk as the
// till reads it, every network looked up again by its code and its PayGo Web name, and a card result
// naming a network of the file read into the response's fields.
#include "AlvoFuzz.h"

#include "tef/FscTEFPayGoComum.h"
#include "tef/FscTEFPayGoRedes.h"
#include "tef/FscTEFResp.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const std::string arquivo = (std::filesystem::temp_directory_path() /
                                        ("zv-fuzz-redes-" + std::to_string(getpid())) / "RedesPayGo.txt")
                                           .string();
    static const bool pasta =
        std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path());
    (void)pasta;
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    try {
        zv::tef::TFscTEFPayGoTabelaRedes redes(arquivo);
        redes.Load();
        for (int i = 0; i < redes.Count(); ++i) {
            const auto &r = redes.Items(i);
            // The first network of that code, which may be an earlier line.
            const auto *porCodigo = redes.Find(r.Codigo);
            if (!porCodigo || porCodigo->Codigo != r.Codigo)
                std::abort();
            if (!r.NomePGWeb.empty() && !redes.FindPGWeb(r.NomePGWeb))
                std::abort();
        }
        // A card result from each network the file names for PayGo Web: its acquirer's code and CNPJ
        // go into the fiscal document's card fields.
        for (int i = 0; i < redes.Count() && i < 8; ++i) {
            const auto &r = redes.Items(i);
            if (r.NomePGWeb.empty())
                continue;
            zv::tef::TFscTEFResp resp;
            resp.Conteudo.GravaInformacao(53, 0, r.NomePGWeb); // PWINFO_AUTHSYST
            resp.Conteudo.GravaInformacao(37, 0, "1000");      // PWINFO_TOTAMNT
            resp.Conteudo.GravaInformacao(41, 0, "1");         // PWINFO_CARDTYPE
            zv::tef::ConteudoToPropertyPayGoWeb(resp, redes);
        }
    } catch (const std::exception &) {
    }
    return 0;
}
