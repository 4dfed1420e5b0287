/*
 * Turns the parts of an open coupon and its items that need recovering into compact JSON text and
 * reads them back. Writers and readers are paired by key names, so a key must change on both
 * sides. Reading first checks that the text is JSON and belongs to the expected coupon and item,
 * then checks ranges, and returns a refusal message, or an empty string when accepted. Blank text
 * is accepted and changes nothing.
 */
#include "sale/DadosRecuperacao.h"

#include "sale/Cupom.h"
#include "sale/NFCeEntrada.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv::sale {

namespace {

using base::Currency;

// Money as its exact ten-thousandths, in text: a JSON number is a double.
QJsonValue valor(Currency c) {
    // An amount of 12.50 is written as the text "125000".
    return QString::number(c.Raw());
}
QJsonValue texto(const std::string &s) {
    return QString::fromStdString(s);
}
std::string lerTexto(const QJsonValue &v) {
    return v.toString().toStdString();
}

// Codes of the back office's sellers have six digits; a till never takes payments of a hundred million.
constexpr int kVendedorMaximo = 999999;
constexpr long long kValorMaximo = 999'999'999'900LL; // R$ 99.999.999,99 in ten-thousandths
constexpr int kParcelasMaximo = 99;

// An amount of the text: absent is 0; a value that is no whole number of ten-thousandths, or beyond the
// bounds, is refused.
bool lerValor(const QJsonValue &v, Currency &c, bool negativo = false) {
    if (v.isUndefined() || v.isNull()) {
        c = Currency();
        return true;
    }
    bool ok = false;
    // A JSON number is refused here too: toString() gives an empty text for it, which does not
    // convert. On refusal the caller's amount is left as it was.
    const long long raw = v.toString().toLongLong(&ok);
    if (!ok || raw > kValorMaximo || raw < (negativo ? -kValorMaximo : 0))
        return false;
    c = Currency::FromRaw(raw);
    return true;
}

bool objeto(const std::string &dados, QJsonObject &o) {
    QJsonParseError erro{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(dados), &erro);
    // Valid JSON whose top level is an array is refused as well, since the readers look values up
    // by key.
    if (erro.error != QJsonParseError::NoError || !d.isObject())
        return false;
    o = d.object();
    return true;
}

// The row's own coupon (and item), when the text names them (a text of an older version does not).
std::string conferirDono(const QJsonObject &o, const std::string &numeroCupom, std::optional<int> item) {
    // Spaces around either number are ignored, so padding does not make a coupon look like
    // another's.
    if (o.contains("cupom") &&
        o["cupom"].toString().trimmed() != QString::fromStdString(numeroCupom).trimmed())
        return "são do cupom " + lerTexto(o["cupom"]);
    // An item that is not a whole number reads as -1 and so fails to match a real one. The text of
    // item 3 found in the row of item 2 gives "são do item 3".
    if (item && o.contains("item") && o["item"].toInt(-1) != *item)
        return "são do item " + std::to_string(o["item"].toInt(-1));
    return {};
}
std::string json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Mirrors lerFiscal key by key. The rates are stored as plain JSON numbers, unlike money.
QJsonObject fiscal(const NFCeProduto &p) {
    return {{"Codigo", texto(p.Codigo)},   {"Nome", texto(p.Nome)},      {"CodBarra", texto(p.CodBarra)},
            {"NCM", texto(p.NCM)},         {"CST", texto(p.CST)},        {"AliqNacional", p.AliqNacional},
            {"CSOSN", texto(p.CSOSN)},     {"CEST", texto(p.CEST)},      {"CFOP", texto(p.CFOP)},
            {"Unidade", texto(p.Unidade)}, {"FcpPercent", p.FcpPercent}, {"CBenef", texto(p.CBenef)},
            {"SemGtin", p.SemGtin},        {"PredBC", p.PredBC}};
}
// A missing key is no error: it reads as an empty text or zero.
NFCeProduto lerFiscal(const QJsonObject &o) {
    NFCeProduto p;
    p.Codigo = lerTexto(o["Codigo"]);
    p.Nome = lerTexto(o["Nome"]);
    p.CodBarra = lerTexto(o["CodBarra"]);
    p.NCM = lerTexto(o["NCM"]);
    p.CST = lerTexto(o["CST"]);
    p.AliqNacional = o["AliqNacional"].toDouble();
    p.CSOSN = lerTexto(o["CSOSN"]);
    p.CEST = lerTexto(o["CEST"]);
    p.CFOP = lerTexto(o["CFOP"]);
    p.Unidade = lerTexto(o["Unidade"]);
    p.FcpPercent = o["FcpPercent"].toDouble();
    p.CBenef = lerTexto(o["CBenef"]);
    p.SemGtin = o["SemGtin"].toInt();
    p.PredBC = o["PredBC"].toDouble();
    return p;
}

// All three slots are written, unused ones too, since a payment is known by its position when read
// back.
QJsonArray pagamentosJson(const std::array<PagamentoCupom, 3> &lista) {
    QJsonArray pagamentos;
    for (const auto &p : lista)
        pagamentos.append(
            QJsonObject{{"forma", texto(p.forma)}, {"valor", valor(p.valor)}, {"parcelas", p.parcelas}});
    return pagamentos;
}

// The payments of the text into `lista`: the refusal, or empty.
std::string lerPagamentos(const QJsonArray &pagamentos, std::array<PagamentoCupom, 3> &lista) {
    // Stops at the shorter of the two lists: a fourth payment in the text is ignored, and slots
    // the text does not reach keep what they had.
    for (size_t n = 0; n < lista.size() && n < static_cast<size_t>(pagamentos.size()); ++n) {
        const QJsonObject p = pagamentos[static_cast<qsizetype>(n)].toObject();
        auto &pagamento = lista[n];
        pagamento.forma = lerTexto(p["forma"]);
        // Without the key a payment counts as one instalment, while a stored 0 or 100 is refused
        // below. The list may be partly filled by then, so callers pass one they can throw away.
        pagamento.parcelas = p["parcelas"].toInt(1);
        if (!lerValor(p["valor"], pagamento.valor) || pagamento.parcelas < 1 ||
            pagamento.parcelas > kParcelasMaximo)
            return "pagamento " + std::to_string(n + 1) + " fora da faixa";
    }
    return {};
}

std::string lerPagamentosDocumento(const QJsonValue &v, Cupom &c) {
    // Cleared first, so a text without this group also removes the payments the coupon held.
    c.pagamentosDocumento.reset();
    if (!v.isObject())
        return {};
    const QJsonObject o = v.toObject();
    Cupom::PagamentosDocumento d;
    if (std::string r = lerPagamentos(o["pagamentos"].toArray(), d.pagamentos); !r.empty())
        return r + " do documento";
    if (!lerValor(o["pago"], d.pago) || !lerValor(o["troco"], d.troco))
        return "valores do documento fora da faixa";
    // Assigned only after every amount has passed.
    c.pagamentosDocumento = d;
    return {};
}

} // namespace

