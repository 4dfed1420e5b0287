// The 30-item CF-e of tests/fiscal/nfe/data/note-30.json built from its coupon and its sale data written,
// as the SAT sale does before handing them to the equipment (no file, no library call).
#include "fiscal/base/datahora.h"
#include "fiscal/sat/CFe.h"
#include "sale/MontaCFe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

using namespace zv;
using namespace zv::sale;

namespace {

std::string S(const QJsonObject &o, const char *k) {
    return o.value(k).toString().toStdString();
}

struct Cupom {
    NFCeEntrada e;
    std::map<std::string, NFCeProduto> produtos;

    Cupom() {
        QFile f(QString::fromStdString(std::string(ZV_SOURCE_DIR) + "/tests/fiscal/nfe/data/note-30.json"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("note-30.json não encontrado");
        const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject emi = raiz.value("emit").toObject();
        const QJsonObject end = emi.value("enderEmit").toObject();
        e.Emitente = {S(emi, "CNPJ"),
                      S(emi, "IE"),
                      S(emi, "xNome"),
                      S(emi, "xFant"),
                      "",
                      "",
                      "",
                      S(end, "CEP"),
                      S(end, "UF"),
                      S(end, "cMun"),
                      S(end, "xLgr"),
                      S(end, "nro"),
                      "",
                      S(end, "xBairro"),
                      S(end, "xMun"),
                      S(emi, "CRT")};
        for (const auto &v : raiz.value("items").toArray()) {
            const QJsonObject it = v.toObject();
            NFCeProduto &p = produtos[S(it, "cProd")];
            p.Codigo = S(it, "cProd");
            p.CodBarra = S(it, "cEAN");
            p.NCM = S(it, "NCM");
            p.CFOP = S(it, "CFOP");
            p.Unidade = S(it, "uCom");
            p.CSOSN = "102";
            NFCeLinha l;
            l.Codigo = p.Codigo;
            l.Produto = S(it, "xProd");
            l.Qtde = std::atof(S(it, "qCom").c_str());
            l.Preco = std::atof(S(it, "vUnCom").c_str());
            e.Linhas.push_back(l);
        }
        e.Pagamentos = {{"DINHEIRO", 550}};
        e.Troco = 41.34;
        e.Formas.Dinheiro = {"DINHEIRO"};
        e.TextoRodape = "OBRIGADO";
        e.Agora = base::CodificarDataHora(2026, 12, 14, 10, 30, 0);
        e.CodigoNumerico = [](int numero) { return CodigoNumericoNFCe(numero, "segredo"); };
        e.Produto = [this](const std::string &c) -> std::optional<NFCeProduto> { return produtos.at(c); };
        e.Ibpt = [](const std::string &) -> std::optional<NFCeIbpt> { return NFCeIbpt{4.2, 18, 0}; };
    }
};

void BM_MontaCFe30Itens(benchmark::State &state) {
    Cupom cupom;
    cupom.e.Emitente.CRT = "1";
    for (auto _ : state) {
        sat::TCFe cfe;
        // What the SAT component's configuration puts in first.
        cfe.ide.CNPJ = "16716114000172";
        cfe.ide.signAC = "ASSINATURA-DO-AC";
        cfe.ide.numeroCaixa = 1;
        cfe.infCFe.versaoDadosEnt = base::Currency::FromDouble(0.08);
        cfe.IdentarXML = true;
        CFeMontagem m;
        PreencheCFe("123", cupom.e, cfe, m);
        const std::string dados = cfe.GerarXML(true);
        benchmark::DoNotOptimize(dados.data());
    }
}
BENCHMARK(BM_MontaCFe30Itens)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
