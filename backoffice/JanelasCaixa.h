#pragma once

#include "backoffice/ComprovanteMovimento.h"

#include <functional>

namespace zv::backoffice {

// Registers the opening, withdrawal and supply windows with the program, for the sale screen. Vouchers
// go to `destino`; giving up the opening runs `encerrar` (by default the program ends).
void RegistrarJanelasCaixa(DestinoComprovante destino = ImpressoraPadrao(),
                           std::function<void()> encerrar = {});

} // namespace zv::backoffice
