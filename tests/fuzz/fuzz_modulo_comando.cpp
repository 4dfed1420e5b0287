// The order program's command file (COMANDO{id}.xml) read as the till reads it: the tree, the root, the
// command number and its argument, and the value and reason of a withdrawal or supply.
#include "AlvoFuzz.h"

#include "orders/RotinasModulo.h"
#include "orders/XmlModulo.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    try {
        const zv::orders::NoXml doc = zv::orders::LerXmlTexto(zv::fuzz::Texto(dados, tamanho));
        const std::string tipo = doc.TextoFilho("tipo");
        const std::string texto = doc.TextoFilho("texto");
        (void)zv::orders::LerInteiro(tipo);
        if (const auto separador = texto.find(';'); separador != std::string::npos)
            (void)zv::orders::LerDecimalRegional(texto.substr(0, separador));
    } catch (const std::exception &) {
    }
    return 0;
}
