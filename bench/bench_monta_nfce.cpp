// Building the 30-item NFC-e of tests/fiscal/nfe/data/note-30.json from its coupon: the sale's lines,
// products and payment as the build receives them, then the model filled (no file, no service).
#include "fiscal/base/datahora.h"
#include "sale/MontaNFCe.h"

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

void BM_MontaNFCe30Itens(benchmark::State &state) {
    const Cupom cupom;
    for (auto _ : state) {
        nfe::TNFe nota;
        NFCeMontagem m;
        PreencheNFCe("123", cupom.e, nota, m);
        benchmark::DoNotOptimize(nota.Total.ICMSTot.vNF);
    }
}
BENCHMARK(BM_MontaNFCe30Itens)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
