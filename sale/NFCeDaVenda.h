#pragma once

// The open coupon of a sale session as the NFC-e build's input, and the build as the sale runs it.
//
// The grid's Desconto and Acrescimo columns mean "per unit" for a price changed at item entry and
// "for the line" for an item discount (which adds its own discount row with the item's number). The
// document takes neither as it stands: each line's discount or surcharge is what separates quantity
// times price from what the line really costs, and the coupon's own discount or surcharge is what
// separates the lines from the amount to pay. So the note's vNF is always what the customer pays.

#include "sale/MontaNFCe.h"

#include <string>
#include <vector>

namespace zv::sale {

class SaleGrid;
class SaleSession;

// The live item lines of the grid with their discount and surcharge as amounts for the line. casas is
// the build's decimals (2, or 3 with CONFERE_CASA_DECIMAL).
std::vector<NFCeLinha> LinhasNFCe(const SaleGrid &grid, int casas);

// What the lines cost together (quantity times price less the lines' discounts plus their surcharges).
double ValorLinhasNFCe(const std::vector<NFCeLinha> &linhas, int casas);

// Everything the build needs from the session, the till's tables and settings. totalPagar is the
// amount to pay of the closing panel (ed_total_pagar, freight not included) and troco the change
// (ed_troco); a totalPagar of 0 or less takes the coupon's DescontoCupom and AcrescimoCupom instead
// (less the item discounts the grid already carries).
NFCeEntrada EntradaNFCe(SaleSession &sessao, double totalPagar, double troco);

// MontaNFCe of the sale screen: builds the coupon's note into nota (a new note); false when it failed,
// the cause written to the program log.
bool MontaNFCe(SaleSession &sessao, const std::string &numero, nfe::TNFe &nota, NFCeMontagem &m,
               double totalPagar, double troco);

} // namespace zv::sale
