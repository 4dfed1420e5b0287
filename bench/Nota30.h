/*
 * Builds a fixed NFC-e in memory from a JSON file of the source tree, so that benchmarks work on
 * the same note at each run. Three small readers turn the JSON's text values into strings,
 * integers and Currency amounts, and Preencher uses them to copy the header, issuer, items, totals
 * and payments into a TNFe. CSC30 opens the same file again for the token pair and touches no
 * note. Both throw std::runtime_error when the file can't be opened.
 */
#pragma once

// The 30-item NFC-e of tests/fiscal/nfe/data/note-30.json as the sale screen fills the model.
#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/nfe/NFe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace zv::bench {

using namespace zv::nfe;
using namespace zv::base;

// QJsonValue::toString() gives an empty string for an absent key and also for a value that isn't a
// JSON string, so a number written without quotes in the file reads as empty.
inline std::string S(const QJsonObject &o, const char *k) {
    return o.value(k).toString().toStdString();
}
// Converts through the text: "001" gives 1, and an absent key or an unquoted number gives 0
// without an error.
inline int I(const QJsonObject &o, const char *k) {
    return std::atoi(S(o, k).c_str());
}
inline Currency C(const QJsonObject &o, const char *k) {
    return Currency::FromDouble(std::atof(S(o, k).c_str()));
}

