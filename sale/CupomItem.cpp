#include "sale/CupomItem.h"

#include "app/Contexto.h"
#include "app/EsquemaLocal.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/Cupom.h"
#include "sale/LinhasCupom.h"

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

LinhaItemVenda LinhaItemDaGrade(const SaleLine &l) {
    LinhaItemVenda li;
    li.item = QString::fromStdString(l.Item).toInt();
    li.codigo = QString::fromStdString(l.Codigo).toLongLong();
    li.descricao = l.Produto;
    li.qtde = l.Qtde;
    li.unitario = l.Preco;
    li.desconto = l.Desconto;
    li.acrescimo = l.Acrescimo;
    li.total = l.Total;
    li.aliquota = l.Aliquota;
    li.cst = l.CST;
    li.unidade = l.Unidade;
    li.cancelado = l.Cancelado != 0;
    li.tamanho = l.Tamanho;
    li.cor = l.Cor;
    li.grade = l.Grade;
    li.codBarras = l.CodigoBarras;
    li.custo = l.PrecoCusto;
    li.abastecimento = l.Abastecimento;
    return li;
}

LinhaItemVenda LinhaItemDoCupom(const ItemCupom &i) {
    LinhaItemVenda li;
    li.item = i.numero;
    li.codigo = QString::fromStdString(i.codigo).toLongLong();
    li.descricao = i.descricao;
    li.qtde = i.quantidade;
    li.unitario = i.unitario.ToDouble();
    li.desconto = i.desconto.ToDouble();
    li.acrescimo = i.acrescimo.ToDouble();
    li.total = i.total.ToDouble();
    li.aliquota = i.aliquota;
    li.cst = i.cst;
    li.unidade = i.unidade;
    li.cancelado = i.cancelado;
    li.tamanho = i.tamanho;
    li.cor = i.cor;
    li.grade = i.grade;
    li.codBarras = i.codBarras;
    li.custo = i.custo.ToDouble();
    li.abastecimento = i.abastecimento;
    return li;
}

void InserirCupomItem(app::TContexto &ctx, platform::db::Conexao &conexao, TabelaCupomItem tabela,
                      const std::string &codCupom, const LinhaItemVenda &l, const std::string &sufixoCodigo) {
    GravadorCupomItem(ctx, conexao, tabela).Inserir(codCupom, l, sufixoCodigo);
}

GravadorCupomItem::GravadorCupomItem(app::TContexto &ctx, platform::db::Conexao &conexao,
                                     TabelaCupomItem tabela)
    : ctx_(ctx), tabela_(tabela) {
    const bool venda = tabela == TabelaCupomItem::Venda;
    const char *nome = venda ? "CUPOM_ITEM" : "CUPOM_ITEM_TEMP";
    // The finished sale's row also carries the export flag and the fuel delivery it sold.
    const std::string sql = std::string("insert into ") + nome + " (" + (venda ? "EX, NUMABAST, " : "") +
                            kColunas + ") values (" + (venda ? "0, :NUMABAST, " : "") + kParametros + ")";
    q_ = std::make_unique<Query>(conexao, sql);
}

GravadorCupomItem::~GravadorCupomItem() = default;

void GravadorCupomItem::Inserir(const std::string &codCupom, const LinhaItemVenda &l,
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
        l.cst, l.aliquota, [&ctx](double aliquota) { return app::CodigoAliquota(ctx, aliquota); });

    Query &q = *q_;
    q.bind(":CODIGO", app::CodigoCupomItem(ctx, l.item) + sufixoCodigo)
        .bind(":COD_CUPOM", codCupom)
        .bind(":ITEM", l.item)
        .bind(":COD_PRODUTO", l.codigo)
        .bind(":UNIDADE", inteiroNaVenda("UNIDADE", l.unidade))
        .bind(":QTDE", l.qtde)
        .bind(":VALOR_UNITARIO", l.unitario)
        .bind(":VALOR_CUSTO", l.custo)
        .bind(":VALOR_SUBTOTAL", base::ArredondarABNT(l.qtde * l.unitario, ctx.modulo.CasasDecimais))
        .bind(":VALOR_DESCONTO", l.desconto)
        .bind(":VALOR_ACRESCIMO", l.acrescimo)
        .bind(":VALOR_TOTAL", l.total)
        .bind(":CST", inteiroNaVenda("CST", l.cst))
        .bind(":ALIQUOTA", l.aliquota)
        .bind(":CANCELADO", l.cancelado ? 1 : 0)
        .bind(":TAMANHO", cortado("TAMANHO", l.tamanho))
        .bind(":COR", cortado("COR", l.cor))
        .bind(":GRADE", l.grade ? 1 : 0)
        .bind(":GRADE_CODBARRAS", cortado("GRADE_CODBARRAS", l.codBarras))
        .bind(":COD_TOTALIZADOR", totalizador);
    if (venda)
        q.bind(":NUMABAST", l.abastecimento);
    q.exec();
}

} // namespace zv::sale
