#include "sale/CupomItem.h"

#include "app/Contexto.h"
#include "app/EsquemaLocal.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/Cupom.h"
#include "sale/DadosRecuperacao.h"
#include "sale/LinhasCupom.h"
#include "sale/PainelPagamento.h"

#include <algorithm>

namespace zv::sale {

using platform::db::Query;

namespace {

// The columns both tables share, in one order for the statement's columns and its parameters.
constexpr const char *kColunas = "CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
                                 "VALOR_CUSTO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
                                 "CST, ALIQUOTA, CANCELADO, TAMANHO, COR, GRADE, GRADE_CODBARRAS, "
                                 "COD_TOTALIZADOR";
constexpr const char *kParametros = ":CODIGO, :COD_CUPOM, :ITEM, :COD_PRODUTO, :UNIDADE, :QTDE, "
                                    ":VALOR_UNITARIO, :VALOR_CUSTO, :VALOR_SUBTOTAL, :VALOR_DESCONTO, "
                                    ":VALOR_ACRESCIMO, :VALOR_TOTAL, :CST, :ALIQUOTA, :CANCELADO, :TAMANHO, "
                                    ":COR, :GRADE, :GRADE_CODBARRAS, :COD_TOTALIZADOR";

} // namespace

QString AjustadoAColuna(const char *tabela, const char *coluna, const std::string &texto) {
    const QString t = QString::fromStdString(texto);
    const auto *tab = app::TabelaLocal(tabela);
    const auto *c = tab ? tab->coluna(coluna) : nullptr;
    return c && c->tamanho > 0 ? t.left(c->tamanho) : t;
}

ValoresItemGravado ValoresDoItemGravado(const ItemCupom &i, int casas) {
    using base::Currency;
    const Currency subtotal = Currency::QtdeVezesPreco(base::Milesimos(i.quantidade), i.unitario, casas);
    if (!(i.desconto > Currency()) && !(i.acrescimo > Currency()))
        return {subtotal, Currency(), Currency(), i.total};
    // A price changed at entry or in the back office left amounts per unit and the line's cost as its
    // total: what separates that total from quantity times price is the line's discount or surcharge. An
    // item discount is for the line, given on top of it (a raised price then discounted gave both).
    const Currency doItem = i.descontoDoItem ? i.desconto : Currency();
    const Currency bruto = ArredondaCentavos(subtotal);
    const Currency diferenca = bruto - ArredondaCentavos(i.total);
    return {bruto, std::max(diferenca, Currency()) + doItem, std::max(-diferenca, Currency()), bruto};
}

void InserirCupomItem(app::TContexto &ctx, platform::db::Conexao &conexao, TabelaCupomItem tabela,
                      const std::string &codCupom, const ItemCupom &i, const std::string &sufixoCodigo) {
    GravadorCupomItem(ctx, conexao, tabela).Inserir(codCupom, i, sufixoCodigo);
}

GravadorCupomItem::GravadorCupomItem(app::TContexto &ctx, platform::db::Conexao &conexao,
                                     TabelaCupomItem tabela)
    : ctx_(ctx), tabela_(tabela) {
    const bool venda = tabela == TabelaCupomItem::Venda;
    const char *nome = venda ? "CUPOM_ITEM" : "CUPOM_ITEM_TEMP";
    // The finished sale's row also carries the export flag and the fuel delivery it sold; the open
    // coupon's, the delivery and the rest of the item it holds (DadosDoItem).
    const std::string sql = std::string("insert into ") + nome + " (" +
                            (venda ? "EX, NUMABAST, " : "NUMABAST, DADOS, ") + kColunas + ") values (" +
                            (venda ? "0, :NUMABAST, " : ":NUMABAST, :DADOS, ") + kParametros + ")";
    q_ = std::make_unique<Query>(conexao, sql);
}

GravadorCupomItem::~GravadorCupomItem() = default;

void GravadorCupomItem::Inserir(const std::string &codCupom, const ItemCupom &i,
                                const std::string &sufixoCodigo) {
    const bool venda = tabela_ == TabelaCupomItem::Venda;
    const char *nome = venda ? "CUPOM_ITEM" : "CUPOM_ITEM_TEMP";
    // A variant's texts are cut to their columns in both rows. The recovery row cuts the unit and the
    // CST too, so registering an item never stops on it; the finished sale keeps them whole, and one that
    // does not fit fails the recording, which leaves the open coupon as it was.
    const auto cortado = [nome](const char *coluna, const std::string &texto) {
        return AjustadoAColuna(nome, coluna, texto);
    };
    const auto inteiroNaVenda = [&](const char *coluna, const std::string &texto) {
        return venda ? QString::fromStdString(texto) : cortado(coluna, texto);
    };
    auto &ctx = ctx_;
    const std::string totalizador = CodigoTotalizador(
        i.cst, i.aliquota, [&ctx](double aliquota) { return app::CodigoAliquota(ctx, aliquota); });
    const double unitario = i.unitario.ToDouble();
    // The recovery row keeps the item as the coupon holds it (resumed as it was); the finished sale's, by the
    // rule its readers share.
    const ValoresItemGravado valores =
        venda ? ValoresDoItemGravado(i, ctx.modulo.CasasDecimais)
              : ValoresItemGravado{base::Currency::QtdeVezesPreco(base::Milesimos(i.quantidade), i.unitario,
                                                                  ctx.modulo.CasasDecimais),
                                   i.desconto, i.acrescimo, i.total};

    Query &q = *q_;
    // A finished sale's item is keyed under the coupon key it is written with; the open coupon's under the
    // key of its number.
    const std::string codigo = venda ? codCupom + app::CompletaZeros(std::to_string(i.numero), 3)
                                     : app::CodigoCupomItem(ctx, codCupom, i.numero);
    q.bind(":CODIGO", codigo + sufixoCodigo)
        .bind(":COD_CUPOM", codCupom)
        .bind(":ITEM", i.numero)
        .bind(":COD_PRODUTO", QString::fromStdString(i.codigo).toLongLong())
        .bind(":UNIDADE", inteiroNaVenda("UNIDADE", i.unidade))
        .bind(":QTDE", i.quantidade)
        .bind(":VALOR_UNITARIO", unitario)
        .bind(":VALOR_CUSTO", i.custo.ToDouble())
        .bind(":VALOR_SUBTOTAL", valores.subtotal.ToDouble())
        .bind(":VALOR_DESCONTO", valores.desconto.ToDouble())
        .bind(":VALOR_ACRESCIMO", valores.acrescimo.ToDouble())
        .bind(":VALOR_TOTAL", valores.total.ToDouble())
        .bind(":CST", inteiroNaVenda("CST", i.cst))
        .bind(":ALIQUOTA", i.aliquota)
        .bind(":CANCELADO", i.cancelado ? 1 : 0)
        .bind(":TAMANHO", cortado("TAMANHO", i.tamanho))
        .bind(":COR", cortado("COR", i.cor))
        .bind(":GRADE", i.grade ? 1 : 0)
        .bind(":GRADE_CODBARRAS", cortado("GRADE_CODBARRAS", i.codBarras))
        .bind(":COD_TOTALIZADOR", totalizador)
        .bind(":NUMABAST", i.abastecimento);
    if (!venda)
        q.bind(":DADOS", DadosDoItem(i, codCupom));
    q.exec();
}

} // namespace zv::sale
