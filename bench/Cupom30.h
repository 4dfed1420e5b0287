/*
 * Turns a JSON test note into the input that the coupon builders take, so that benchmarks run on a
 * realistic sale without a database. The constructor reads issuer and items from the file and
 * fills payment, clock and lookups with fixed values. The lookups stored in the input refer back
 * to this object's product map, so the two must live together.
 */
#pragma once

// The coupon of the 30-item note of tests/fiscal/nfe/data/note-30.json as the NFC-e and CF-e builds
// receive it: the sale's lines, their products and the payment.
#include "fiscal/base/datahora.h"
#include "sale/MontaNFCe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace zv::bench {

struct Cupom30 {
    sale::NFCeEntrada e;
    std::map<std::string, sale::NFCeProduto> produtos;

    Cupom30() {
        using namespace zv::sale;
        // A missing key, or a value that is not a JSON string, gives an empty string instead of an
        // error.
        const auto S = [](const QJsonObject &o, const char *k) {
            return o.value(k).toString().toStdString();
        };
        QFile f(QString::fromStdString(std::string(ZV_SOURCE_DIR) + "/tests/fiscal/nfe/data/note-30.json"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("note-30.json não encontrado");
        const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject emi = raiz.value("emit").toObject();
        const QJsonObject end = emi.value("enderEmit").toObject();
        // Filled by position: the empty strings hold the places of fields the note does not
        // supply, so the order must follow the struct's.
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
            // An item whose code repeats overwrites the same product, but still adds its own line
            // below.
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
            l.Preco = zv::base::Currency::FromDouble(std::atof(S(it, "vUnCom").c_str()));
            e.Linhas.push_back(l);
        }
        // Payment and change are fixed here, not read from the note: 550 less 41,34 leaves 508,66.
        e.Pagamentos = {{"DINHEIRO", 550}};
        e.Troco = zv::base::Currency::FromDouble(41.34);
        e.Formas.Dinheiro = {"DINHEIRO"};
        e.TextoRodape = "OBRIGADO";
        // A fixed moment instead of the clock gives each run the same input.
        e.Agora = base::CodificarDataHora(2026, 12, 14, 10, 30, 0);
        e.CodigoNumerico = [](int numero) { return CodigoNumericoNFCe(numero, "segredo"); };
        // An unknown code throws from at() instead of returning an empty optional.
        e.Produto = [this](const std::string &c) -> std::optional<NFCeProduto> { return produtos.at(c); };
        // The same rates are returned for whatever code is asked.
        e.Ibpt = [](const std::string &) -> std::optional<NFCeIbpt> { return NFCeIbpt{4.2, 18, 0}; };
    }
    // The products are looked up through this object: it stays where it was built.
    Cupom30(const Cupom30 &) = delete;
    // Declaring the copies deleted also leaves the struct without implicit moves, which would
    // leave the captured this pointing at the old object.
    Cupom30 &operator=(const Cupom30 &) = delete;
};

} // namespace zv::bench
