// Writing a 100-item note through the field writer, as the NFC-e writer does for a large sale.
#include "fiscal/base/Gerador.h"

#include <benchmark/benchmark.h>

using namespace zv::base;

namespace {

// Times the field writer on one reused TGerador. Each iteration clears the writer, then opens
// groups, writes fields and closes the groups in nesting order, so the text in ArquivoFormatoXML
// is rebuilt from nothing. The constants size the item loop and feed the campos/s counter, which
// is worked out after the timed loop.
constexpr int kItens = 100;
// Must match the wCampo calls inside the item loop, I02 to I17b; a field added there without
// raising this makes campos/s too low.
constexpr int kCamposPorItem = 14;
constexpr int kCamposFixos = 6;

void escreverNota(TGerador &g) {
    const TDateTime emissao = CodificarDataHora(2024, 5, 10, 14, 30, 15);
    // The writer outlives the iteration: without these two clears each note would be appended to
    // the last and the text would keep growing.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe35240511222333000181650010000000071100000050\"");
    g.wGrupo("ide", "B01");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA AO CONSUMIDOR");
    g.wCampo(tcDatHor, "B09", "dhEmi", 19, 19, 1, emissao);
    g.wGrupo("/ide");
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
    // Accents and an ampersand, which XML cannot hold raw in text.
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "Mercado São João & Filhos Ltda");
    g.wGrupo("/emit");
    for (int i = 1; i <= kItens; ++i) {
        g.wGrupo("det nItem=\"" + std::to_string(i) + "\"", "H01");
        g.wGrupo("prod", "I01");
        g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, std::to_string(1000 + i));
        g.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, "7891000315507");
        g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Açúcar refinado união 1kg pacote");
        g.wCampo(tcStr, "I05", "NCM", 2, 8, 1, "17019900");
        g.wCampo(tcInt, "I08", "CFOP", 4, 4, 1, 5102);
        g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, "UN");
        // The quantity changes with the item: 1.001 for the first, 1.1 for the hundredth.
        g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, 1.0 + i * 0.001);
        g.wCampo(tcDe10, "I10a", "vUnCom", 1, 21, 1, 4.99);
        // Has more decimals than the two of tcDe2: item 100 gives 4.99 * 1.1 = 5.489.
        g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, 4.99 * (1.0 + i * 0.001));
        g.wCampo(tcStr, "I12", "cEANTrib", 0, 14, 1, "7891000315507");
        g.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, "UN");
        g.wCampo(tcDe4, "I14", "qTrib", 1, 15, 1, 1.0);
        g.wCampo(tcDe10, "I14a", "vUnTrib", 1, 21, 1, 4.99);
        g.wCampo(tcInt, "I17b", "indTot", 1, 1, 1, 1);
        g.wGrupo("/prod");
        g.wGrupo("/det");
    }
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");
}

void BM_GeradorNota100Itens(benchmark::State &state) {
    TGerador g;
    for (auto _ : state) {
        escreverNota(g);
        benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
    }
    const int campos = kItens * kCamposPorItem + kCamposFixos;
    // The count is for one iteration; the flag multiplies it by the iterations before dividing by
    // the time.
    state.counters["campos/s"] =
        benchmark::Counter(static_cast<double>(campos), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GeradorNota100Itens)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
