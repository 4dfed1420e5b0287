// The archiver's listing of a downloaded archive ("7z l -slt"), read for its entries before anything
// is extracted: refused, or the size it expands to.
#include "AlvoFuzz.h"

#include "app/Atualizador.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    try {
        if (zv::app::ConferirListagem7z(zv::fuzz::Texto(dados, tamanho), "a.zip") < 0)
            std::abort();
    } catch (const zv::app::EAtualizacao &) {
    }
    return 0;
}