// The note as the sale screen fills it, from the benchmark's description.
inline void Preencher(TNFe &nfe) {
    QFile f(QString::fromStdString(std::string(ZV_SOURCE_DIR) + "/tests/fiscal/nfe/data/note-30.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("note-30.json não encontrado");
    // Malformed JSON raises no error here: it gives an empty object, and the first failure is then
    // the cutting of the empty date below.
    const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
    bool ok = false;
    nfe.infNFe.Versao(4.0);
    const QJsonObject ide = raiz.value("ide").toObject();
    TIde &i = nfe.Ide;
    i.cUF = I(ide, "cUF");
    i.cNF = I(ide, "cNF");
    i.natOp = S(ide, "natOp");
    i.modelo = I(ide, "mod");
    i.serie = I(ide, "serie");
    i.nNF = I(ide, "nNF");
    const std::string dh = S(ide, "dhEmi");
    // The date is cut at fixed positions: 2026-12-14T10:30:00-03:00 gives 2026, 12, 14, 10, 30 and
    // 0, and the offset after the seconds is ignored. A text shorter than 17 characters makes
    // substr throw std::out_of_range.
    i.dEmi = CodificarDataHora(std::atoi(dh.substr(0, 4).c_str()), std::atoi(dh.substr(5, 2).c_str()),
                               std::atoi(dh.substr(8, 2).c_str()), std::atoi(dh.substr(11, 2).c_str()),
                               std::atoi(dh.substr(14, 2).c_str()), std::atoi(dh.substr(17, 2).c_str()));
    i.tpNF = TextoParaTipoNFe(ok, S(ide, "tpNF"));
    i.idDest = TextoParaDestinoOperacao(ok, S(ide, "idDest"));
    i.cMunFG = I(ide, "cMunFG");
    i.tpImp = TextoParaTipoImpressao(ok, S(ide, "tpImp"));
    i.tpEmis = TextoParaTipoEmissao(ok, S(ide, "tpEmis"));
    i.tpAmb = TextoParaTipoAmbiente(ok, S(ide, "tpAmb"));
    i.finNFe = StrToFinNFe(ok, S(ide, "finNFe"));
    i.indFinal = TextoParaConsumidorFinal(ok, S(ide, "indFinal"));
    i.indPres = TextoParaPresencaComprador(ok, S(ide, "indPres"));
    i.indIntermed = StrToIndIntermed(ok, S(ide, "indIntermed"));
    i.procEmi = TextoParaProcessoEmissao(ok, S(ide, "procEmi"));
    i.verProc = S(ide, "verProc");

    const QJsonObject emitente = raiz.value("emit").toObject();
    const QJsonObject end = emitente.value("enderEmit").toObject();
    nfe.Emit.CNPJCPF = S(emitente, "CNPJ");
    nfe.Emit.xNome = S(emitente, "xNome");
    nfe.Emit.xFant = S(emitente, "xFant");
    nfe.Emit.IE = S(emitente, "IE");
    nfe.Emit.CRT = TextoParaCRT(ok, S(emitente, "CRT"));
    TenderEmit &e = nfe.Emit.EnderEmit;
    e.xLgr = S(end, "xLgr");
    e.nro = S(end, "nro");
    e.xBairro = S(end, "xBairro");
    e.cMun = I(end, "cMun");
    e.xMun = S(end, "xMun");
    e.UF = S(end, "UF");
    e.CEP = I(end, "CEP");
    e.cPais = I(end, "cPais");
    e.xPais = S(end, "xPais");

    // The file holds one tax block for the whole note; the loop puts its origin, CSOSN, PIS and
    // COFINS codes on every item.
    const QJsonObject tax = raiz.value("itemTax").toObject();
    const QJsonObject sn = tax.value("ICMSSN102").toObject();
    const QJsonObject pis = tax.value("PISOutr").toObject();
    const QJsonObject cof = tax.value("COFINSOutr").toObject();
    int n = 0;
    for (const auto &v : raiz.value("items").toArray()) {
        const QJsonObject it = v.toObject();
        // Items are added without clearing the list first, so the function expects a fresh note.
        TDetCollectionItem &d = nfe.Det.Add();
        TProd &p = d.Prod;
        // Numbered by position in the array, from 1; the file's order is the note's order.
        p.nItem = ++n;
        p.cProd = S(it, "cProd");
        p.cEAN = S(it, "cEAN");
        p.cEANTrib = p.cEAN;
        p.xProd = S(it, "xProd");
        p.NCM = S(it, "NCM");
        p.CFOP = S(it, "CFOP");
        p.uCom = S(it, "uCom");
        // The taxable unit, quantity and price repeat the commercial ones, as the barcode does
        // above.
        p.uTrib = p.uCom;
        p.qCom = C(it, "qCom");
        p.qTrib = p.qCom;
        // The unit price is passed on as a double, without the Currency conversion that the
        // quantity and the item's total go through.
        p.vUnCom = std::atof(S(it, "vUnCom").c_str());
        p.vUnTrib = p.vUnCom;
        p.vProd = C(it, "vProd");
        d.Imposto.ICMS.orig = TextoParaOrigemMercadoria(ok, S(sn, "orig"));
        d.Imposto.ICMS.CSOSN = TextoParaCSOSNIcms(ok, S(sn, "CSOSN"));
        d.Imposto.PIS.CST = TextoParaCstPis(ok, S(pis, "CST"));
        d.Imposto.COFINS.CST = TextoParaCstCofins(ok, S(cof, "CST"));
    }
    const QJsonObject tot = raiz.value("total").toObject();
    // Totals are copied from the file, not summed from the items, so a changed price or quantity
    // there needs its vProd and these totals changed with it.
    nfe.Total.ICMSTot.vProd = C(tot, "vProd");
    nfe.Total.ICMSTot.vDesc = C(tot, "vDesc");
    nfe.Total.ICMSTot.vNF = C(tot, "vNF");
    nfe.Transp.modFrete = StrTomodFrete(ok, S(raiz.value("transp").toObject(), "modFrete"));
    const QJsonObject pag = raiz.value("pag").toObject();
    for (const auto &v : pag.value("detPag").toArray()) {
        const QJsonObject dp = v.toObject();
        TpagCollectionItem &p = nfe.pag.Add();
        p.tPag = TextoParaFormaPagamento(ok, S(dp, "tPag"));
        p.vPag = C(dp, "vPag");
    }
    // Change is read from the payment group itself, not from one of its detPag entries.
    nfe.pag.vTroco = C(pag, "vTroco");
}

// Token id and CSC of the note's description.
inline std::pair<std::string, std::string> CSC30() {
    QFile f(QString::fromStdString(std::string(ZV_SOURCE_DIR) + "/tests/fiscal/nfe/data/note-30.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("note-30.json não encontrado");
    const QJsonObject csc = QJsonDocument::fromJson(f.readAll()).object().value("csc").toObject();
    // Without a "csc" object both strings come back empty.
    return {S(csc, "id"), S(csc, "token")};
}

} // namespace zv::bench
