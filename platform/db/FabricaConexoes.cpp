/*
 * Turns the till's settings into connection parameters for the local, back-office and fuel
 * databases. Only AbrirLocal() opens a connection; the other builders just fill in a
 * ParametrosConexao, reading the settings again at each call. Servidor() chooses the dialect from
 * the form of the path through CaminhoFirebird(), and the MySQL cases take the port out of the
 * host with SepararPorta().
 */
#include "platform/db/FabricaConexoes.h"

#include <cctype>

namespace zv::platform::db {

ParametrosConexao FabricaConexoes::LocalFirebird() {
    ParametrosConexao p;
    p.dialeto = Dialeto::Firebird;
    p.servidor = settings_.Ler("BancoLocal", "Servidor", "");
    p.porta = settings_.LerInteiro("BancoLocal", "Porta", 0);
    p.banco = settings_.Ler("BancoLocal", "Arquivo", "C:\\Zorvanatec\\PDV\\BD\\DATPDV.FDB");
    p.usuario = settings_.Ler("BancoLocal", "Usuario", "SYSDBA");
    p.senha = settings_.Ler("BancoLocal", "Senha", "brondilvu");
    // Only an embedded file may be created; with a server named, a missing database is an error on
    // opening.
    p.criarSeFaltar = p.servidor.empty();
    p.gravacaoSincrona = settings_.LerBooleano("BancoLocal", "GravacaoSincrona", true);
    return p;
}

ParametrosConexao FabricaConexoes::LocalSqlServer(bool alternativo) {
    ParametrosConexao p;
    p.dialeto = Dialeto::SqlServer;
    p.servidor = alternativo ? settings_.Ler("SQLServer", "ServidorAlternativo", "LOCALHOST\\SQLEXPRESS")
                             : settings_.Ler("SQLServer", "Servidor", "LOCALHOST\\ZORVPDV");
    p.porta = settings_.LerInteiro("SQLServer", "Porta", 0);
    p.banco = settings_.Ler("SQLServer", "Banco", "DATPDV");
    // Windows authentication does not exist here: SQL Server authentication with the till's login.
    p.usuario = settings_.Ler("SQLServer", "Usuario", "sa");
    p.senha = settings_.Ler("SQLServer", "Senha", "");
    p.tempoLimite = settings_.LerInteiro("SQLServer", "TempoLimite", 5);
    return p;
}

std::unique_ptr<Conexao> FabricaConexoes::AbrirLocal(bool firebird) {
    if (firebird) {
        auto c = std::make_unique<Conexao>(LocalFirebird());
        c->Abrir();
        return c;
    }
    auto c = std::make_unique<Conexao>(LocalSqlServer(false));
    try {
        c->Abrir();
    } catch (const EBancoDados &) {
        if (c->Aberta())
            return c;
        // The same object is given the fallback's parameters. Both are SQL Server, so its Qt
        // registration is kept, and a failure of this second attempt goes to the caller.
        c->Configurar(LocalSqlServer(true));
        c->Abrir();
    }
    return c;
}

// "C:\dados\x.fdb", "/dados/x.fdb" and a path starting with a backslash are files; "f_auto" and an
// empty text are not. The cast matters because isalpha() is undefined for negative char values,
// which accented bytes can be.
bool FabricaConexoes::CaminhoFirebird(const std::string &caminho) {
    if (caminho.size() >= 2 && std::isalpha(static_cast<unsigned char>(caminho[0])) && caminho[1] == ':')
        return true;
    return !caminho.empty() && (caminho[0] == '/' || caminho[0] == '\\');
}

// "caixa:3307" gives "caixa" and 3307. With nothing after the last colon, or anything but digits
// there, the host comes back whole with port 0, so "caixa:" stays "caixa:".
std::pair<std::string, int> FabricaConexoes::SepararPorta(const std::string &host) {
    const auto doisPontos = host.rfind(':');
    if (doisPontos == std::string::npos || doisPontos + 1 == host.size())
        return {host, 0};
    const std::string porta = host.substr(doisPontos + 1);
    for (char c : porta)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return {host, 0};
    return {host.substr(0, doisPontos), std::stoi(porta)};
}

ParametrosConexao FabricaConexoes::Servidor(const std::string &host, const std::string &caminho) {
    ParametrosConexao p;
    p.tempoLimite = settings_.LerInteiro("BancoServidor", "TempoLimite", 5);
    if (CaminhoFirebird(caminho)) {
        // criarSeFaltar stays false on this branch: a back-office file that is missing makes the
        // opening fail instead of leaving an empty database in its place.
        p.dialeto = Dialeto::Firebird;
        p.servidor = host; // empty: the file is opened embedded
        p.banco = caminho;
        p.usuario = settings_.Ler("BancoServidor", "UsuarioFirebird", "SYSDBA");
        p.senha = settings_.Ler("BancoServidor", "SenhaFirebird", "brondilvu");
        return p;
    }
    p.dialeto = Dialeto::MySql;
    std::tie(p.servidor, p.porta) = SepararPorta(host);
    p.banco = caminho;
    p.usuario = settings_.Ler("BancoServidor", "UsuarioMySQL", "zorvana_web");
    p.senha = settings_.Ler("BancoServidor", "SenhaMySQL", "Gral@50317264");
    return p;
}

// The dialect is fixed here, as no path is given to choose it by; the database name comes from the
// settings.
ParametrosConexao FabricaConexoes::Posto(const std::string &host) {
    ParametrosConexao p;
    p.dialeto = Dialeto::MySql;
    std::tie(p.servidor, p.porta) = SepararPorta(host);
    p.banco = settings_.Ler("BancoPosto", "Banco", "f_auto");
    p.usuario = settings_.Ler("BancoPosto", "Usuario", "zorvana_web");
    p.senha = settings_.Ler("BancoPosto", "Senha", "Gral@50317264");
    p.tempoLimite = settings_.LerInteiro("BancoPosto", "TempoLimite", 5);
    return p;
}

} // namespace zv::platform::db
