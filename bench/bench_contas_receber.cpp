// How long the receivables browser takes on a MariaDB back office of 100,000 titles for 20,000 customers
// (a private server started by the benchmark): one customer's list with its computed columns, and a
// boleto-number search (a "contains" match over every title).

#include "orders/ContasReceber.h"
#include "platform/os/Processo.h"
#include "tests/BancosRetaguarda.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kTitulos = 100000;
// Titles are dealt out by seq MOD kClientes, so 100000 over 20000 gives five each. Codes run from
// 000002 to kClientes + 1, a range that must keep holding the 012345 that BM_ListaDoCliente asks
// for.
constexpr int kClientes = 20000;

// The order of the members matters: they are destroyed in reverse, so the connection closes before
// the object that runs its server goes.
struct Base {
    zv::test::BancosRetaguarda bancos;
    std::unique_ptr<zv::platform::db::Conexao> conexao;
    zv::orders::TaxasReceber taxas;

    // For example, customer 012345 gets seq 12343, 32343, 52343, 72343 and 92343. The first
    // becomes title 002468/04, worth 143, due seven months after 2025-07-01, on 2026-02-01. A seq
    // divisible by 7 gets situacao 2, the others 1; these five all get 1.
    Base() {
        std::string erro;
        if (!bancos.Iniciar(erro)) {
            std::cerr << "MariaDB: " << erro << "\n";
            std::exit(1);
        }
        // Customers and titles from the server's own number sequences: five titles per customer, due a
        // month apart, a boleto number each.
        bancos.Sql(
            "USE retaguarda; "
            "INSERT INTO c000007 (codigo, nome, situacao) SELECT LPAD(seq, 6, '0'), CONCAT('CLIENTE ', "
            "seq), 1 FROM seq_2_to_" +
            std::to_string(kClientes + 1) +
            "; "
            "INSERT INTO c000049 (codigo, codcliente, codvenda, documento, nossonumero, data_emissao, "
            "data_vencimento, valor_original, valor_atual, situacao) SELECT CONCAT(LPAD(seq DIV 5, 6, "
            "'0'), '/', LPAD(seq MOD 5 + 1, 2, '0')), LPAD((seq MOD " +
            std::to_string(kClientes) +
            ") + 2, 6, '0'), LPAD(seq DIV 5, 6, '0'), CONCAT('DOC', seq), LPAD(seq * 7919 MOD 100000000, "
            "12, '0'), '2025-06-01', DATE_ADD('2025-07-01', INTERVAL seq MOD 12 MONTH), 100 + seq MOD 50, "
            "100 + seq MOD 50, 1 + (seq MOD 7 = 0) FROM seq_0_to_" +
            std::to_string(kTitulos - 1) + "; ANALYZE TABLE c000049;");
        // The rates must be written before LerTaxas below, which reads them once for both
        // benchmarks.
        zv::platform::db::Query(bancos.retaguarda(),
                                "UPDATE c000001 SET contasreceber_taxajuros = 0.33, contasreceber_multa = 2")
            .exec();
        conexao = bancos.NovaConexao(zv::test::BancosRetaguarda::kRetaguarda);
        taxas = zv::orders::LerTaxas(*conexao);
    }
};

// Held by a pointer that main can reset, instead of a plain static object that would live until
// after main returns.
std::unique_ptr<Base> &baseAtual() {
    static std::unique_ptr<Base> b;
    return b;
}
// Starts and seeds the server on first use. The benchmarks call it before their timed loop, so
// that cost stays out of the figures.
Base &base() {
    if (!baseAtual())
        baseAtual() = std::make_unique<Base>();
    return *baseAtual();
}

// A fixed day keeps the results equal from run to run. Due dates go from 2025-07-01 to 2026-06-01,
// so it leaves seven of the twelve past and five to come.
const QDate kHoje(2026, 1, 10);

void BM_ListaDoCliente(benchmark::State &state) {
    auto &b = base();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = zv::orders::TitulosDoCliente(*b.conexao, "012345", zv::orders::FiltroSituacao::Todas,
                                                    kHoje, b.taxas);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
// Real time is what counts here, as the server works outside the benchmark's thread and its CPU
// time would not show.
BENCHMARK(BM_ListaDoCliente)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BuscaBoleto(benchmark::State &state) {
    auto &b = base();
    std::size_t linhas = 0;
    for (auto _ : state) {
        // Boleto numbers are seq * 7919 MOD 100000000, padded to 12 digits: seq 10 gives
        // 000000079190 and seq 100 gives 000000791900, which both contain this text.
        const auto r = zv::orders::TitulosPorBoleto(*b.conexao, "0079190",
                                                    zv::orders::FiltroSituacao::Abertas, kHoje, b.taxas);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_BuscaBoleto)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The connection and the server go while the QCoreApplication still exists. If no benchmark
    // ran, the pointer is null and this does nothing.
    baseAtual().reset();
    benchmark::Shutdown();
    return 0;
}