std::string DadosDoCupom(const Cupom &c) {
    const QJsonArray pagamentos = pagamentosJson(c.pagamentos);
    QJsonObject o{{"cupom", texto(c.numero)},
                  {"codVendedor", c.codVendedor},
                  {"nomeVendedor", texto(c.nomeVendedor)},
                  {"pagamentos", pagamentos},
                  {"totalPagar", valor(c.totalPagar)},
                  {"pago", valor(c.pago)},
                  {"troco", valor(c.troco)},
                  {"voucherTroca", texto(c.voucherTroca)},
                  {"valorVoucher", valor(c.valorVoucher)}};
    // Saved as the enumerator's number, so renumbering TipoImportacao would change the meaning of
    // texts already stored.
    if (c.importacao)
        o["importacao"] = static_cast<int>(*c.importacao);
    if (const auto &d = c.pagamentosDocumento)
        o["pagamentosDocumento"] = QJsonObject{{"pagamentos", pagamentosJson(d->pagamentos)},
                                               {"pago", valor(d->pago)},
                                               {"troco", valor(d->troco)}};
    return json(o);
}

std::string LerDadosDoCupom(const std::string &dados, Cupom &cupom) {
    QJsonObject o;
    if (QString::fromStdString(dados).trimmed().isEmpty())
        return {};
    if (!objeto(dados, o))
        return "ilegíveis";
    if (std::string dono = conferirDono(o, cupom.numero, std::nullopt); !dono.empty())
        return dono;
    // Read into a copy: the coupon takes all of it or nothing.
    Cupom c = cupom;
    // A missing or fractional code becomes -1 and is refused. The message reads the value again as
    // a double to show what was stored: 12.5 appears as 12.5, not as -1.
    c.codVendedor = o["codVendedor"].toInt(-1);
    if (c.codVendedor < 0 || c.codVendedor > kVendedorMaximo)
        return "vendedor fora da faixa (" +
               QString::number(o["codVendedor"].toDouble(), 'g', 15).toStdString() + ")";
    c.nomeVendedor = lerTexto(o["nomeVendedor"]);
    if (std::string r = lerPagamentos(o["pagamentos"].toArray(), c.pagamentos); !r.empty())
        return r;
    if (std::string r = lerPagamentosDocumento(o["pagamentosDocumento"], c); !r.empty())
        return r;
    // The change is negative while the coupon is not paid in full.
    if (!lerValor(o["totalPagar"], c.totalPagar) || !lerValor(o["pago"], c.pago) ||
        !lerValor(o["troco"], c.troco, true) || !lerValor(o["valorVoucher"], c.valorVoucher))
        return "valores fora da faixa";
    c.voucherTroca = lerTexto(o["voucherTroca"]);
    c.importacao.reset();
    // A number outside this range does not refuse the text; the coupon just ends up with no import
    // type.
    if (const int tipo = o["importacao"].toInt(); tipo >= static_cast<int>(TipoImportacao::PreVenda) &&
                                                  tipo <= static_cast<int>(TipoImportacao::OrdemServico))
        c.importacao = static_cast<TipoImportacao>(tipo);
    // The caller's coupon changes only here, so each refusal above leaves it intact.
    cupom = std::move(c);
    return {};
}

