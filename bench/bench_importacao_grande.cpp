// A large back-office file through the import as the till runs it: the catalogue of about 840,000
// products (some 200 MB) and a tenth of it, each generated in a temporary data root and imported into an
// embedded Firebird database with the till's settings. Besides the time it reports
//   - the process's peak memory (the file is read as a stream, so it should stay far below the file),
//   - how the event loop fared: the longest stretch between two runs of it, and how many ticks of a
//     10 ms timer (standing for the screens) were served while the file was being imported.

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
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

namespace {

// Written in pieces: generating the file must not itself take the memory being measured.
long long gerarArquivo(const std::string &arquivo, long long produtos) {
    std::ofstream f(arquivo, std::ios::binary);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos>";
    for (long long i = 0; i < produtos; ++i)
        f << "<item><quantidade>" << i % 50 << ".5</quantidade><produto><codbarra>" << 7890000000000LL + i
          << "</codbarra><nome>PRODUTO DE TESTE " << i << "</nome><preco_venda>" << i % 100
          << ".99</preco_venda><unidade>UN</unidade><ncm>22021000</ncm><cfop>5405</cfop><csosn>500</csosn>"
             "<cst>060</cst><aliquota>18.00</aliquota></produto></item>\n";
    f << "</produtos><promocoes/><clientes/><funcionarios/><formas/><emitente><id>0</id></emitente></sync>\n";
    f.flush();
    return static_cast<long long>(f.tellp());
}

double picoMemoriaMB() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_maxrss) / 1024.0; // ru_maxrss is in kB on Linux
}

// Arg: number of products.
void BM_ImportarArquivoGrande(benchmark::State &state) {
    const long long produtos = state.range(0);
    const std::string raiz = zv::bench::PastaTemporaria();
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    const std::string pasta = zv::platform::os::PastaDoPrograma();
    zv::platform::os::CriarPasta(pasta + "rcv");
    zv::platform::os::Settings settings;
    {
        auto conexao = zv::platform::db::FabricaConexoes(settings).AbrirLocal(true);
        zv::app::AtualizadorEsquema(*conexao).Atualizar();
        conexao->Executar("INSERT INTO SEQUENCIA (NUMERO, PRODUTO) VALUES ('1', 1)");
        zv::platform::os::ProgramLogs logs(pasta);
        zv::app::TImportacaoWeb imp(*conexao, logs, pasta);
        imp.IniciarWebsync = false;

        // The main window's handler, timed: the gap between two runs of the event loop.
        QElapsedTimer relogio;
        qint64 ultimo = 0, maiorIntervalo = 0;
        long long lotes = 0;
        imp.AoGravarLote = [&] {
            maiorIntervalo = std::max(maiorIntervalo, relogio.elapsed() - ultimo);
            QCoreApplication::processEvents();
            ultimo = relogio.elapsed();
            ++lotes;
        };
        long long ticks = 0;
        QTimer tela;
        QObject::connect(&tela, &QTimer::timeout, [&] { ++ticks; });

        long long bytes = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const std::string arquivo = pasta + "rcv/RECV1.xml";
            bytes = gerarArquivo(arquivo, produtos);
            tela.start(10);
            state.ResumeTiming();
            relogio.start();
            ultimo = 0;
            if (!imp.ImportarArquivo(arquivo))
                state.SkipWithError("importação falhou");
            state.PauseTiming();
            tela.stop();
            state.ResumeTiming();
        }
        zv::platform::db::Query q(*conexao, "select count(*) from estoque");
        q.exec();
        if (!q.next() || q.value(0).toLongLong() != produtos)
            state.SkipWithError("produtos faltando");
        state.counters["MB_arquivo"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
        state.counters["MB_pico_memoria"] = picoMemoriaMB();
        state.counters["ms_maior_intervalo_sem_eventos"] = static_cast<double>(maiorIntervalo);
        state.counters["voltas_ao_laco"] = static_cast<double>(lotes);
        state.counters["ticks_tela_10ms"] = static_cast<double>(ticks);
        state.counters["produtos/s"] = benchmark::Counter(static_cast<double>(produtos) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(raiz);
}
// The smaller file first: the peak memory only grows during a run.
BENCHMARK(BM_ImportarArquivoGrande)
    ->Arg(84000)
    ->Arg(840000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    const zv::bench::BloqueioFirebird bloqueio;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
