// A scale's answer read by every model's rule.
#include "AlvoFuzz.h"

#include "devices/FscBAL.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    const std::string resposta = zv::fuzz::Texto(dados, tamanho);
    // Starts just past balNenhum and includes balLenkeLK2500. Each model gets a fresh TFscBAL, so
    // nothing carries over between them, and one that throws doesn't keep the rest from running.
    for (int m = zv::devices::balNenhum + 1; m <= zv::devices::balLenkeLK2500; ++m) {
        try {
            zv::devices::TFscBAL bal;
            bal.SetModelo(static_cast<zv::devices::TFscBALModelo>(m));
            (void)bal.InterpretarRepostaPeso(resposta);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
