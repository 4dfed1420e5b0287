#pragma once

// The receipt document of a sale session: GeraComprovante as the finishing of the sale runs it, with the
// session's display, log, message box and document state.

#include "sale/Comprovante.h"

namespace zv::sale {

class SaleSession;

// Builds the open coupon (number COO) as an NFC-e and saves it unsigned as "CP" + COO + ".xml" in
// PASTA_XML_COMPROVANTES, copied into the outbox when the till synchronises with the web module. Leaves
// the session's document state as a receipt: not authorised, issued without the authority
// (NFCeContingencia), NumeroNFCe the coupon number. totalPagar and troco are the closing panel's amount
// to pay and change (see EntradaNFCe).
ComprovanteResultado GeraComprovante(SaleSession &sessao, nfe::TNFe &nota, double totalPagar, double troco);

} // namespace zv::sale
