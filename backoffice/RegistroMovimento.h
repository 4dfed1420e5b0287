#pragma once

// Recording a withdrawal or a supply with its vouchers: the one routine of the withdrawal and supply
// windows and of the order module, which asks with no operator at the till.

#include "app/ContextoFwd.h"
#include "app/TipoDialogo.h"
#include "backoffice/ComprovanteMovimento.h"
#include "backoffice/MovimentoCaixa.h"

#include <functional>
#include <optional>
#include <string>

namespace zv::backoffice {

struct PedidoMovimento {
    TipoMovimento tipo = TipoMovimento::Sangria;
    long long centavos = 0;
    std::string motivo;
    // The supervisor who authorised a withdrawal; none on the paths that ask nobody.
    std::optional<int> supervisor;
};

// What a recording did.
struct ResultadoMovimento {
    bool gravado = false;  // the movement is recorded
    bool impresso = false; // and every voucher printed
    std::string codigo;    // its NAO_FISCAL code
    std::string erro;      // the message of a refusal or a failure
};

// How the messages reach whoever asked: a refusal (nothing recorded, the request may be mended), and the
// outcome of a recording that was tried.
struct AvisosMovimento {
    std::function<void(const std::string &texto)> Recusa;
    std::function<void(const std::string &texto, app::TfrmDialogTipo tipo)> Mensagem;
};

// The messages written to the log, for a request with nobody at the till.
AvisosMovimento AvisosNoLog(app::TContexto &contexto);

// Refuses a value of zero or less and a supply whose fiscal clock cannot be read; otherwise records the
// movement (the till's counter, operator and document fields) and prints its vouchers (two for a
// withdrawal where PARAMETROS.HAB_2V_SANGRIA asks for them). The movement stands whatever happens to its
// vouchers. `agora` is the computer's clock.
ResultadoMovimento RegistrarMovimentoCaixa(app::TContexto &contexto, const PedidoMovimento &pedido,
                                           const DestinoComprovante &destino, const AvisosMovimento &avisos,
                                           const std::function<QDateTime()> &agora);

} // namespace zv::backoffice
