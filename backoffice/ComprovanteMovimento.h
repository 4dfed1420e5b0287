#pragma once

// The signature voucher of a withdrawal or a supply, and where vouchers go.

#include "backoffice/MovimentoCaixa.h"

#include <functional>
#include <string>

namespace zv::app {
class TContexto;
}
namespace zv::platform::report {
class Report;
}

namespace zv::backoffice {

// The voucher's six variables, printed as they stand.
struct DadosComprovante {
    std::string Data, Hora, Caixa, Operador, Retirada, Valor;
};

// Loads the voucher of the movement's kind with its variables and prepares its page.
void PrepararComprovante(platform::report::Report &relatorio, TipoMovimento tipo,
                         const DadosComprovante &dados);

// Sends one prepared voucher out; throws when it cannot be printed.
using DestinoComprovante = std::function<void(const platform::report::Report &)>;

// The system's default printer (or the one named), with no print dialog. A till without a printer keeps
// the voucher as a PDF in the data root's PDF folder and tells the operator where (only logged while the
// order program drives the till).
DestinoComprovante ImpressoraPadrao(app::TContexto &contexto, const std::string &impressora = {});

} // namespace zv::backoffice
