/*
 * Works out what a finished coupon's goods are worth in an exchange and moves the resulting TROCA
 * vouchers between open, redeemed and void. ValoresPagosDoCupom rebuilds the coupon and shares its
 * total over the lines; LinhasTrocaveis keeps the lines still held, and TrocaDoCupom prices them
 * through ValorDevolvido. The other half works on TROCA rows, where COD_CUPOM holds the issuing
 * coupon's NUMERO but CUPOM_RESGATE holds the closing coupon's CODIGO, hence the lookups by
 * numeroDoCupom. For a cancellation, the check and the notice read the state that
 * VouchersDoCupomCancelado then changes, so they must run before it.
 */
#include "sale/VoucherTroca.h"

#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/ItensDocumento.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PainelPagamento.h"
#include "sale/Ports.h"

#include <QString>

#include <algorithm>
#include <cmath>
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
    // An unknown coupon gives an empty map, not an error.
    if (!c.next())
        return {};
    cupom.totalPagar = Currency::FromDouble(base::ArredondarABNT(c.real("VALOR_TOTAL"), 2));
    Query i(db, "select ITEM, COD_PRODUTO, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, "
                "VALOR_ACRESCIMO, VALOR_TOTAL, CANCELADO, QTDE_TROCADA from CUPOM_ITEM where COD_CUPOM = "
                ":CODIGO order by ITEM");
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
        // A row at quantity times price carries its line's own discount and surcharge beside it (a scale
        // label's row at the label's total, a cent or so away from it); older rows of a price lowered at
        // entry kept quantity times the lowered price, with amounts per unit: the nearer of the two tells
        // which.
        const Currency subtotal = valorLido(i, "VALOR_SUBTOTAL");
        bool daLinha = item.total == subtotal;
        // Example with quantity 2, price 10.00, discount 1.00 and subtotal 20.00: a total of 18.00
        // equals 2 x 9.00, so the discount was per unit; a total of 19.99 is one cent from the
        // subtotal, so the discount belongs to the line. A tie counts as per unit.
        if (!daLinha && item.desconto > Currency()) {
            const Currency rebaixado = Currency::QtdeVezesPreco(base::Milesimos(item.quantidade),
                                                                item.unitario - item.desconto, casas);
            const auto distancia = [&item](Currency c) { return std::llabs((item.total - c).Raw()); };
            daLinha = distancia(subtotal) < distancia(rebaixado);
        }
        item.descontoDoItem = daLinha && item.desconto > Currency();
        // Only the surcharge is added here; the line's discount stays out of the total and is
        // announced by descontoDoItem. When the total already reflects an altered price, adding
        // the surcharge would count it twice.
        if (daLinha)
            item.total += item.acrescimo;
        // A line the exchanges took back was sold all the same: it keeps its share.
        item.cancelado = i.inteiro("CANCELADO") != 0 && i.real("QTDE_TROCADA") <= 0;
        cupom.itens.push_back(item);
    }
    NFCeEntrada e;
    e.Linhas = LinhasNFCe(cupom, casas);
    DescAcreDoCupom(e, cupom, casas);
    const std::vector<Currency> pagos = documento::ValoresPagosDasLinhas(e, casas);
    std::map<int, Currency> porItem;
    size_t n = 0;
    // Values and items are matched by position, so vivos() must run in the same order as the
    // document lines built from this coupon. An item beyond the end of the values gets no entry in
    // the map.
    for (const ItemCupom *item : cupom.vivos())
        if (n < pagos.size())
            porItem[item->numero] = pagos[n++];
    return porItem;
}

