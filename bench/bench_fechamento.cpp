// How long the till closing's summary takes for a busy period: the full summary (rows, kind totals,
// closing record), and apart the two totals grids, over 10,000 coupons of two payments each (one in twenty
// cancelled) and 200 cash movements, on an embedded Firebird database.

#include "backoffice/ResumoFechamento.h"
#include "bench/BancoBench.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCupons = 10000;
constexpr int kMovimentos = 200;
const QDate kDia(2026, 12, 10);

void semear(zv::platform::db::Conexao &c) {
    using zv::platform::db::Query;
    zv::platform::db::Transaction t(c);
    Query cupom(c,
                "INSERT INTO CUPOM (CODIGO, DATA, HORA, CANCELADO, COD_VENDEDOR, COD_OPERADOR, COD_CAIXA, "
                "VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO) VALUES (:C, :D, :H, :X, :V, 1, "
                "1, :T, 0.5, 0, 0)");
    Query forma(c, "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) "
                   "VALUES (:C, :CC, :F, :V, 1, 'VENDA', :T)");
    for (int i = 0; i < kCupons; ++i) {
        const QString codigo = QStringLiteral("CUP%1").arg(i);
        // Spread over two days, from 08:00 of the first to 07:59 of the next.
        const int segundos = 8 * 3600 + (i * 86399 / kCupons);
        const QDate dia = kDia.addDays(segundos / 86400);
        cupom.bind(":C", QVariant(codigo))
            .bind(":D", QVariant(QDateTime(dia, QTime(0, 0))))
            .bind(":H", QVariant(QTime(0, 0).addSecs(segundos % 86400)))
            .bind(":X", i % 20 == 0 ? 1 : 0)
            .bind(":V", 500 + i % 7)
            .bind(":T", 1.25)
            .exec();
        forma.bind(":C", QVariant(codigo + "A"))
            .bind(":CC", QVariant(codigo))
            .bind(":F", "DINHEIRO")
            .bind(":V", 20.0 + i % 13)
            .bind(":T", 0)
            .exec();
        forma.bind(":C", QVariant(codigo + "B"))
            .bind(":CC", QVariant(codigo))
            .bind(":F", i % 3 ? "CARTAO DEBITO" : "CARTAO CREDITO")
            .bind(":V", 10.5 + i % 5)
            .bind(":T", i % 3 ? 3 : 2)
            .exec();
    }
    Query nf(c, "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, DENOMINACAO, HORA, "
                "CODVENDEDOR) VALUES (:C, '001', :D, :I, :DS, :V, 'CN', :H, 1)");
    const char *descricoes[] = {"SANGRIA", "SUPRIMENTO", "RECEBIMENTO", "AFERICAO"};
    const char *indices[] = {"SA", "SU", "RG", "AF"};
    for (int i = 0; i < kMovimentos; ++i)
        nf.bind(":C", QVariant(QStringLiteral("NF%1").arg(i)))
            .bind(":D", QVariant(QDateTime(kDia, QTime(0, 0))))
            .bind(":I", indices[i % 4])
            .bind(":DS", descricoes[i % 4])
            .bind(":V", 5.0 + i % 9)
            .bind(":H", QVariant(QTime(9, 0).addSecs(i * 60)))
            .exec();
    t.commit();
}

// A data root with the seeded database, shared by the cases of the run.
struct Periodo : zv::bench::BancoSemeado {
    zv::backoffice::ParametrosFechamento p;

    Periodo() : BancoSemeado(semear) {
        p.InicioPeriodo = QDateTime(kDia, QTime(8, 0));
        p.FimPeriodo = QDateTime(kDia.addDays(1), QTime(23, 59, 59));
        p.EmitenteCNPJ = "12345678000195";
        p.CodCaixa = "1";
        p.NomeOperador = "MARIA";
    }
};

// Created at the first case and ended in main, while the engine's lock folder still exists.
std::unique_ptr<Periodo> &periodoAtual() {
    static std::unique_ptr<Periodo> p;
    return p;
}
Periodo &periodo() {
    if (!periodoAtual())
        periodoAtual() = std::make_unique<Periodo>();
    return *periodoAtual();
}

// The full summary: its rows, the kind totals and the closing record.
void BM_ResumoFechamento10000Cupons(benchmark::State &state) {
    auto &d = periodo();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = zv::backoffice::ResumoFechamento(*d.conexao, d.p);
        linhas = r.GridFechamento.size();
        benchmark::DoNotOptimize(r.RegistroFechamento.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_ResumoFechamento10000Cupons)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The window's two other grids of the same period (payments net of change, non-fiscal totals).
void BM_TotaisFechamento10000Cupons(benchmark::State &state) {
    auto &d = periodo();
    for (auto _ : state) {
        const auto formas = zv::backoffice::TotaisFechamentoFormas(*d.conexao, d.p, true);
        const auto outros = zv::backoffice::TotaisFechamentoOutros(*d.conexao, d.p);
        benchmark::DoNotOptimize(formas.data());
        benchmark::DoNotOptimize(outros.data());
    }
}
BENCHMARK(BM_TotaisFechamento10000Cupons)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    return zv::bench::ExecutarBenchmarks(argc, argv, [] { periodoAtual().reset(); });
}
