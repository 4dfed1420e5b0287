// The CF-e readers on any text: the sale's CF-e and the cancellation's.
#include "AlvoFuzz.h"

#include "fiscal/sat/CFe.h"
#include "fiscal/sat/CFeCanc.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    try {
        zv::sat::TCFe cfe;
        cfe.AsXMLString(texto);
    } catch (const std::exception &) {
    }
    try {
        zv::sat::TCFeCanc canc;
        canc.AsXMLString(texto);
    } catch (const std::exception &) {
    }
    return 0;
}
