#include "app/Inicializacao.h"

#include "app/Atualizador.h"
#include "app/AtualizadorEsquema.h"
#include "app/EsquemaLocal.h"
#include "platform/db/FirebirdEmbarcado.h"
#include "platform/os/Paths.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace zv::app {

bool AtualizarEsquemaLocal(TContexto &ctx) {
    try {
        auto &conexao = ctx.FireDacFirebirdConnection->CreateConnection();
        const auto feitos = AtualizadorEsquema(conexao).Atualizar();
        if (!feitos.empty())
            ctx.logs.Log("Estrutura do banco de dados atualizada: " + std::to_string(feitos.size()) +
                         " alterações.");
        return true;
    } catch (const std::exception &e) {
        ctx.ExibirErro(e.what(), "Zorvana");
        return false;
    }
}

namespace {

// The embedded engine maps its lock files into memory: in a lock folder on a full disk its next write kills
// the program (SIGBUS) halfway through whatever it did, the opening of a sale included. The lock folder must
// have the room the sale's check asks of the database's disk ([BancoLocal] EspacoMinimoMB); without it the
// start stops with the reason. Empty when there is room, or when the local database is not embedded.
std::string faltaEspacoBloqueio(TContexto &ctx) {
    if (!ctx.linha.firebird || !ctx.settings.Ler("BancoLocal", "Servidor", "").empty())
        return {};
    // Only the folder: its configuration is laid out once the room is known to be there.
    const std::string pasta = platform::db::PastaBloqueioFirebird();
    const int minimoMB = std::max(0, ctx.settings.LerInteiro("BancoLocal", "EspacoMinimoMB", 16));
    std::error_code ec;
    const auto espaco = std::filesystem::space(pasta, ec);
    constexpr std::uintmax_t kMB = 1024 * 1024;
    if (ec || espaco.available >= static_cast<std::uintmax_t>(minimoMB) * kMB)
        return {};
    return "Disco cheio! A pasta de bloqueio do banco de dados (" + pasta + ") tem " +
           std::to_string(espaco.available / kMB) + " MB livres; o mínimo é " + std::to_string(minimoMB) +
           " MB ([BancoLocal] EspacoMinimoMB).\rLibere espaço nesse disco e inicie o programa de novo.";
}

// An update a stop (a kill, a power cut) left half in place is finished before the program's files are
// used, from the journal it wrote before its first move; the version it installed is kept as the updater
// keeps it. A move that cannot be made is logged, and its files wait in the staging folder for the next try.
void terminarAtualizacaoInterrompida(TContexto &ctx) {
    try {
        const auto r = RetomarInstalacaoInterrompida(platform::os::PastaDoPrograma());
        if (!r.interrompida)
            return;
        ctx.logs.GravarLogAtualizacao("Atualização interrompida concluída ao iniciar o programa.");
        for (const auto &[chave, valor] : r.versoes)
            ctx.settings.Gravar("Atualizacao", chave, valor);
    } catch (const std::exception &e) {
        ctx.logs.GravarLogAtualizacao(std::string("Erro na Atualização: ") + e.what());
        ctx.logs.Log(std::string("Erro na Atualização: ") + e.what());
    }
}

} // namespace

int IniciarModulos(TContexto &ctx) {
    // A sale records its document files' paths, under the data root, in columns of fixed width: a root
    // too long for them is refused here, before any sale, not at a sale's confirmation.
    if (const qsizetype raiz = QString::fromStdString(platform::os::DataRoot()).size();
        raiz > kRaizDadosMaxima) {
        ctx.ExibirErro("O caminho da pasta de dados tem " + std::to_string(raiz) +
                           " caracteres; o máximo é " + std::to_string(kRaizDadosMaxima) +
                           ". Use uma pasta de caminho mais curto (ZORVANA_HOME).",
                       "Zorvana");
        ctx.Terminar = true;
        ctx.CodigoSaida = 1;
        return 1;
    }
    if (const std::string falta = faltaEspacoBloqueio(ctx); !falta.empty()) {
        ctx.logs.Log(falta);
        ctx.ExibirErro(falta, "Zorvana");
        ctx.Terminar = true;
        ctx.CodigoSaida = 1;
        return 1;
    }
    terminarAtualizacaoInterrompida(ctx);
    // The schema's own connection.
    ctx.FireDacFirebirdConnection = std::make_unique<TFireDacFirebirdConnection>(ctx.settings);
    bool esquemaOk = false;
    try {
        ctx.FireDacFirebirdConnection->DataModuleCreate(ctx.linha);
        esquemaOk = AtualizarEsquemaLocal(ctx);
    } catch (const std::exception &e) {
        ctx.ExibirErro(e.what(), "Zorvana");
    }
    if (ctx.linha.compara) {
        ctx.Terminar = true;
        ctx.CodigoSaida = esquemaOk ? 0 : 1;
    }

    // The data module; without the local database nothing else can run.
    ctx.frmmodulo = std::make_unique<Tfrmmodulo>(
        ctx.settings, ctx.logs, ctx.modulo, ctx.principal, ctx.linha,
        [&ctx](const std::string &texto, const std::string &titulo) { ctx.ExibirErro(texto, titulo); });
    // The schema's connection, once it has done its work, is the data module's: a second attachment of
    // the same file would cost the start-up as much again.
    if (esquemaOk)
        ctx.frmmodulo->Conexao_pdv = ctx.FireDacFirebirdConnection->EntregarConexao();
    // The back office is attached once the main window is on screen (its FormShow).
    ctx.frmmodulo->AdiarServidor();
    if (!ctx.frmmodulo->DataModuleCreate()) {
        ctx.Terminar = true;
        ctx.CodigoSaida = 1;
        return 1;
    }
    if (ctx.Terminar)
        return ctx.CodigoSaida;
    return -1;
}

} // namespace zv::app
