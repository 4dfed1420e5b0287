#pragma once

// The SAT CF-e of the sale screen: the SAT document joined to the screen's session, printed through the
// SAT receipt.

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class SaleSession;

// Registers the SAT document with the session (used when the till issues CF-e, NFCE_SAT = 1).
void RegistrarVendaSAT(SaleSession &sessao, app::TContexto &contexto);

} // namespace zv::sale
