/*
 * Writes a coupon to CUPOM and its payments to CUPOM_FORMA, and builds the values of those rows. A
 * LinhaCupom is filled in stages: LinhaDoCaixa starts it from the till's state,
 * ValoresDoCupomGravado adds the money, and the caller sets what neither touches, such as the item
 * count, the amount paid, the change, the customer and the document, before InserirCupom writes
 * it. No function here opens a transaction.
 */
#include "sale/RegistrosCupom.h"

#include "app/Utilitarios.h"
#include "platform/db/Query.h"
#include "sale/Cupom.h"
#include "sale/CupomItem.h"

#include <QString>

namespace zv::sale {

using platform::db::Query;

namespace {

// Text cut to at most n characters (not bytes).
QString primeiros(const std::string &texto, int n) {
    // The cut is made on the QString because an accented letter takes two bytes in UTF-8, and
    // cutting the std::string could split it.
    return QString::fromStdString(texto).left(n);
}

// An empty text becomes a null QVariant that still has the string type, so the column gets NULL
// and not an empty string.
QVariant textoOuNulo(const std::string &texto) {
    return texto.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromStdString(texto));
}

} // namespace

LinhaCupom LinhaDoCaixa(const std::string &chave, const std::string &numero, const QDateTime &abertura,
                        const app::TVariaveisModulo &m, const app::TVariaveisPrincipal &p,
                        const app::IdentificacaoConsumidor &identificacao) {
    LinhaCupom l;
    l.codigo = chave;
    l.numero = numero;
    l.ccf = app::CompletaZeros(numero, 6);
    l.ecf = m.IdECF;
    l.data = app::DataDoRegistro(abertura, p.DataMovimento);
    l.hora = abertura.time();
    l.cpfConsumidor = identificacao.ConsumidorCPF;
    l.nomeConsumidor = identificacao.ConsumidorNome;
    l.codCaixa = m.CodCaixa;
    l.codVendedor = l.codOperador = p.CodOperador;
    l.numPed = m.NumPedModulo;
    return l;
}

// Starts from the session's totals and swaps each Ctrl+F5 discount for the one its line is
// recorded with, so none counts twice. With a session discount of 5.00 that includes 2.00 on one
// item, and lines recorded with 2.00 and 1.00, the result is 5.00 - 2.00 + 2.00 + 1.00 = 6.00.
void ValoresDoCupomGravado(LinhaCupom &l, const Cupom &c, base::Currency totalPagar, int casas) {
    // The session's discount holds the item discounts of Ctrl+F5 beside the coupon's own; each line gives
    // its discount (of any kind) by the items' rule instead.
    base::Currency desconto = c.desconto, acrescimo = c.acrescimo;
    for (const ItemCupom *i : c.vivos()) {
        const ValoresItemGravado v = ValoresDoItemGravado(*i, casas);
        if (i->descontoDoItem)
            desconto -= i->desconto;
        desconto += v.desconto;
        acrescimo += v.acrescimo;
    }
    l.valorProduto = c.total;
    l.valorDesconto = desconto;
    l.valorAcrescimo = acrescimo;
    l.valorTotal = totalPagar;
}

// The padded widths 20, 3 and 12 make a key of 35 characters as long as no part is longer than its
// width.
std::string ChaveCupom(const std::string &idEcf, const std::string &numero) {
    return app::CompletaZeros(idEcf, 20) + app::CompletaZeros("01", 3) + app::CompletaZeros(numero, 12);
}

