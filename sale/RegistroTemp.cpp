#include "sale/RegistroTemp.h"

#include "app/EsquemaLocal.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>

namespace zv::sale {

using platform::db::Query;

QString AjustadoAColuna(const char *tabela, const char *coluna, const std::string &texto) {
    const QString t = QString::fromStdString(texto);
    const auto *tab = app::TabelaLocal(tabela);
    const auto *c = tab ? tab->coluna(coluna) : nullptr;
    return c && c->tamanho > 0 ? t.left(c->tamanho) : t;
}

namespace {

QString ajustado(const char *coluna, const std::string &texto) {
    return AjustadoAColuna("CUPOM_ITEM_TEMP", coluna, texto);
}

} // namespace

void InserirCupomTemp(platform::db::Conexao &conexao, const CupomTemp &c) {
    Query(conexao, "insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, "
                   "finalizado) values (:numero, :ccf, :ecf, :data, :hora, 0, 0, 0, 0, 0)")
        .bind(":numero", c.numero)
        .bind(":ccf", c.ccf)
        .bind(":ecf", c.ecf)
        .bind(":data", QDateTime(c.data, QTime(0, 0)))
        .bind(":hora", c.hora)
        .exec();
}

void InserirCupomItemTemp(platform::db::Conexao &conexao, const CupomItemTemp &i) {
    Query(conexao,
          "insert into cupom_item_temp (codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
          "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, "
          "cancelado, "
          "tamanho, cor, grade, grade_codbarras, cod_totalizador) values (:codigo, :cod_cupom, :item, "
          ":cod_produto, :unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, :valor_desconto, "
          ":valor_acrescimo, :valor_total, :cst, :aliquota, :cancelado, :tamanho, :cor, :grade, "
          ":grade_codbarras, :cod_totalizador)")
        .bind(":codigo", i.codigo)
        .bind(":cod_cupom", i.codCupom)
        .bind(":item", i.item)
        .bind(":cod_produto", i.codProduto)
        .bind(":unidade", ajustado("UNIDADE", i.unidade))
        .bind(":qtde", i.qtde)
        .bind(":valor_unitario", i.valorUnitario)
        .bind(":valor_custo", i.valorCusto)
        .bind(":valor_subtotal", i.valorSubtotal)
        .bind(":valor_desconto", i.valorDesconto)
        .bind(":valor_acrescimo", i.valorAcrescimo)
        .bind(":valor_total", i.valorTotal)
        .bind(":cst", ajustado("CST", i.cst))
        .bind(":aliquota", i.aliquota)
        .bind(":cancelado", i.cancelado)
        .bind(":tamanho", ajustado("TAMANHO", i.tamanho))
        .bind(":cor", ajustado("COR", i.cor))
        .bind(":grade", i.grade)
        .bind(":grade_codbarras", ajustado("GRADE_CODBARRAS", i.gradeCodBarras))
        .bind(":cod_totalizador", i.codTotalizador)
        .exec();
}

} // namespace zv::sale
