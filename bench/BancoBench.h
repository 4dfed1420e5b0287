#pragma once

// A benchmark run on an embedded Firebird database: a temporary data root holding a database at the
// current schema, seeded by the benchmark, shared by the run's cases and ended before the engine's lock
// folder goes.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Processo.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace zv::bench {

struct BancoSemeado {
    std::string raiz = PastaTemporaria();
    std::unique_ptr<app::TContexto> ctx;
    std::unique_ptr<platform::db::Conexao> conexao;

    explicit BancoSemeado(void (*semear)(platform::db::Conexao &)) {
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        ctx = std::make_unique<app::TContexto>(app::LinhaComando::Ler({"-firebird"}));
        ctx->settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
        conexao = platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
        app::AtualizadorEsquema(*conexao).Atualizar();
        semear(*conexao);
    }
    ~BancoSemeado() {
        conexao.reset();
        ctx.reset();
        std::error_code ec;
        std::filesystem::remove_all(raiz, ec);
    }
    BancoSemeado(const BancoSemeado &) = delete;
    BancoSemeado &operator=(const BancoSemeado &) = delete;
};

// The run: one lock folder for the embedded engine, the cases, then encerrar() (which ends the shared
// database) while that folder still exists. Cases that show windows run under a QApplication.
template <typename Aplicacao = QCoreApplication>
int ExecutarBenchmarks(int argc, char **argv, void (*encerrar)()) {
    platform::os::AjustarProcesso(); // as the till's process runs
    const BloqueioFirebird bloqueio;
    Aplicacao app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    encerrar();
    benchmark::Shutdown();
    return 0;
}

} // namespace zv::bench