std::optional<std::vector<LinhaTrocavel>> LinhasTrocaveis(platform::db::Conexao &db,
                                                          const std::string &codigoCupom, int casas) {
    Query i(db, "select ITEM, COD_PRODUTO, QTDE, QTDE_TROCADA, CANCELADO from CUPOM_ITEM where COD_CUPOM = "
                ":CODIGO order by ITEM");
    i.bind(":CODIGO", codigoCupom).exec();
    std::vector<LinhaTrocavel> linhas;
    bool porUnidade = false, devolvidaInteira = false;
    while (i.next()) {
        LinhaTrocavel l;
        l.item = static_cast<int>(i.inteiro("ITEM"));
        l.produto = std::to_string(i.inteiro("COD_PRODUTO"));
        // Rounded to whole ten-thousandths so that comparisons and subtractions are exact: 1.255
        // becomes 12550, whatever the double's last digits.
        l.vendida = std::llround(i.real("QTDE") * 10000.0);
        l.devolvida = std::llround(i.real("QTDE_TROCADA") * 10000.0);
        porUnidade = porUnidade || l.devolvida > 0;
        const bool cancelado = i.inteiro("CANCELADO") != 0;
        // Cancelled with nothing recorded as returned: either cancelled during the sale or taken
        // back by an old exchange. The row alone cannot tell, so the TROCA count below decides.
        devolvidaInteira = devolvidaInteira || (cancelado && l.devolvida == 0);
        if (!cancelado && l.Retida() > 0)
            linhas.push_back(l);
    }
    const std::string numero = numeroDoCupom(db, codigoCupom);
    Query t(db, "select count(*) as N from TROCA where COD_CUPOM = :NUMERO");
    t.bind(":NUMERO", numero).exec();
    // Exchanged with no line holding its returns: an exchange of whole lines, marked cancelled only.
    if (!porUnidade && devolvidaInteira && t.next() && t.inteiro("N") > 0)
        return std::nullopt;
    // Computed over the whole coupon, not just the lines kept, so a line's share does not change
    // after other lines are returned. A line with no entry in the map keeps a paid value of zero.
    const auto pagos = ValoresPagosDoCupom(db, codigoCupom, casas);
    for (LinhaTrocavel &l : linhas)
        if (const auto p = pagos.find(l.item); p != pagos.end())
            l.pago = p->second;
    return linhas;
}

Currency ValorDevolvido(const LinhaTrocavel &linha, long long quantidade) {
    // Guards the divisions by vendida below.
    if (linha.vendida <= 0)
        return {};
    // Cents paid for the first n of the line's quantity, rounded half up: a * n + b * n / vendida, with
    // b below vendida, so nothing overflows.
    const long long centavos = linha.pago.Raw() / 100, v = linha.vendida;
    const long long a = centavos / v, b = centavos % v;
    const auto ate = [&](long long n) { return a * n + (2 * b * n + v) / (2 * v); };
    // The result is the difference between two running totals, capped at the quantity sold. For 3
    // units paid 10.00, the totals after each unit are 333, 667 and 1000 cents, so single returns
    // give 3.33, 3.34 and 3.33. Rounding each unit alone would give 9.99.
    const long long ate0 = ate(linha.devolvida), ate1 = ate(std::min(v, linha.devolvida + quantidade));
    return Currency::FromRaw((ate1 - ate0) * 100);
}

TrocaCupom TrocaDoCupom(platform::db::Conexao &db, const std::string &codigoCupom,
                        const std::string &numeroCupom, int casas) {
    TrocaCupom troca;
    troca.scod_cupom = numeroCupom;
    const auto linhas = LinhasTrocaveis(db, codigoCupom, casas);
    if (!linhas) {
        troca.trocado = true;
        return troca;
    }
    for (const LinhaTrocavel &l : *linhas) {
        ItemTroca it;
        it.item = l.item;
        it.codigo = l.produto;
        Query e(db, "select NOME, PRECO_VENDA from ESTOQUE where CODIGO = :COD");
        e.bind(":COD", it.codigo).exec();
        // A product no longer in ESTOQUE keeps its line, with name and unit price left blank.
        if (e.next()) {
            it.nome = e.texto("NOME");
            it.precoUnit = base::FormatarValorBr(e.real("PRECO_VENDA"), "0.00");
        }
        it.retida = l.Retida();
        it.porUnidade = l.PorUnidade();
        it.qtde = base::FormatarValorBr(static_cast<double>(it.retida) / 10000.0, "0.000");
        // Comes from what the customer paid, not from PRECO_VENDA, so it can differ from quantity
        // times the unit price shown.
        it.totalCentavos = ValorDevolvido(l, l.Retida()).Raw() / 100;
        it.total = base::FormatarValorBr(static_cast<double>(it.totalCentavos) / 100.0, "0.00");
        troca.itens.push_back(std::move(it));
    }
    // An empty list may also mean that every line was cancelled during the sale; only a TROCA row
    // for this coupon marks it as exchanged.
    if (troca.itens.empty()) {
        Query t(db, "select count(*) as N from TROCA where COD_CUPOM = :NUMERO");
        t.bind(":NUMERO", numeroCupom).exec();
        troca.trocado = t.next() && t.inteiro("N") > 0;
    }
    return troca;
}

