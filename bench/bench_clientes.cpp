// How long the customer lookups take over 100,000 customers (and the country's 5,570 municipalities) on an
// embedded Firebird database: the locator's first page (at most 100 rows, the search it asks after a pause
// in typing), and the customer query's name-prefix and code searches.

#include "backoffice/ConsultaCliente.h"
#include "bench/BancoBench.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kClientes = 100000;
constexpr int kMunicipios = 5570;

void semear(zv::platform::db::Conexao &c) {
    using zv::platform::db::Query;
    const char *nomes[] = {"ANA",    "BRUNO", "CARLA",  "DIEGO", "EDUARDA", "FABIO",  "GABRIELA", "HUGO",
                           "ISABEL", "JOAO",  "KARINA", "LUCAS", "MARIA",   "NELSON", "OLIVIA",   "PAULO"};
    const char *sobrenomes[] = {"SILVA",   "SOUZA",   "OLIVEIRA", "SANTOS", "PEREIRA", "LIMA",  "COSTA",
                                "RIBEIRO", "ALMEIDA", "CARVALHO", "GOMES",  "MARTINS", "ROCHA", "BARROS"};
    const char *cidades[] = {"RIO DE JANEIRO", "NITEROI",    "SAO GONCALO",           "DUQUE DE CAXIAS",
                             "NOVA IGUACU",    "PETROPOLIS", "CAMPOS DOS GOYTACAZES", "VOLTA REDONDA"};
    zv::platform::db::Transaction t(c);
    Query m(c, "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES (:C, :D, 'RJ')");
    for (int i = 0; i < 8; ++i)
        m.bind(":C", 3300000 + i).bind(":D", cidades[i]).exec();
    // The rest of the country's municipalities, as the back office sends the whole table.
    for (int i = 8; i < kMunicipios; ++i)
        m.bind(":C", 3300000 + i).bind(":D", "MUNICIPIO " + std::to_string(i)).exec();
    Query q(
        c,
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF, TELEFONE1, TELEFONE2, "
        "LIMITE, SITUACAO) VALUES (:C, :N, :CPF, 'RUA DAS FLORES', 'CENTRO', :CID, 'RJ', :T1, :T2, 500, 2)");
    for (int i = 1; i <= kClientes; ++i) {
        const std::string nome = std::string(nomes[i % 16]) + " " + sobrenomes[(i / 16) % 14] + " " +
                                 sobrenomes[(i / 224) % 14] + " " + std::to_string(i);
        char cpf[16], t1[16], t2[16];
        std::snprintf(cpf, sizeof cpf, "%09d%02d", (i * 7919) % 1000000000, i % 100);
        std::snprintf(t1, sizeof t1, "21 9%04d-%04d", i % 10000, (i * 31) % 10000);
        std::snprintf(t2, sizeof t2, "21 3%03d-%04d", i % 1000, (i * 17) % 10000);
        q.bind(":C", i)
            .bind(":N", nome)
            .bind(":CPF", cpf)
            .bind(":CID", cidades[i % 8])
            .bind(":T1", t1)
            .bind(":T2", t2);
        q.exec();
    }
    t.commit();
}

struct Base : zv::bench::BancoSemeado {
    Base() : BancoSemeado(semear) {}
};

std::unique_ptr<Base> &baseAtual() {
    static std::unique_ptr<Base> b;
    return b;
}
Base &base() {
    if (!baseAtual())
        baseAtual() = std::make_unique<Base>();
    return *baseAtual();
}

// The locator's first page for a text many customers share, one few share, and one nobody has.
void BM_LocalizadorPrimeiraPagina(benchmark::State &state, const char *texto) {
    auto &b = base();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = zv::backoffice::LocalizarClientes(*b.conexao, texto, 0, 100);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK_CAPTURE(BM_LocalizadorPrimeiraPagina, muitos, "SILVA")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_LocalizadorPrimeiraPagina, poucos, "9123-")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_LocalizadorPrimeiraPagina, nenhum, "XYZW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The customer query: a name prefix, and a code (after the name prefix that finds nothing).
void BM_ConsultaCliente(benchmark::State &state, const char *texto) {
    auto &b = base();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = zv::backoffice::ConsultarClientes(*b.conexao, texto);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK_CAPTURE(BM_ConsultaCliente, prefixo_nome, "MARIA ROCHA GOMES 1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ConsultaCliente, codigo, "54321")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    return zv::bench::ExecutarBenchmarks(argc, argv, [] { baseAtual().reset(); });
}
