// The NF-e reader on any text: a stored note or authorised nfeProc read back.
#include "AlvoFuzz.h"

#include "fiscal/nfe/NFeR.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::nfe::TNFe nfe;
    zv::nfe::TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = zv::fuzz::Texto(dados, tamanho);
    try {
        leitor.LerXml();
    } catch (const std::exception &) {
    }
    return 0;
}
