// How fast the back office's product file reaches the till: one file of 20,000 new products imported
// into an embedded Firebird database (each product committed on its own, as the import does).

#include "app/AtualizadorEsquema.h"
#include "app/ImportacaoWeb.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Logs.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    // Each case has a data root of its own, removed after it; the lock folder serves the whole run.
    const zv::bench::BloqueioFirebird bloqueio;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
