// The order program's sale order (ENV{id}.xml): the tree and the order read by position.
#include "AlvoFuzz.h"

#include "orders/PedidoVenda.h"
#include "orders/XmlModulo.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    try {
        const zv::orders::PedidoModulo pedido =
            zv::orders::LerPedidoModulo(zv::orders::LerXmlTexto(zv::fuzz::Texto(dados, tamanho)));
        for (const auto &b : pedido.Bebidas)
            (void)b.CodigoBarras();
        (void)pedido.NomeCliente();
    } catch (const std::exception &) {
    }
    return 0;
}
