#pragma once

#include "app/LinhaComando.h"
#include "platform/db/Conexao.h"
#include "platform/os/Settings.h"

#include <memory>

namespace zv::app {

// The connection the schema update works on: the same local database the data module works on, handed
// over to it once the update is done.
class TFireDacFirebirdConnection {
public:
    explicit TFireDacFirebirdConnection(platform::os::Settings &settings) : settings_(settings) {}

    // Firebird: configured, opened on first use. SQL Server: opened at once on the first instance,
    // then on the fallback instance; a failure of the fallback is thrown (EBancoDados).
    void DataModuleCreate(const LinhaComando &linha);

    // The connection for the schema update; opens it when still closed.
    platform::db::Conexao &CreateConnection();

    // The connection when it is open, handed over (nothing is left here); otherwise nothing.
    std::unique_ptr<platform::db::Conexao> EntregarConexao();

private:
    platform::os::Settings &settings_;
    std::unique_ptr<platform::db::Conexao> Connection;
};

} // namespace zv::app
