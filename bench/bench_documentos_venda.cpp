// How long the sale documents' lists take to fill for a busy day on a till with months of history: the
// NFC-e manager ("Todas") and the receipts list, each from its OK button to its filled and drawn grid (the
// window shown at 1024 x 768, as on the till), over 10,000 coupons of the day (notes and receipts, one in
// twenty cancelled) beside 990,000 older coupons, on an embedded Firebird database with the till's data
// module.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "backoffice/frmNotasComprovantes.h"
#include "backoffice/frmNotasconsumidor.h"
#include "bench/BancoBench.h"
#include "bench/HistoricoBench.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kCupons = 10000;
constexpr int kHistorico = 990000;
constexpr int kHistoricoPorDia = 9900;

void semear(zv::platform::db::Conexao &c, const QDate &dia) {
    using zv::platform::db::Query;
    zv::bench::SemearHistorico(c, zv::bench::CuponsHistorico(kHistorico), kHistoricoPorDia, dia, 100);
    zv::platform::db::Transaction t(c);
    Query cliente(c, "INSERT INTO CLIENTE (CODIGO, NOME) VALUES (:C, :N)");
    for (int i = 1; i <= 100; ++i)
        cliente.bind(":C", i).bind(":N", "CLIENTE " + std::to_string(i)).exec();
    Query cupom(c, "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, NFCE_CANCELADA, COD_CAIXA, "
                   "VALOR_TOTAL, OFFLINE, NFCE_SERIE, NFCE_NUM, NFCE_PROTOCOLO, CHAVE_NFCE, COD_CLIENTE) "
                   "VALUES (:C, :N, :D, :H, :X, :XN, 1, :V, :O, 1, :NN, :P, :K, :CL)");
    for (int i = 0; i < kCupons; ++i) {
        // Three notes in four, the rest receipts; one note in ten sent in contingency.
        const bool comprovante = i % 4 == 3;
        const int offline = comprovante ? 2 : i % 10 == 0 ? 3 : 0;
        cupom.bind(":C", QVariant(QStringLiteral("CUP%1").arg(i)))
            .bind(":N", QVariant(QString::number(100000 + i)))
            .bind(":D", QVariant(QDateTime(dia, QTime(0, 0))))
            .bind(":H", QVariant(QTime(8, 0).addSecs(i * 4)))
            .bind(":X", i % 20 == 0 ? 1 : 0)
            .bind(":XN", i % 20 == 0 ? "S" : "N")
            .bind(":V", 10.0 + i % 90)
            .bind(":O", offline)
            .bind(":NN", 1000 + i)
            .bind(":P", offline == 0 ? "135260000" + std::to_string(i) : std::string())
            .bind(":K", "35261212345678000195650010000" + std::to_string(10000000 + i) + "1")
            .bind(":CL", 1 + i % 100)
            .exec();
    }
    t.commit();
}

struct Caixa {
    std::string raiz = zv::bench::PastaTemporaria();
    std::unique_ptr<zv::app::TContexto> ctx;

    Caixa() {
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        ctx = std::make_unique<zv::app::TContexto>(zv::app::LinhaComando::Ler({"-firebird"}));
        ctx->exibirErro = [](const std::string &, const std::string &) {};
        {
            // Seeded without forced writes; the lists only read.
            ctx->settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
            auto conexao = zv::platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
            zv::app::AtualizadorEsquema(*conexao).Atualizar();
            semear(*conexao, QDate::currentDate());
            ctx->settings.Gravar("BancoLocal", "GravacaoSincrona", "1");
        }
        ctx->frmmodulo = std::make_unique<zv::app::Tfrmmodulo>(ctx->settings, ctx->logs, ctx->modulo,
                                                               ctx->principal, ctx->linha, ctx->exibirErro);
        if (!ctx->frmmodulo->DataModuleCreate())
            throw std::runtime_error("módulo de dados");
    }
    ~Caixa() {
        ctx.reset();
        std::error_code ec;
        std::filesystem::remove_all(raiz, ec);
    }
};

std::unique_ptr<Caixa> &caixaAtual() {
    static std::unique_ptr<Caixa> c;
    return c;
}
Caixa &caixa() {
    if (!caixaAtual())
        caixaAtual() = std::make_unique<Caixa>();
    return *caixaAtual();
}

// The day's list of a shown documents window, filled as its OK button fills it and drawn.
template <typename Janela> void lista(benchmark::State &state) {
    auto &c = caixa();
    Janela w(*c.ctx);
    w.Combo->setCurrentIndex(0);
    w.dataini->setDate(QDate::currentDate());
    w.datafin->setDate(QDate::currentDate());
    w.resize(1024, 768);
    w.show();
    QApplication::processEvents();
    int linhas = 0;
    for (auto _ : state) {
        w.btnOKClick();
        QApplication::processEvents(); // the columns fitted and the grid drawn
        linhas = w.grid->rowCount();
    }
    state.counters["linhas"] = linhas;
}

void BM_GerenciadorNFCe10000Vendas(benchmark::State &state) {
    lista<zv::backoffice::TfrmNotasconsumidor>(state);
}
BENCHMARK(BM_GerenciadorNFCe10000Vendas)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ListaComprovantes10000Vendas(benchmark::State &state) {
    lista<zv::backoffice::TfrmNotasComprovantes>(state);
}
BENCHMARK(BM_ListaComprovantes10000Vendas)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return zv::bench::ExecutarBenchmarks<QApplication>(argc, argv, [] { caixaAtual().reset(); });
}
