#pragma once

// The demonstration till's back office: a small database of its own (embedded Firebird, next to the
// till's) with the tables the service orders read, a few customers, attendants, products and three open
// service orders, so that "Ordem de Serviço" has something to show on a fresh data root.

#include "platform/db/Conexao.h"

#include <string>

namespace zv::platform::os {
class Settings;
}

namespace zv::orders {

struct RetaguardaDemonstracao {
    // The back office's file as the till's settings name it (PARAMETROS.BANCO_CAMINHO_BASE).
    static constexpr const char *kArquivo = "C:\\Zorvanatec\\PDV\\BD\\RETAGUARDA.FDB";

    // Creates the back office's file with its tables and orders, points the till at it, turns service
    // orders on (HABILITA_OS) and gives the till the service product the orders' coupons sell. Only for
    // the till the demonstration has just seeded.
    static void Semear(platform::os::Settings &settings, platform::db::Conexao &local);
};

} // namespace zv::orders
