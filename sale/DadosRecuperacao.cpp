#include "sale/DadosRecuperacao.h"

#include "sale/Cupom.h"
#include "sale/NFCeEntrada.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace zv::sale {

namespace {

using base::Currency;

// Money as its exact ten-thousandths, in text: a JSON number is a double.
QJsonValue valor(Currency c) {
    return QString::number(c.Raw());
}
Currency lerValor(const QJsonValue &v) {
    return Currency::FromRaw(v.toString().toLongLong());
}
QJsonValue texto(const std::string &s) {
    return QString::fromStdString(s);
}
std::string lerTexto(const QJsonValue &v) {
    return v.toString().toStdString();
}

QJsonObject objeto(const std::string &dados) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(dados)).object();
}
std::string json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject fiscal(const NFCeProduto &p) {
    return {{"Codigo", texto(p.Codigo)},   {"Nome", texto(p.Nome)},      {"CodBarra", texto(p.CodBarra)},
            {"NCM", texto(p.NCM)},         {"CST", texto(p.CST)},        {"AliqNacional", p.AliqNacional},
            {"CSOSN", texto(p.CSOSN)},     {"CEST", texto(p.CEST)},      {"CFOP", texto(p.CFOP)},
            {"Unidade", texto(p.Unidade)}, {"FcpPercent", p.FcpPercent}, {"CBenef", texto(p.CBenef)},
            {"SemGtin", p.SemGtin},        {"PredBC", p.PredBC}};
}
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

} // namespace

std::string DadosDoCupom(const Cupom &c) {
    QJsonArray pagamentos;
    for (const auto &p : c.pagamentos)
        pagamentos.append(
            QJsonObject{{"forma", texto(p.forma)}, {"valor", valor(p.valor)}, {"parcelas", p.parcelas}});
    QJsonObject o{{"codVendedor", c.codVendedor},
                  {"nomeVendedor", texto(c.nomeVendedor)},
                  {"pagamentos", pagamentos},
                  {"totalPagar", valor(c.totalPagar)},
                  {"pago", valor(c.pago)},
                  {"troco", valor(c.troco)},
                  {"voucherTroca", texto(c.voucherTroca)},
                  {"valorVoucher", valor(c.valorVoucher)}};
    if (c.importacao)
        o["importacao"] = static_cast<int>(*c.importacao);
    return json(o);
}

void LerDadosDoCupom(const std::string &dados, Cupom &c) {
    const QJsonObject o = objeto(dados);
    if (o.isEmpty())
        return;
    c.codVendedor = o["codVendedor"].toInt();
    c.nomeVendedor = lerTexto(o["nomeVendedor"]);
    const QJsonArray pagamentos = o["pagamentos"].toArray();
    for (size_t n = 0; n < c.pagamentos.size() && n < static_cast<size_t>(pagamentos.size()); ++n) {
        const QJsonObject p = pagamentos[static_cast<qsizetype>(n)].toObject();
        c.pagamentos[n] = {lerTexto(p["forma"]), lerValor(p["valor"]), p["parcelas"].toInt(1)};
    }
    c.totalPagar = lerValor(o["totalPagar"]);
    c.pago = lerValor(o["pago"]);
    c.troco = lerValor(o["troco"]);
    c.voucherTroca = lerTexto(o["voucherTroca"]);
    c.valorVoucher = lerValor(o["valorVoucher"]);
    c.importacao.reset();
    if (const int tipo = o["importacao"].toInt(); tipo >= static_cast<int>(TipoImportacao::PreVenda) &&
                                                  tipo <= static_cast<int>(TipoImportacao::OrdemServico))
        c.importacao = static_cast<TipoImportacao>(tipo);
}

std::string DadosDoItem(const ItemCupom &i) {
    QJsonObject o{
        {"descricao", texto(i.descricao)}, {"grupo", texto(i.grupo)}, {"subGrupo", texto(i.subGrupo)}};
    if (i.fiscal)
        o["fiscal"] = fiscal(*i.fiscal);
    return json(o);
}

void LerDadosDoItem(const std::string &dados, ItemCupom &i) {
    const QJsonObject o = objeto(dados);
    if (o.isEmpty())
        return;
    i.descricao = lerTexto(o["descricao"]);
    i.grupo = lerTexto(o["grupo"]);
    i.subGrupo = lerTexto(o["subGrupo"]);
    if (o.contains("fiscal"))
        i.fiscal = std::make_shared<const NFCeProduto>(lerFiscal(o["fiscal"].toObject()));
}

} // namespace zv::sale
