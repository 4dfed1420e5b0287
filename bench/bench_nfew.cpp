// Writing the 30-item NFC-e of tests/fiscal/nfe/data/note-30.json: unsigned (the first run of a
// sale) and with the signature values in place (the second run, which also writes Signature).
#include "Nota30.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/nfe/NFeW.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zv::nfe;
using namespace zv::base;
using zv::bench::Preencher;

namespace {

// Times GerarXml on one filled note with one writer kept for the whole run, so the figures leave
// out filling the model and building the writer. The two benchmarks share this body and differ
// only in whether the signature fields are set before the writer is made.
void Escrever(benchmark::State &state, bool assinada) {
    ConfiguracaoFusoHorario().SetModoDeteccao(tzPCN);
    TNFe nfe;
    Preencher(nfe);
    if (assinada) {
        nfe.signature.DigestValue = "WV7Z0dJ0hWc0UhzjKbdBmm+7JOk=";
        nfe.signature.SignatureValue = std::string(344, 'A');
        // The last two values alone add 344 + 2344 = 2688 characters, so the signed case also has
        // more text to write.
        nfe.signature.X509Certificate = std::string(2344, 'B');
    }
    TNFeW w(nfe);
    // A trial run outside the timing: the loop ignores the result, so a failure must show here,
    // with the first alert if there is one.
    if (!w.GerarXml()) {
        state.SkipWithError(
            ("alertas: " + (w.Gerador.ListaDeAlertas.empty() ? std::string() : w.Gerador.ListaDeAlertas[0]))
                .c_str());
        return;
    }
    for (auto _ : state) {
        w.GerarXml();
        benchmark::DoNotOptimize(w.Gerador.ArquivoFormatoXML.data());
    }
    state.counters["notas/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Size of the text left by the last run, to relate the time to the output.
    state.counters["bytes"] = static_cast<double>(w.Gerador.ArquivoFormatoXML.size());
}

void BM_NFeW_NFCe30(benchmark::State &state) {
    Escrever(state, false);
}
void BM_NFeW_NFCe30_ComAssinatura(benchmark::State &state) {
    Escrever(state, true);
}

} // namespace

BENCHMARK(BM_NFeW_NFCe30)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NFeW_NFCe30_ComAssinatura)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
