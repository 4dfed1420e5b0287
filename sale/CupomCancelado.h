#pragma once

// A finished coupon cancelled, as the sale screen, the NFC-e manager and the receipt list record it: the
// CUPOM row and its items together, and the fuel deliveries of its items pending again.

#include <optional>
#include <string>

namespace zv::app {
class TContexto;
}
namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

enum class CancelamentoRegistrado {
    // The till's own, where no note's cancellation is registered: CANCELADO 1 and CANC_EX 0.
    Caixa,
    // With the note's cancellation registered at the authority, or a receipt cancelled in the document
    // lists: also WEB_EX 0, NFCE_CANCELADA 'S' and the authoriser in COD_SUP_AUT (none: NULL).
    Nota,
    // Found cancelled at the authority by a consultation: CANCELADO 1 and NFCE_CANCELADA 'S'.
    Consulta,
};

// The CUPOM row `codigo` and its CUPOM_ITEM rows cancelled in one transaction (the caller's, when one is
// open), with the exchange vouchers the sale redeemed open again and those its exchanges issued voided
// (VouchersDoCupomCancelado). `somenteAtivo`: nothing is written, and false returned, when the row is
// missing or cancelled already. Database errors throw EBancoDados.
bool GravaCupomCancelado(platform::db::Conexao &db, const std::string &codigo, CancelamentoRegistrado como,
                         std::optional<int> supervisor = std::nullopt, bool somenteAtivo = false);

// With the fuel-station functions on, the deliveries of the coupon's items pending again on the fuel
// database. Failures go to the program log.
void LiberaAbastecimentosDoCupomCancelado(app::TContexto &contexto, const std::string &codigo);

} // namespace zv::sale
