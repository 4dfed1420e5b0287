#pragma once

// The demonstration till's back office: a small database of its own (embedded Firebird, next to the
// till's) with every back-office table the till reads or writes, and a few rows for each feature of the
// sale screen that reads them: the store's receivables settings and two customers with open titles (one
// overdue) for "Recebimento", a pre-sale and a quote ready for the coupon, an open table and comanda,
// a bank account, the till's open session, and three open service orders.

#include "platform/db/Conexao.h"

#include <string>

namespace zv::platform::os {
class Settings;
}

namespace zv::orders {

struct RetaguardaDemonstracao {
    // The back office's file as the till's settings name it (PARAMETROS.BANCO_CAMINHO_BASE).
    static constexpr const char *kArquivo = "C:\\Zorvanatec\\PDV\\BD\\RETAGUARDA.FDB";

    // Creates the back office's file with its tables and rows, points the till at it, turns pre-sales
    // (ATIVA_PRE_VENDA) and service orders (HABILITA_OS) on and gives the till the service product the
    // orders' coupons sell. Only for the till the demonstration has just seeded.
    static void Semear(platform::os::Settings &settings, platform::db::Conexao &local);

    // The back office's tables, empty, on an open connection of either engine (Firebird or MariaDB).
    static void CriarTabelas(platform::db::Conexao &servidor);
};

} // namespace zv::orders
