#pragma once

// The item number a cashier types in the item panels (cancellation, item discount) and the coupon's item
// it names.

#include "sale/Cupom.h"
#include "sale/SaleGrid.h"

#include <QtGlobal>

#include <string>

namespace zv::sale {

inline constexpr const char *kMsgItemNaoEncontrado = "ITEM NÃO ENCONTRADO!";
// The keys the item panels' fields answer.
inline constexpr char kTeclaEnter = '\r';
inline constexpr char kTeclaEsc = '\x1b';

// The first `n` characters (not bytes) of a text.
std::string InicioTexto(const std::string &texto, qsizetype n);

// The item number as typed: digits only; anything else (or nothing, or zero) is no number (-1).
int NumeroItemDigitado(const std::string &texto);

// The coupon's item of a typed number: null when the coupon (or its grid) has none; `repetido` when it was
// cancelled or given its own discount since (a later line of the grid repeats its number); `linha` the grid
// row of the item's own line, which the panel selects.
struct ItemProcurado {
    const ItemCupom *item = nullptr;
    bool repetido = false;
    int linha = -1;
};
ItemProcurado ProcurarItem(const Cupom &cupom, const SaleGrid &grid, int numero);

} // namespace zv::sale
