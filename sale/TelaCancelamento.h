#pragma once

namespace zv::sale {

// What the item-cancel panel needs of the screen beyond SaleScreen:
// the typed item number selected, and the grid row the cancellation works on shown as selected.
class TelaCancelamento {
public:
    virtual ~TelaCancelamento() = default;
    virtual void SelecionarNumeroItem() = 0;
    virtual void SelecionarLinha(int linha) = 0;
};

} // namespace zv::sale
