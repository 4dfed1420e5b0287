#pragma once

// The confirmed coupon as the NFC-e build's input.
//
// An item's Desconto and Acrescimo mean "per unit" for a price changed at item entry and "for the line"
// for an item discount (ItemCupom::descontoDoItem). The document takes neither as it stands: each line's
// discount or surcharge is what separates quantity times price from what the line really costs, and the
// coupon's own discount or surcharge is what separates the lines from the amount to pay. So the note's vNF is
// always what the customer pays.

#include "sale/Cupom.h"
#include "sale/MontaNFCe.h"

#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct AjustesEmissao;

// The live items of the coupon with their discount and surcharge as amounts for the line. casas is the
// build's decimals (2, or 3 with CONFERE_CASA_DECIMAL).
std::vector<NFCeLinha> LinhasNFCe(const Cupom &cupom, int casas);

// What the lines cost together (quantity times price less the lines' discounts plus their surcharges).
base::Currency ValorLinhasNFCe(const std::vector<NFCeLinha> &linhas, int casas);

// The coupon's own discount or surcharge beside its lines (e.Linhas, already made): what separates them
// from the amount to pay (totalPagar), or without it the coupon's own values less the item discounts the
// lines already carry.
void DescAcreDoCupom(NFCeEntrada &e, const Cupom &cupom, int casas);

// Everything the build needs: the coupon's items, amounts, payments and consumer, with the till's issuer
// and settings as the sale's confirmation read them; products and tax rows are read on db. The coupon's
// totalPagar is the amount to pay of the closing panel (freight not included) and its troco the change; a
// totalPagar of 0 or less takes the coupon's own discount and surcharge instead (less the item discounts
// its lines already carry).
NFCeEntrada EntradaNFCe(const Cupom &cupom, const AjustesEmissao &ajustes, platform::db::Conexao &db);

} // namespace zv::sale
