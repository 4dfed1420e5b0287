#pragma once

#include "platform/db/Conexao.h"
#include "platform/os/Settings.h"

#include <memory>
#include <string>

namespace zv::platform::db {

// The till's connections as the program knows them. Server names, users and passwords come from the
// program's settings file (cfg/zorvana.ini), each key defaulting to the value the till always used.
//
// Local database:
//   [BancoLocal]  Servidor (empty: embedded file), Porta, Arquivo, Usuario, Senha, GravacaoSincrona
//   [SQLServer]   Servidor, ServidorAlternativo, Banco, Usuario, Senha, Porta, TempoLimite
// Back office:    [BancoServidor] UsuarioMySQL, SenhaMySQL, UsuarioFirebird, SenhaFirebird, TempoLimite
// Fuel database:  [BancoPosto] Banco, Usuario, Senha, TempoLimite
class FabricaConexoes {
public:
    explicit FabricaConexoes(os::Settings &settings) : settings_(settings) {}

    // The local Firebird database; an embedded file is created when missing.
    ParametrosConexao LocalFirebird();
    // The local SQL Server database: the first instance, or the fallback one.
    ParametrosConexao LocalSqlServer(bool alternativo);

    // Opens the local database: Firebird when asked, else SQL Server on its first instance and, when
    // that fails, on the fallback instance (whose failure is thrown). Throws EBancoDados.
    std::unique_ptr<Conexao> AbrirLocal(bool firebird);

    // The back office: Firebird when the path is a file path (a drive letter and ":" such as "C:",
    // or an absolute "/" path), else MySQL/MariaDB on the host ("host" or "host:port").
    ParametrosConexao Servidor(const std::string &host, const std::string &caminho);
    // The fuel concentrator's MySQL database on the host ("host" or "host:port").
    ParametrosConexao Posto(const std::string &host);

    // True when a back-office path names a Firebird file rather than a MySQL database.
    static bool CaminhoFirebird(const std::string &caminho);
    // "host:port" split; the port is 0 when absent.
    static std::pair<std::string, int> SepararPorta(const std::string &host);

private:
    os::Settings &settings_;
};

} // namespace zv::platform::db