bool FormaTroca(const std::string &forma) {
    return QString::fromStdString(forma).trimmed().toUpper() == QLatin1String(kFormaTroca);
}

std::optional<Currency> ValorVoucherAberto(platform::db::Conexao &db, const std::string &ident) {
    // Returns before the query, so a row with a blank IDENT can never be taken for a voucher.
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
    // The voucher may be worth more than the payment, but not less: 50.00 accepts a payment of
    // 30.00, and the update below then closes the whole row.
    if (!aberto || *aberto < r.valor)
        throw EVoucherTroca(recusa);
    // Taken only while still open: another instance on the same data that redeemed it meanwhile leaves
    // no row to change, and the sale is refused rather than paid twice with one voucher.
    Query q(db, "update TROCA set OPERADOR = :OPERADOR, DATA_RESGATE = :AGORA, VALOR_FINAL = :VALOR, "
                "CUPOM_RESGATE = :CUPOM where IDENT = :IDENT and DATA_RESGATE is null");
    // VALOR_FINAL takes the coupon's total, not the payment. It must be above zero, because the
    // cancellation code recognises a redemption by VALOR_FINAL > 0 and writes 0 for a void.
    q.bind(":OPERADOR", r.operador)
        .bind(":AGORA", QVariant(r.quando))
        .bind(":VALOR", r.totalCupom.ToDouble())
        .bind(":CUPOM", r.codigoCupom)
        .bind(":IDENT", r.ident)
        .exec();
    // Zero rows means the voucher was closed since the check above. More than one means a repeated
    // IDENT whose rows are already changed, so the caller must roll back on this exception.
    if (q.linhasAfetadas() != 1)
        throw EVoucherTroca(recusa);
}

std::string VoucherImpedeCancelamento(platform::db::Conexao &db, const std::string &codigoCupom) {
    const std::string numero = numeroDoCupom(db, codigoCupom);
    // Without a number no issued voucher can be looked up, so nothing blocks the cancellation.
    if (numero.empty())
        return {};
    // Spent by a sale: a redemption names its sale (older ones none); a void names the coupon itself.
    Query q(db, "select IDENT, CUPOM_RESGATE from TROCA where COD_CUPOM = :NUMERO and DATA_RESGATE is not "
                "null order by CODIGO");
    q.bind(":NUMERO", numero).exec();
    while (q.next()) {
        const std::string resgate = q.texto("CUPOM_RESGATE");
        // Closed by this very coupon, so no other sale depends on it.
        if (resgate == codigoCupom)
            continue;
        // The first blocking voucher, in CODIGO order, is enough to refuse. The other sale's
        // number is added only when the redemption recorded its coupon.
        return "O voucher de troca " + q.texto("IDENT") + " deste cupom já foi usado em outra venda" +
               (resgate.empty() ? std::string() : " (" + numeroDoCupom(db, resgate) + ")") + ".\rO cupom " +
               numero + " não pode ser cancelado.";
    }
    return {};
}

// Uses the same conditions as the two updates in VouchersDoCupomCancelado; change them together,
// or the operator is told something other than what happens.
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
    // The number is tested first so that a coupon without one lists no issued vouchers, matching
    // the early return in VouchersDoCupomCancelado.
    while (!numero.empty() && emitidos.next())
        aviso += "Voucher de troca " + emitidos.texto("IDENT") + " (" + reais(valorLido(emitidos, "VALOR")) +
                 ") anulado com o cancelamento: recolha-o do cliente.\r";
    // Drops the separator left after the last sentence.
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
    // A void is stored as a redemption by the coupon itself with VALOR_FINAL 0. That zero keeps
    // the reopening update above from reviving the voucher if the function runs again, and the
    // coupon's own code lets VoucherImpedeCancelamento pass over it.
    Query(db, "update TROCA set DATA_RESGATE = :AGORA, VALOR_FINAL = 0, CUPOM_RESGATE = :CUPOM where "
              "COD_CUPOM = :NUMERO and DATA_RESGATE is null")
        .bind(":AGORA", QVariant(QDateTime::currentDateTime()))
        .bind(":CUPOM", codigoCupom)
        .bind(":NUMERO", numero)
        .exec();
}

} // namespace zv::sale
