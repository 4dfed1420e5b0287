// How fast the back office's product file reaches the till: one file of 20,000 new products imported
// into an embedded Firebird database (each product in a save point of its own, committed every 500
// products, as the import does), beside the floor of that work: the same 20,000 rows written by a bare
// loop of one prepared insert, committed every 500 rows, into the same table.

#include "app/AtualizadorEsquema.h"
#include "app/ImportacaoWeb.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Logs.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "platform/os/Settings.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

constexpr int kProdutos = 20000;

void gerarArquivo(const std::string &arquivo, int lote) {
    std::ofstream f(arquivo, std::ios::binary);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos>";
    for (int i = 0; i < kProdutos; ++i)
        f << "<item><movimentacao>1</movimentacao><quantidade>" << i % 50
          << ".5</quantidade><produto><codbarra>" << lote << 7890000000000LL + i
          << "</codbarra><nome>PRODUTO DE TESTE " << i << "</nome><preco_venda>" << i % 100
          << ".99</preco_venda><unidade>UN</unidade><ncm>22021000</ncm><cfop>5405</cfop><csosn>500</csosn>"
             "<cst>060</cst><aliquota>18.00</aliquota></produto></item>";
    f << "</produtos><promocoes/><clientes/><funcionarios/><formas/><emitente><id>0</id></emitente></sync>";
}

// Arg: 1 = commits forced to disk (the till's setting), 0 = without.
void BM_Importar20000Produtos(benchmark::State &state) {
    const std::string raiz = zv::bench::PastaTemporaria();
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    zv::platform::os::CriarPasta(pasta + "rcv");
    zv::platform::os::Settings settings;
    settings.Gravar("BancoLocal", "GravacaoSincrona", state.range(0) ? "1" : "0");
    {
        auto conexao = zv::platform::db::FabricaConexoes(settings).AbrirLocal(true);
        zv::app::AtualizadorEsquema(*conexao).Atualizar();
        conexao->Executar("INSERT INTO SEQUENCIA (NUMERO, PRODUTO) VALUES ('1', 1)");
        zv::platform::os::ProgramLogs logs(pasta);
        zv::app::TImportacaoWeb imp(*conexao, logs, pasta);
        imp.IniciarWebsync = false;
        int lote = 1;
        for (auto _ : state) {
            state.PauseTiming();
            const std::string arquivo = pasta + "rcv/RECV" + std::to_string(lote) + ".xml";
            gerarArquivo(arquivo, lote++);
            state.ResumeTiming();
            if (!imp.ImportarArquivo(arquivo))
                state.SkipWithError("importação falhou");
        }
        state.counters["produtos/s"] = benchmark::Counter(static_cast<double>(kProdutos) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(raiz);
}
// The same rows as the import writes (the columns of its insert, values of the same kinds), with nothing
// else: no file, no lookup of an existing product, no counter, no save points.
void BM_InserirSemImportacao(benchmark::State &state) {
    const std::string raiz = zv::bench::PastaTemporaria();
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    zv::platform::os::Settings settings;
    settings.Gravar("BancoLocal", "GravacaoSincrona", state.range(0) ? "1" : "0");
    {
        auto conexao = zv::platform::db::FabricaConexoes(settings).AbrirLocal(true);
        zv::app::AtualizadorEsquema(*conexao).Atualizar();
        long long codigo = 1;
        int lote = 1;
        for (auto _ : state) {
            std::optional<zv::platform::db::Transaction> t;
            std::optional<zv::platform::db::Query> q;
            for (int i = 0; i < kProdutos; ++i) {
                if (!t) {
                    t.emplace(*conexao);
                    q.emplace(*conexao,
                              "insert into ESTOQUE (CODIGO, COD_BARRA, NOME, PRECO_VENDA, UNIDADE, NCM, "
                              "CFOP, CSOSN, CEST, CST, ALIQUOTA, ESTOQUE, IAT, IPPT, ST, ALIQNACIONAL, "
                              "SITUACAO, FCP_PERCENT, SEM_GTIN, IMP_ALVO, PRED_BC, EX) values (:CODIGO, "
                              ":COD_BARRA, :NOME, :PRECO_VENDA, :UNIDADE, :NCM, :CFOP, :CSOSN, :CEST, "
                              ":CST, :ALIQUOTA, :ESTOQUE, :IAT, :IPPT, :ST, :ALIQNACIONAL, :SITUACAO, "
                              ":FCP_PERCENT, :SEM_GTIN, :IMP_ALVO, :PRED_BC, :EX)");
                }
                q->bind(":CODIGO", std::to_string(codigo++))
                    .bind(":COD_BARRA", std::to_string(lote) + std::to_string(7890000000000LL + i))
                    .bind(":NOME", "PRODUTO DE TESTE " + std::to_string(i))
                    .bind(":PRECO_VENDA", i % 100 + 0.99)
                    .bind(":UNIDADE", "UN")
                    .bind(":NCM", "22021000")
                    .bind(":CFOP", "5405")
                    .bind(":CSOSN", "500")
                    .bind(":CEST", QVariant(QString(QLatin1String(""))))
                    .bind(":CST", "060")
                    .bind(":ALIQUOTA", 18.0)
                    .bind(":ESTOQUE", i % 50 + 0.5)
                    .bind(":IAT", "1")
                    .bind(":IPPT", "1")
                    .bind(":ST", "0")
                    .bind(":ALIQNACIONAL", 0.0)
                    .bind(":SITUACAO", 0)
                    .bind(":FCP_PERCENT", 0.0)
                    .bind(":SEM_GTIN", 0)
                    .bind(":IMP_ALVO", 0)
                    .bind(":PRED_BC", 0.0)
                    .bind(":EX", 0)
                    .exec();
                if ((i + 1) % 500 == 0) {
                    q.reset();
                    t->commit();
                    t.reset();
                }
            }
            q.reset();
            if (t)
                t->commit();
            ++lote;
        }
        state.counters["produtos/s"] = benchmark::Counter(static_cast<double>(kProdutos) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(raiz);
}
BENCHMARK(BM_InserirSemImportacao)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_Importar20000Produtos)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    // Each case has a data root of its own, removed after it; the lock folder serves the whole run.
    const zv::bench::BloqueioFirebird bloqueio;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
