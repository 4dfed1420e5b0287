// The order program's customer file (CLI.xml) and stock movements (MOVESTQ.xml): the tree, the
// customer's fields by name, and each movement's product code and quantity.
#include "AlvoFuzz.h"

#include "orders/RotinasModulo.h"
#include "orders/XmlModulo.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::orders::NoXml doc;
    try {
        doc = zv::orders::LerXmlTexto(zv::fuzz::Texto(dados, tamanho));
    } catch (const std::exception &) {
        return 0;
    }
    for (const char *campo : {"nome", "cpf", "cep", "endereco", "numero", "complemento", "bairro", "cidade",
                              "uf", "telefone1", "telefone2"})
        if (const zv::orders::NoXml *f = doc.Filho(campo))
            (void)f->texto.size();
    for (const auto &movimento : doc.filhos) {
        if (movimento.filhos.size() < 2)
            continue;
        try {
            (void)zv::orders::LerInteiro(movimento.filhos[0].texto);
            (void)zv::orders::LerDecimalRegional(movimento.filhos[1].texto);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
