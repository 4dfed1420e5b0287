#pragma once

#include "sale/Ports.h"

namespace zv::sale {

// What the item entry needs of the screen beyond SaleScreen: the item edits' read-only state, the entry
// line's text selected and the Enter key pressed for the operator after a product search.
class TelaEntradaItem {
public:
    virtual ~TelaEntradaItem() = default;
    virtual void SomenteLeitura(CampoItem campo, bool somenteLeitura) = 0;
    virtual void SelecionarEntrada() = 0;
    // Enter in the barcode field, as if typed (the product search hands its product over this way).
    virtual void SimularEnter() = 0;
};

} // namespace zv::sale
