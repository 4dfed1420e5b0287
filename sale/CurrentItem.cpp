/*
 * Resets the consumer texts through references, so the module's own variables change.
 */
#include "sale/CurrentItem.h"

namespace zv::sale {

void Consumer::PadraoLimpeza() {
    for (std::string *s : {&Placa, &Km, &NomeVendedorCupom, &ConsumidorCPF, &ConsumidorEndereco})
        s->clear();
    ConsumidorNome = "CONSUMIDOR FINAL";
}

} // namespace zv::sale
