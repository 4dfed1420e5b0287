/*
 * Finds products in ESTOQUE for the operator's text and turns the rows into grid texts, and also
 * answers the stock label, the stock balance and the price table. LocalizarProdutos picks the
 * route: text goes to porTexto, a short whole number to barcode and then code, and a later query
 * runs only when the one before found nothing. Those queries share one column list, which linhas
 * runs and lerLinha reads by position. Nothing is kept between calls; the connection and the
 * options come from the caller.
 */
#include "backoffice/ConsultaProduto.h"

#include "app/Utilitarios.h"
#include "backoffice/ConsultaSql.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <QString>

#include <cmath>

namespace zv::backoffice {

using platform::db::Query;

namespace {

// The text stops after "where ", so a search must append its own condition. The column order is
// the one Col counts on.
constexpr const char *kSelect =
    "select codigo, cod_server, cod_barra, referencia, tamanho, cor, nome, unidade, preco_venda, "
    "preco_promocao, inicio_promocao, final_promocao, estoque, st, aliquota, IAT, IPPT from ESTOQUE where ";
// Starts with "and", so it can only follow a condition.
constexpr const char *kVendavel = " and SITUACAO = 0";

// Positions in kSelect, counted from 0: a column added or moved there must be added or moved here
// too, or lerLinha reads the wrong field.
enum Col {
    cCodigo,
    cCodServer,
    cCodBarra,
    cReferencia,
    cTamanho,
    cCor,
    cNome,
    cUnidade,
    cPrecoVenda,
    cPrecoPromocao,
    cInicio,
    cFinal,
    cEstoque,
    cSt,
    cAliquota,
    cIat,
    cIppt
};

// Uses the default locale's separators and no padding zeros: under Brazilian settings 2.5 becomes
// "2,5" and 3.0 becomes "3".
std::string numero(double v) {
    return QLocale().toString(v, 'f', QLocale::FloatingPointShortest).toStdString();
}

// The promotion price counts when above zero and the day lies within its dates, both included.
double precoDoDia(const Query &q, const QDate &dia) {
    const double promocao = DecimalDaColuna(q, cPrecoPromocao, 3);
    const QVariant inicio = q.value(cInicio), fim = q.value(cFinal);
    // Only the dates are compared, so a final date stored with a time still covers its whole day.
    // With either date NULL, or no valid day in the options, the normal price applies.
    if (promocao > 0 && !inicio.isNull() && !fim.isNull() && dia.isValid() &&
        inicio.toDateTime().date() <= dia && dia <= fim.toDateTime().date())
        return promocao;
    return DecimalDaColuna(q, cPrecoVenda, 3);
}

LinhaConsultaProduto lerLinha(const Query &q, const OpcoesConsultaProduto &o) {
    LinhaConsultaProduto l;
    l.Codigo = TextoDaColuna(q, cCodigo);
    l.Preco = precoDoDia(q, o.DataMovimento);
    // WebAtivo changes only the code shown; l.Codigo stays ESTOQUE.CODIGO.
    const std::string codigo = o.WebAtivo ? TextoDaColuna(q, cCodServer) : l.Codigo;
    std::string segunda;
    switch (o.ColunaConsultaProdutos) {
    case 1:
        segunda = TextoDaColuna(q, cReferencia);
        break;
    case 2:
        segunda =
            TextoDaColuna(q, cReferencia) + "/" + TextoDaColuna(q, cTamanho) + "/" + TextoDaColuna(q, cCor);
        break;
    default:
        segunda = TextoDaColuna(q, cCodBarra);
    }
    // Same order as TitulosConsultaProduto; a text moved here must move there as well.
    l.Colunas = {app::CompletaZeros(codigo, 14),
                 segunda,
                 TextoDaColuna(q, cNome),
                 TextoDaColuna(q, cUnidade),
                 base::FormatarValorBr(l.Preco, "###,###,##0.00"),
                 numero(DecimalDaColuna(q, cEstoque, 4)),
                 TextoDaColuna(q, cSt),
                 base::FormatarValorBr(DecimalDaColuna(q, cAliquota, 2), "##0.00"),
                 TextoDaColuna(q, cIat),
                 TextoDaColuna(q, cIppt)};
    return l;
}

// Runs the query itself, so the parameters must be bound before the call.
std::vector<LinhaConsultaProduto> linhas(Query &q, const OpcoesConsultaProduto &o) {
    std::vector<LinhaConsultaProduto> r;
    q.exec();
    while (q.next())
        r.push_back(lerLinha(q, o));
    return r;
}

// The name is tried only when no reference matches, so the two kinds of match never mix in one
// list. The columns are upper-cased in the SQL but T is not changed here: it is expected in upper
// case.
std::vector<LinhaConsultaProduto> porTexto(platform::db::Conexao &c, const std::string &T,
                                           const OpcoesConsultaProduto &o) {
    Query ref(c, std::string(kSelect) + CondicaoLike("upper(REFERENCIA)", ":PADRAO") + kVendavel +
                     " order by REFERENCIA, COR, TAMANHO");
    ref.bind(":PADRAO", PadraoInicio(T));
    auto r = linhas(ref, o);
    if (!r.empty())
        return r;
    Query nome(c,
               std::string(kSelect) + CondicaoLike("upper(nome)", ":PADRAO") + kVendavel + " order by nome");
    nome.bind(":PADRAO", PadraoInicio(T));
    return linhas(nome, o);
}

} // namespace

// Any value other than 1 or 2 means barcode, as in lerLinha's default case; the two choices must
// stay in step.
std::array<std::string, 10> TitulosConsultaProduto(int coluna) {
    const char *segunda = coluna == 1 ? "Refêrência" : coluna == 2 ? "Ref/Tam/Cor" : "Cód.Barras";
    return {"Código", segunda, "Produto", "Un.", "Preço", "Estoque", "ST", "Alíq.", "IAT", "IPPT"};
}

std::vector<LinhaConsultaProduto> LocalizarProdutos(platform::db::Conexao &c, const std::string &T,
                                                    const OpcoesConsultaProduto &o) {
    const auto inteiro = NumeroInteiro(T);
    // "1234567" goes on to the barcode search, while "12345678" is searched as text although it is
    // a number. Past this point `inteiro` holds a value, which the code search below dereferences.
    if (QString::fromStdString(T).size() >= 8 || !inteiro)
        return porTexto(c, T, o);
    Query barra(c, std::string(kSelect) + "cod_barra = :BARRA" + kVendavel);
    barra.bind(":BARRA", T);
    auto r = linhas(barra, o);
    if (!r.empty())
        return r;
    // The code as typed or as the number it holds ("0123" is also product "123").
    const std::string coluna = o.WebAtivo ? "cod_server" : "codigo";
    // The parentheses keep the sellable condition on both halves: "and" binds tighter than "or",
    // so without them a match on :TEXTO would skip it.
    Query codigo(c,
                 std::string(kSelect) + "(" + coluna + " = :TEXTO or " + coluna + " = :NUMERO)" + kVendavel);
    codigo.bind(":TEXTO", T).bind(":NUMERO", std::to_string(*inteiro));
    return linhas(codigo, o);
}

std::string TextoEstoqueAtual(platform::db::Conexao &c, const std::string &codigo) {
    Query q(c, "Select estoque, data_estoque from estoque where codigo = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next())
        return {};
    // Column 1 of this query's own select; Col does not apply here. A NULL date leaves the label
    // ending after its colon.
    const QVariant data = q.value(1);
    return "Estoque Atual: " + numero(DecimalDaColuna(q, 0, 4)) + " - Última Atualização: " +
           (data.isNull() ? std::string()
                          : data.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString());
}

double EstoqueDisponivel(platform::db::Conexao &c, int codProduto, double itemEstoque) {
    Query q(c, "select"
               " (select sum(cupom_item.qtde) from cupom_item, cupom"
               "   where cupom_item.cod_cupom = cupom.codigo"
               "   and cupom.ex = 0"
               "   and cupom_item.cancelado = 1"
               "   and cupom_item.cod_produto = :CANCELADO) as total_cancelado,"
               " sum(cupom_item.qtde) as total_vendido from cupom_item, cupom"
               "   where cupom_item.cod_cupom = cupom.codigo"
               "   and cupom.ex = 0"
               "   and cupom_item.cancelado = 0"
               "   and cupom_item.cod_produto = :VENDIDO");
    // The sums have no GROUP BY, so a row comes back even when no coupon matches; its NULL sums
    // read as 0 and the stock stays as given.
    q.bind(":CANCELADO", codProduto).bind(":VENDIDO", codProduto).exec();
    if (!q.next())
        return itemEstoque;
    return itemEstoque - DecimalDaColuna(q, 1, 4) + DecimalDaColuna(q, 0, 4);
}

// With several rows for the product, the lowest CODIGO wins. P1 to P5 come from the VAR_ columns
// and P6 to P10 from the ATAC_ ones, so index 5 of the array is P6.
std::optional<std::array<double, 10>> PrecosTabelaProduto(platform::db::Conexao &c, int codProduto) {
    Query q(c, "SELECT COALESCE(VAR_PRECO1,0) P1, COALESCE(VAR_PRECO2,0) P2, COALESCE(VAR_PRECO3,0) P3,"
               " COALESCE(VAR_PRECO4,0) P4, COALESCE(VAR_PRECO5,0) P5, COALESCE(ATAC_PRECO1,0) P6,"
               " COALESCE(ATAC_PRECO2,0) P7, COALESCE(ATAC_PRECO3,0) P8, COALESCE(ATAC_PRECO4,0) P9,"
               " COALESCE(ATAC_PRECO5,0) P10 FROM TABELA_PRECO WHERE COD_PRODUTO = :COD_PRO ORDER BY CODIGO");
    q.bind(":COD_PRO", codProduto).exec();
    if (!q.next())
        return std::nullopt;
    std::array<double, 10> p{};
    for (int i = 0; i < 10; ++i)
        p[static_cast<size_t>(i)] = DecimalDaColuna(q, i, 4);
    return p;
}

} // namespace zv::backoffice
