#pragma once

// The cancellation of a SAT sale as the coupon cancellation runs it: the sale's CF-e read back from its
// file (CUPOM.CHAVE_NFCE), turned into its cancellation and sent to the equipment, then the cancellation
// receipt printed with both documents once the cancellation is recorded.
//
// Before the equipment is asked, a mark is left next to the sale's CF-e (its file name and
// ".cancelamento"); after the answer 7000 it names the filed cancellation. It stays until the coupon is
// recorded cancelled, so that a record refused or a stop after the equipment cancelled is settled at the
// next try: the equipment's "already cancelled" (07007) for a CF-e this till asked to cancel is taken as
// cancelled, and CONFIRMAR never records the open coupon live with that CF-e.

#include <string>

namespace zv::sat {
class TFscSAT;
}

namespace zv::sale {

struct CancelamentoCFe {
    bool cancelado = false;  // the equipment answered 7000 (or 07007 to a cancellation this till asked)
    std::string arquivo;     // the filed cancellation, or the unreadable answer set aside (may be empty)
    std::string chave;       // its 44-digit key (empty when unknown)
    std::string mensagem;    // the equipment's message (or the error), for the operator and the log
    bool imprimivel = false; // the component holds the sale and its cancellation, readable, to print
    bool respondido = false; // the equipment answered this ask (whatever it said)
};

// The mark of a cancellation asked for the CF-e of `arquivoCFe`.
std::string MarcaCancelamentoCFe(const std::string &arquivoCFe);
// The cancellation of that CF-e was asked and not yet recorded with its coupon.
bool CancelamentoCFePedido(const std::string &arquivoCFe);
// The equipment answered the ask with the cancellation (7000): the mark names what it filed.
bool CancelamentoCFeRespondido(const std::string &arquivoCFe);
// The coupon is recorded cancelled: the mark goes.
void EsqueceCancelamentoCFe(const std::string &arquivoCFe);

// Loads the CF-e of `arquivoCFe` into the SAT component, leaves the mark, makes its cancellation
// (CFe2CFeCanc) and sends it with CancelarUltimaVenda. Never throws: a missing or unreadable file, a
// refused or failed command come back with `cancelado` false and the reason in `mensagem`. An answer 7000
// whose cancellation cannot be read is a cancellation all the same.
CancelamentoCFe CancelaCFe(sat::TFscSAT &sat, const std::string &arquivoCFe);

// Prints the cancellation receipt of the sale and the cancellation the component holds, through its
// linked SAT receipt on the receipt's printer (empty: the system's default). Throws what the component
// or the printer raises ("Nenhum componente "FscSATExtrato" associado", a printer error).
void ImprimeCancelamentoCFe(sat::TFscSAT &sat);

} // namespace zv::sale
