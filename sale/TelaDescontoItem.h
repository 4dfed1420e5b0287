#pragma once

#include <string>

namespace zv::sale {

// What the item-discount panel needs of the screen beyond SaleScreen: its field's text selected, the
// field's display format ("000#" for the item number, "###,###,##0.000" for the value), and the grid
// row the discount works on shown as selected.
class TelaDescontoItem {
public:
    virtual ~TelaDescontoItem() = default;
    virtual void SelecionarTextoDesconto() = 0;
    virtual void FormatoDesconto(const std::string &mascara) = 0;
    virtual void SelecionarLinhaDesconto(int linha) = 0;
};

} // namespace zv::sale
