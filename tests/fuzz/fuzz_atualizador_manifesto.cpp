// SHA256SUMS of a release folder as the updater reads it: every name it keeps has a digest of 64
// lower-case hex digits.
#include "AlvoFuzz.h"

#include "app/Atualizador.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    for (const auto &[nome, resumo] : zv::app::LerManifesto(zv::fuzz::Texto(dados, tamanho))) {
        if (nome.empty() || resumo.size() != 64 ||
            resumo.find_first_not_of("0123456789abcdef") != std::string::npos)
            std::abort();
    }
    return 0;
}
