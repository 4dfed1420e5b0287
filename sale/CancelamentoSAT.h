#pragma once

// The cancellation of a SAT sale as the coupon cancellation runs it: the sale's CF-e read back from its
// file (CUPOM.CHAVE_NFCE), turned into its cancellation and sent to the equipment, then the cancellation
// receipt printed with both documents.

#include <string>

namespace zv::sat {
class TFscSAT;
}

namespace zv::sale {

struct CancelamentoCFe {
    bool cancelado = false; // the equipment answered 7000: the cancellation is signed and filed
    std::string arquivo;    // the filed cancellation (empty when not cancelled)
    std::string chave;      // its 44-digit key
    std::string mensagem;   // the equipment's message (or the error), for the operator and the log
};

// Loads the CF-e of `arquivoCFe` into the SAT component, makes its cancellation (CFe2CFeCanc) and sends
// it with CancelarUltimaVenda. Never throws: a missing or unreadable file, a refused or failed command
// come back with `cancelado` false and the reason in `mensagem`.
CancelamentoCFe CancelaCFe(sat::TFscSAT &sat, const std::string &arquivoCFe);

// Prints the cancellation receipt of the sale and the cancellation the component holds, through its
// linked SAT receipt on the receipt's printer (empty: the system's default). Throws what the component
// or the printer raises ("Nenhum componente "FscSATExtrato" associado", a printer error).
void ImprimeCancelamentoCFe(sat::TFscSAT &sat);

} // namespace zv::sale
