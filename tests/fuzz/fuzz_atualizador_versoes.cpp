// The update server's listing of a release folder, split into names as the FTP client splits it: the
// version the updater picks is one of the names, a positive number and a plain folder name (so the folder
// it downloads from stays under the release folder), and every name it takes as a file's is plain.
#include "AlvoFuzz.h"

#include "app/Atualizador.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::vector<std::string> nomes;
    std::istringstream in(zv::fuzz::Texto(dados, tamanho));
    for (std::string linha; std::getline(in, linha);) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (!linha.empty())
            nomes.push_back(linha);
    }
    const std::string versao = zv::app::VersaoMaisNova(nomes);
    if (!versao.empty()) {
        const bool listada = std::find(nomes.begin(), nomes.end(), versao) != nomes.end();
        if (!listada || !(zv::app::NumeroVersao(versao) > 0) || !zv::app::NomeArquivoSimples(versao)) {
            std::fprintf(stderr, "versão escolhida: \"%s\"\n", versao.c_str());
            std::abort();
        }
    }
    for (const auto &nome : nomes) {
        if (!zv::app::NomeArquivoSimples(nome))
            continue;
        if (nome == "." || nome == ".." || nome.find_first_of("/\\") != std::string::npos) {
            std::fprintf(stderr, "nome aceito: \"%s\"\n", nome.c_str());
            std::abort();
        }
    }
    return 0;
}
