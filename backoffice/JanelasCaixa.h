#pragma once

#include "backoffice/ComprovanteMovimento.h"

#include <functional>

namespace zv::backoffice {

// Registers the opening, withdrawal, supply and closing windows with the program, for the sale screen.
// Vouchers and reports go to `destino` (none: vouchers to the default printer, closing reports to the
// receipt printer); giving up the opening, or the end of a closing that ends the program, runs
// `encerrar` (by default the program ends).
void RegistrarJanelasCaixa(DestinoComprovante destino = {}, std::function<void()> encerrar = {});

} // namespace zv::backoffice
