#pragma once

#include "app/EsquemaLocal.h"
#include "platform/db/Conexao.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::app {

// A failed schema update, with the text of every statement that failed.
class EAtualizacaoEsquema : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a database already holds, read from its catalogue; names in upper case.
struct CatalogoBanco {
    std::map<std::string, std::set<std::string>> colunas;             // table -> columns
    std::set<std::string> comChavePrimaria;                           // tables that have a primary key
    std::set<std::pair<std::string, std::string>> chavesEstrangeiras; // (table, column)

    bool temTabela(const std::string &t) const { return colunas.count(t) > 0; }
};

// Brings a local database up to the declared schema: creates missing tables, columns, primary keys,
// identity keys and references. Never drops or narrows anything, and rows already there keep their
// data (a column added to an existing table accepts NULL, which its old rows then hold).
class AtualizadorEsquema {
public:
    explicit AtualizadorEsquema(platform::db::Conexao &conexao) : conexao_(conexao) {}

    // Reads the catalogue, runs what is missing and returns the statements run. Every statement is
    // tried; when any failed, throws EAtualizacaoEsquema with their errors after running the rest.
    // The lookup indexes and the reference counter (CriarApoiosDeBusca) follow; they are not part of
    // the returned plan.
    std::vector<std::string> Atualizar();

    // Creates the missing lookup indexes (IndicesLocais) and, on Firebird, the counter of reference
    // changes with its trigger; returns the statements run. Throws EAtualizacaoEsquema like Atualizar.
    std::vector<std::string> CriarApoiosDeBusca();

    CatalogoBanco LerCatalogo();

    // The statements that take a database with this catalogue to the declared schema, in order:
    // tables, columns, primary keys, references.
    static std::vector<std::string> Planejar(const CatalogoBanco &catalogo, platform::db::Dialeto dialeto);

    // The whole schema of an empty database, one statement per line ending in ";".
    static std::string ScriptCompleto(platform::db::Dialeto dialeto);

    static std::string TipoSql(const ColunaEsquema &coluna, platform::db::Dialeto dialeto);
    static std::string CriarTabela(const TabelaEsquema &tabela, platform::db::Dialeto dialeto);
    static std::string NomeChaveEstrangeira(const ReferenciaEsquema &r);

    // The start-up touch-up of the settings table: makes COD_CAIXA its primary key and, only when that
    // succeeds (at most once per database), switches table service, kitchen printing and the stock
    // display off ("1"). Errors are ignored; true when the key was made now.
    static bool ChavearParametros(platform::db::Conexao &conexao);

private:
    // What CriarApoiosDeBusca must run, read in the open transaction if there is one.
    struct PlanoApoios {
        std::vector<std::string> definicoes;
        bool limpar = false; // references older than a month to remove
    };
    PlanoApoios planejarApoios();
    std::vector<std::string> executarApoios(const PlanoApoios &plano);

    platform::db::Conexao &conexao_;
};

} // namespace zv::app
