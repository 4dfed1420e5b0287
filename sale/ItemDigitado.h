#pragma once

// The item number a cashier types in the item panels (cancellation, item discount) and the grid row it
// names.

#include "sale/SaleGrid.h"

#include <QtGlobal>

#include <string>

namespace zv::sale {

// The first `n` characters (not bytes) of a text.
std::string InicioTexto(const std::string &texto, qsizetype n);

// The item number as typed: digits only; anything else (or nothing, or zero) is no number (-1).
int NumeroItemDigitado(const std::string &texto);

// The rows carrying an item number (compared without case): the first of them, -1 when none, and how
// many there are (an item's cancellation or discount line repeats its number).
struct ItemNaGrade {
    int linha = -1;
    int vezes = 0;
};
ItemNaGrade ProcurarItemNaGrade(const SaleGrid &grid, const std::string &item);

} // namespace zv::sale
