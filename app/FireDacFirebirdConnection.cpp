/*
 * Picks the local database connection from the command line and keeps it until the caller takes it
 * over. DataModuleCreate comes first, since CreateConnection throws while there is no connection.
 */
#include "app/FireDacFirebirdConnection.h"

#include "platform/db/FabricaConexoes.h"

namespace zv::app {

void TFireDacFirebirdConnection::DataModuleCreate(const LinhaComando &linha) {
    platform::db::FabricaConexoes fabrica(settings_);
    if (linha.firebird)
        Connection = std::make_unique<platform::db::Conexao>(fabrica.LocalFirebird());
    else
        Connection = fabrica.AbrirLocal(false);
}

platform::db::Conexao &TFireDacFirebirdConnection::CreateConnection() {
    if (!Connection)
        throw platform::db::EBancoDados("Conexão do banco local não configurada.");
    Connection->Abrir();
    return *Connection;
}

std::unique_ptr<platform::db::Conexao> TFireDacFirebirdConnection::EntregarConexao() {
    if (!Connection || !Connection->Aberta())
        return nullptr;
    // The move leaves Connection null, so a later CreateConnection throws until DataModuleCreate
    // runs again.
    return std::move(Connection);
}

} // namespace zv::app