void InserirCupom(platform::db::Conexao &db, const LinhaCupom &l) {
    // One flag decides the document's columns, their placeholders and the binds further down; the
    // three must change together, or the statement and its values no longer match.
    const bool comDocumento = l.documento.has_value();
    Query q(db,
            std::string("insert into CUPOM (CODIGO, NUMERO, CCF, ECF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, "
                        "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, COD_CLIENTE, "
                        "CANCELADO, CPF_CONSUMIDOR, NOME_CONSUMIDOR, COD_CAIXA, ECF_CAIXA, EX, WEB_EX, "
                        "CANC_EX, COD_VENDEDOR, COD_OPERADOR, NUMPED") +
                (comDocumento ? ", NFCE_NUM, CHAVE_NFCE, NFCE_CANCELADA, NFCE_PROTOCOLO, CHAVE_NFCE_OFF, "
                                "OFFLINE, NFCE_SERIE"
                              : "") +
                ") values (:CODIGO, :NUMERO, :CCF, :ECF, :DATA, :HORA, :QTDE_ITEM, :VALOR_PRODUTO, "
                ":VALOR_DESCONTO, :VALOR_ACRESCIMO, :VALOR_TOTAL, :VALOR_PAGO, :VALOR_TROCO, :COD_CLIENTE, "
                ":CANCELADO, :CPF_CONSUMIDOR, :NOME_CONSUMIDOR, :COD_CAIXA, '01', 0, 0, 1, :COD_VENDEDOR, "
                ":COD_OPERADOR, :NUMPED" +
                (comDocumento ? ", :NFCE_NUM, :CHAVE_NFCE, :NFCE_CANCELADA, :NFCE_PROTOCOLO, "
                                ":CHAVE_NFCE_OFF, :OFFLINE, :NFCE_SERIE"
                              : "") +
                ")");
    q.bind(":CODIGO", l.codigo)
        .bind(":NUMERO", l.numero)
        .bind(":CCF", l.ccf)
        .bind(":ECF", l.ecf)
        .bind(":DATA", QVariant(l.data))
        .bind(":HORA", QVariant(l.hora))
        .bind(":QTDE_ITEM", l.qtdItens)
        .bind(":VALOR_PRODUTO", l.valorProduto.ToDouble())
        .bind(":VALOR_DESCONTO", l.valorDesconto.ToDouble())
        .bind(":VALOR_ACRESCIMO", l.valorAcrescimo.ToDouble())
        .bind(":VALOR_TOTAL", l.valorTotal.ToDouble())
        .bind(":VALOR_PAGO", l.valorPago.ToDouble())
        .bind(":VALOR_TROCO", l.valorTroco.ToDouble())
        .bind(":CANCELADO", l.cancelado ? 1 : 0)
        .bind(":COD_CAIXA", l.codCaixa)
        .bind(":COD_VENDEDOR", l.codVendedor)
        .bind(":COD_OPERADOR", l.codOperador)
        .bind(":NUMPED", l.numPed);
    // COD_CLIENTE refers to the customer table, so a sale without a registered customer must store
    // NULL, not 0.
    if (l.codCliente)
        q.bind(":COD_CLIENTE", *l.codCliente);
    else
        q.bindNull(":COD_CLIENTE", QMetaType::Int);
    // Only an absent CPF gives NULL; one present but empty is bound as it is, unlike the
    // document's texts below.
    if (l.cpfConsumidor)
        q.bind(":CPF_CONSUMIDOR", *l.cpfConsumidor);
    else
        q.bindNull(":CPF_CONSUMIDOR");
    if (l.nomeConsumidor)
        q.bind(":NOME_CONSUMIDOR", primeiros(*l.nomeConsumidor, 40));
    else
        q.bindNull(":NOME_CONSUMIDOR");
    if (comDocumento) {
        // Empty texts go in as NULL, while the number, the offline mark and the series are written
        // even when 0.
        const auto &d = *l.documento;
        q.bind(":NFCE_NUM", d.nfceNum)
            .bind(":CHAVE_NFCE", textoOuNulo(d.chaveNfce))
            .bind(":NFCE_CANCELADA", textoOuNulo(d.cancelada))
            .bind(":NFCE_PROTOCOLO", textoOuNulo(d.protocolo))
            .bind(":CHAVE_NFCE_OFF", textoOuNulo(d.chaveOff))
            .bind(":OFFLINE", d.offline)
            .bind(":NFCE_SERIE", d.serie);
    }
    q.exec();
}

void InserirCupomForma(platform::db::Conexao &db, const LinhaCupomForma &f) {
    Query(db, "insert into CUPOM_FORMA (EX, CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) "
              "values (0, :CODIGO, :COD_CUPOM, :FORMA, :VALOR, :PRESTACAO, :TIPO, :FORMA_TIPO)")
        .bind(":CODIGO", f.codigo)
        .bind(":COD_CUPOM", f.codCupom)
        .bind(":FORMA", primeiros(f.forma, 30))
        .bind(":VALOR", f.valor.ToDouble())
        .bind(":PRESTACAO", f.prestacao)
        .bind(":TIPO", f.tipo)
        .bind(":FORMA_TIPO", f.formaTipo)
        .exec();
}

std::optional<long long> ClienteCadastrado(platform::db::Conexao &db, const std::string &codigo) {
    const std::string digitos = app::SomenteNumeros(codigo);
    // Eighteen digits always fit a long long, whose maximum has nineteen, so std::stoll below
    // cannot throw for range; the empty check keeps it from throwing for lack of digits.
    if (digitos.empty() || digitos.size() > 18)
        return std::nullopt;
    Query q(db, "select codigo from cliente where codigo = :codigo");
    q.bind(":codigo", std::stoll(digitos)).exec();
    if (!q.next())
        return std::nullopt;
    return q.inteiro("codigo");
}

} // namespace zv::sale
