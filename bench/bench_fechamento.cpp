// How long the till closing takes for a busy period on a till with months of history: the window opened
// and shown at 1024 x 768 until its grids are filled, fitted and drawn; what it reads before it shows (the
// summary with its products section on, IMP_PRODUTOS 0, and its two totals grids); and apart the summary
// and the two grids, over 10,000 coupons of two payments and five items each (one in
// twenty cancelled) and 200 cash movements, beside 990,000 older coupons (about 100 days of a busy till,
// two payments and two items each), on an embedded Firebird database. The last case drops the period
// and payment indexes, as a database made before them, to show what the history costs without.

#include "app/frmmodulo.h"
#include "backoffice/ResumoFechamento.h"
#include "backoffice/frmCaixa_Fechamento.h"
#include "bench/BancoBench.h"
#include "bench/HistoricoBench.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kCupons = 10000;
constexpr int kItensPorCupom = 5;
constexpr int kProdutos = 2000;
constexpr int kHistorico = 990000;
constexpr int kHistoricoPorDia = 9900;
constexpr int kMovimentos = 200;
const QDate kDia(2026, 12, 10);

void semear(zv::platform::db::Conexao &c) {
    using zv::platform::db::Query;
    {
        zv::platform::db::Transaction t(c);
        Query p(c, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, SITUACAO, IAT, IPPT, "
                   "FCP_PERCENT, SEM_GTIN) VALUES "
                   "(:C, :B, :N, 'UN', :P, 0, 'A', 'T', 0, 0)");
        for (int i = 1; i <= kProdutos; ++i)
            p.bind(":C", std::to_string(i))
                .bind(":B", std::to_string(7891000000000LL + i))
                .bind(":N", "PRODUTO DE TESTE " + std::to_string(i))
                .bind(":P", 1.0 + i % 50)
                .exec();
        t.commit();
    }
    zv::bench::SemearHistorico(c, zv::bench::CuponsHistorico(kHistorico), kHistoricoPorDia, kDia, kProdutos);
    zv::platform::db::Transaction t(c);
    Query cupom(c,
                "INSERT INTO CUPOM (CODIGO, DATA, HORA, CANCELADO, COD_VENDEDOR, COD_OPERADOR, COD_CAIXA, "
                "VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO) VALUES (:C, :D, :H, :X, :V, 1, "
                "1, :T, 0.5, 0, 0)");
    Query forma(c, "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) "
                   "VALUES (:C, :CC, :F, :V, 1, 'VENDA', :T)");
    Query item(c,
               "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
               "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, "
               "COD_TOTALIZADOR, CANCELADO) VALUES (:C, :CC, :I, :P, 'UN', :Q, :V, :V, 0, 0, :V, '060', "
               "18, 'F1', 0)");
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
        for (int n = 1; n <= kItensPorCupom; ++n)
            item.bind(":C", QVariant(codigo + QString::number(n)))
                .bind(":CC", QVariant(codigo))
                .bind(":I", n)
                .bind(":P", 1 + (i * kItensPorCupom + n) % kProdutos)
                .bind(":Q", 1.0 + n % 3)
                .bind(":V", 2.5 * n)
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
        p.TIPO_Z = 1;
        p.IMP_PRODUTOS = 0;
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

// The data module the till's windows read through, on the seeded database, with the closing's settings in
// the till's row and the period opened at the first coupon.
zv::app::TContexto &contextoDaJanela(Periodo &d) {
    auto &ctx = *d.ctx;
    if (!ctx.frmmodulo) {
        ctx.exibirErro = [](const std::string &, const std::string &) {};
        ctx.frmmodulo = std::make_unique<zv::app::Tfrmmodulo>(ctx.settings, ctx.logs, ctx.modulo,
                                                              ctx.principal, ctx.linha, ctx.exibirErro);
        if (!ctx.frmmodulo->DataModuleCreate())
            throw std::runtime_error("módulo de dados");
        zv::platform::db::Query(*d.conexao, "UPDATE PARAMETROS SET TIPO_Z = 1, IMP_PRODUTOS = 0").exec();
        ctx.principal.DataAbertura = d.p.InicioPeriodo;
        ctx.principal.DataOperador = d.p.InicioPeriodo;
        ctx.principal.NomeOperador = d.p.NomeOperador;
    }
    return ctx;
}

// The closing window as the supervisor opens it: made, shown at 1024 x 768 and left to the event loop until
// its summary and totals are in their grids, the columns fitted and the window drawn.
void BM_JanelaFechamentoExibida(benchmark::State &state) {
    auto &ctx = contextoDaJanela(periodo());
    int linhas = 0;
    for (auto _ : state) {
        auto w = std::make_unique<zv::backoffice::TfrmCaixa_Fechamento>(ctx);
        w->resize(1024, 768);
        w->show();                     // its first show reads the period and fills the grids
        QApplication::processEvents(); // the columns fitted and the window drawn
        QApplication::processEvents();
        linhas = w->GridFechamento->rowCount();
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (linhas == 0)
        state.SkipWithError("janela sem resumo");
    state.counters["linhas"] = linhas;
}
BENCHMARK(BM_JanelaFechamentoExibida)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the closing window runs before it shows: the summary and its two totals grids.
void janela(Periodo &d) {
    const auto j = zv::backoffice::MontarFechamentoJanela(*d.conexao, d.p);
    benchmark::DoNotOptimize(j.resumo.GridFechamento.data());
    benchmark::DoNotOptimize(j.formas.data());
    benchmark::DoNotOptimize(j.outros.data());
}

void BM_JanelaFechamento10000Cupons(benchmark::State &state) {
    auto &d = periodo();
    for (auto _ : state)
        janela(d);
}
BENCHMARK(BM_JanelaFechamento10000Cupons)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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

// The same window on a database without the period and payment indexes (made before them).
void BM_JanelaFechamentoSemIndices(benchmark::State &state) {
    auto &d = periodo();
    // The window's data module first lets go of its attachments, whose kept statements use the indexes.
    d.ctx->frmmodulo.reset();
    for (const char *indice : {"IX_CUPOM_DATA", "IX_CUPOM_FORMA_COD_CUPOM"}) {
        try {
            d.conexao->ExecutarDefinicao(QStringLiteral("DROP INDEX ") + indice);
        } catch (const std::exception &) {
            // already gone
        }
    }
    for (auto _ : state)
        janela(d);
}
BENCHMARK(BM_JanelaFechamentoSemIndices)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return zv::bench::ExecutarBenchmarks<QApplication>(argc, argv, [] { periodoAtual().reset(); });
}
