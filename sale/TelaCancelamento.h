#pragma once

#include <string>

namespace zv::sale {

// What the supervisor password panel and the item-cancel panel need of the screen beyond SaleScreen:
// a field's text selected, and the grid row the cancellation works on shown as selected.
class TelaCancelamento {
public:
    virtual ~TelaCancelamento() = default;
    virtual void SelecionarTexto(const std::string &controle) = 0;
    virtual void SelecionarLinha(int linha) = 0;
};

} // namespace zv::sale
