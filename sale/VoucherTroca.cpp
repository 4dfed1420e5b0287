#include "sale/VoucherTroca.h"

#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/ItensDocumento.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PainelPagamento.h"

#include <QString>

#include <cstdlib>

namespace zv::sale {

using base::Currency;
using platform::db::Query;

namespace {

// VALOR and VALOR_FINAL keep three decimals: rounded once as they are read.
Currency valorLido(const Query &q, const char *coluna) {
    return Currency::FromDouble(base::ArredondarABNT(q.real(coluna), 3));
}

std::string reais(Currency valor) {
    return "R$ " + base::FormatarValorBr(valor.ToDouble(), "#,##0.00");
}

std::string numeroDoCupom(platform::db::Conexao &db, const std::string &codigoCupom) {
    Query q(db, "select NUMERO from CUPOM where CODIGO = :CODIGO");
    q.bind(":CODIGO", codigoCupom).exec();
    return q.next() ? q.texto("NUMERO") : std::string();
}

} // namespace

std::map<int, Currency> ValoresPagosDoCupom(platform::db::Conexao &db, const std::string &codigoCupom,
                                            int casas) {
    Cupom cupom;
    Query c(db, "select VALOR_TOTAL from CUPOM where CODIGO = :CODIGO");
    c.bind(":CODIGO", codigoCupom).exec();
    if (!c.next())
        return {};
    cupom.totalPagar = Currency::FromDouble(base::ArredondarABNT(c.real("VALOR_TOTAL"), 2));
    Query i(db, "select ITEM, COD_PRODUTO, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, "
                "VALOR_ACRESCIMO, VALOR_TOTAL, CANCELADO from CUPOM_ITEM where COD_CUPOM = :CODIGO order by "
                "ITEM");
    i.bind(":CODIGO", codigoCupom).exec();
    while (i.next()) {
        ItemCupom item;
        item.numero = static_cast<int>(i.inteiro("ITEM"));
        item.codigo = std::to_string(i.inteiro("COD_PRODUTO"));
        item.quantidade = base::ArredondarABNT(i.real("QTDE"), 4);
        item.unitario = Currency::FromDouble(base::ArredondarABNT(i.real("VALOR_UNITARIO"), 3));
        item.desconto = valorLido(i, "VALOR_DESCONTO");
        item.acrescimo = valorLido(i, "VALOR_ACRESCIMO");
        item.total = valorLido(i, "VALOR_TOTAL");
        // A line discount leaves the line's total at quantity times price (a scale label's at the label's
        // total, a cent or so away from it); a price lowered at entry (a discount per unit) leaves it at
        // quantity times the lowered price: the nearer of the two tells which.
        if (item.desconto > Currency()) {
            const Currency subtotal = valorLido(i, "VALOR_SUBTOTAL");
            const Currency rebaixado = Currency::QtdeVezesPreco(base::Milesimos(item.quantidade),
                                                                item.unitario - item.desconto, casas);
            const auto distancia = [&item](Currency c) { return std::llabs((item.total - c).Raw()); };
            item.descontoDoItem = distancia(subtotal) < distancia(rebaixado);
        }
        item.cancelado = i.inteiro("CANCELADO") != 0;
        cupom.itens.push_back(item);
    }
    NFCeEntrada e;
    e.Linhas = LinhasNFCe(cupom, casas);
    DescAcreDoCupom(e, cupom, casas);
    const std::vector<Currency> pagos = documento::ValoresPagosDasLinhas(e, casas);
    std::map<int, Currency> porItem;
    size_t n = 0;
    for (const ItemCupom *item : cupom.vivos())
        if (n < pagos.size())
            porItem[item->numero] = pagos[n++];
    return porItem;
}

bool FormaTroca(const std::string &forma) {
    return QString::fromStdString(forma).trimmed().toUpper() == QLatin1String(kFormaTroca);
}

std::optional<Currency> ValorVoucherAberto(platform::db::Conexao &db, const std::string &ident) {
    if (ident.empty())
        return std::nullopt;
    Query q(db, "select VALOR from TROCA where IDENT = :IDENT and DATA_RESGATE is null");
    q.bind(":IDENT", ident).exec();
    if (!q.next())
        return std::nullopt;
    return valorLido(q, "VALOR");
}

void ResgataVoucher(platform::db::Conexao &db, const ResgateVoucher &r) {
    const std::string recusa = "Voucher de troca " + r.ident + " já resgatado ou sem saldo para " +
                               reais(r.valor) + ": venda não gravada.";
    const std::optional<Currency> aberto = ValorVoucherAberto(db, r.ident);
    if (!aberto || *aberto < r.valor)
        throw EVoucherTroca(recusa);
    // Taken only while still open: another instance on the same data that redeemed it meanwhile leaves
    // no row to change, and the sale is refused rather than paid twice with one voucher.
    Query q(db, "update TROCA set OPERADOR = :OPERADOR, DATA_RESGATE = :AGORA, VALOR_FINAL = :VALOR, "
                "CUPOM_RESGATE = :CUPOM where IDENT = :IDENT and DATA_RESGATE is null");
    q.bind(":OPERADOR", r.operador)
        .bind(":AGORA", QVariant(r.quando))
        .bind(":VALOR", r.totalCupom.ToDouble())
        .bind(":CUPOM", r.codigoCupom)
        .bind(":IDENT", r.ident)
        .exec();
    if (q.linhasAfetadas() != 1)
        throw EVoucherTroca(recusa);
}

std::string VoucherImpedeCancelamento(platform::db::Conexao &db, const std::string &codigoCupom) {
    const std::string numero = numeroDoCupom(db, codigoCupom);
    if (numero.empty())
        return {};
    // Spent by a sale: a redemption names its sale (older ones none); a void names the coupon itself.
    Query q(db, "select IDENT, CUPOM_RESGATE from TROCA where COD_CUPOM = :NUMERO and DATA_RESGATE is not "
                "null order by CODIGO");
    q.bind(":NUMERO", numero).exec();
    while (q.next()) {
        const std::string resgate = q.texto("CUPOM_RESGATE");
        if (resgate == codigoCupom)
            continue;
        return "O voucher de troca " + q.texto("IDENT") + " deste cupom já foi usado em outra venda" +
               (resgate.empty() ? std::string() : " (" + numeroDoCupom(db, resgate) + ")") + ".\rO cupom " +
               numero + " não pode ser cancelado.";
    }
    return {};
}

std::string AvisoVouchersDoCancelamento(platform::db::Conexao &db, const std::string &codigoCupom) {
    std::string aviso;
    Query pagos(db, "select IDENT, VALOR from TROCA where CUPOM_RESGATE = :CUPOM and VALOR_FINAL > 0 and "
                    "DATA_RESGATE is not null order by CODIGO");
    pagos.bind(":CUPOM", codigoCupom).exec();
    while (pagos.next())
        aviso += "Voucher de troca " + pagos.texto("IDENT") + " (" + reais(valorLido(pagos, "VALOR")) +
                 ") volta a valer para o cliente.\r";
    const std::string numero = numeroDoCupom(db, codigoCupom);
    Query emitidos(db, "select IDENT, VALOR from TROCA where COD_CUPOM = :NUMERO and DATA_RESGATE is null "
                       "order by CODIGO");
    emitidos.bind(":NUMERO", numero).exec();
    while (!numero.empty() && emitidos.next())
        aviso += "Voucher de troca " + emitidos.texto("IDENT") + " (" + reais(valorLido(emitidos, "VALOR")) +
                 ") anulado com o cancelamento: recolha-o do cliente.\r";
    if (!aviso.empty())
        aviso.pop_back();
    return aviso;
}

void VouchersDoCupomCancelado(platform::db::Conexao &db, const std::string &codigoCupom) {
    // The vouchers this sale was paid with: the customer's again, as before the sale.
    Query(db, "update TROCA set DATA_RESGATE = null, OPERADOR = null, VALOR_FINAL = null, CUPOM_RESGATE = "
              "null where CUPOM_RESGATE = :CUPOM and VALOR_FINAL > 0 and DATA_RESGATE is not null")
        .bind(":CUPOM", codigoCupom)
        .exec();
    // The vouchers its exchanges issued: the whole sale is given back, so they are worth nothing now.
    const std::string numero = numeroDoCupom(db, codigoCupom);
    if (numero.empty())
        return;
    Query(db, "update TROCA set DATA_RESGATE = :AGORA, VALOR_FINAL = 0, CUPOM_RESGATE = :CUPOM where "
              "COD_CUPOM = :NUMERO and DATA_RESGATE is null")
        .bind(":AGORA", QVariant(QDateTime::currentDateTime()))
        .bind(":CUPOM", codigoCupom)
        .bind(":NUMERO", numero)
        .exec();
}

} // namespace zv::sale
