#pragma once

// The receipt document of a sale session: GeraComprovante as the finishing of the sale runs it, with the
// session's display, log, message box and document state.

#include "sale/Comprovante.h"

namespace zv::sale {

class SaleSession;
struct Cupom;

// Builds the confirmed coupon (number COO) as an NFC-e and saves it unsigned as "CP" + COO + ".xml" in
// PASTA_XML_COMPROVANTES, copied into the outbox when the till synchronises with the web module. Leaves
// the session's document state as a receipt: not authorised, issued without the authority
// (NFCeContingencia), NumeroNFCe the coupon number.
ComprovanteResultado GeraComprovante(SaleSession &sessao, nfe::TNFe &nota, const Cupom &cupom);

} // namespace zv::sale