std::string DadosDoItem(const ItemCupom &i, const std::string &numeroCupom) {
    // Holds what the item's row has no column for: the description, the groups and the product's
    // tax data.
    QJsonObject o{{"cupom", texto(numeroCupom)},
                  {"item", i.numero},
                  {"descricao", texto(i.descricao)},
                  {"grupo", texto(i.grupo)},
                  {"subGrupo", texto(i.subGrupo)}};
    if (i.fiscal)
        o["fiscal"] = fiscal(*i.fiscal);
    return json(o);
}

std::string LerDadosDoItem(const std::string &dados, const std::string &numeroCupom, ItemCupom &i) {
    QJsonObject o;
    if (QString::fromStdString(dados).trimmed().isEmpty())
        return {};
    if (!objeto(dados, o))
        return "ilegíveis";
    // The last check that can refuse. The item is then written directly, without a copy, so any
    // new check belongs above this point.
    if (std::string dono = conferirDono(o, numeroCupom, i.numero); !dono.empty())
        return dono;
    i.descricao = lerTexto(o["descricao"]);
    i.grupo = lerTexto(o["grupo"]);
    i.subGrupo = lerTexto(o["subGrupo"]);
    // Without this key the item keeps the tax data it already had. The new object is const because
    // copies of the item share it.
    if (o.contains("fiscal"))
        i.fiscal = std::make_shared<const NFCeProduto>(lerFiscal(o["fiscal"].toObject()));
    return {};
}

} // namespace zv::sale
