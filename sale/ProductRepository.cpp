#include "sale/ProductRepository.h"

#include "fiscal/base/texto.h"
#include "platform/db/Query.h"

#include <QString>

#include <cmath>

namespace zv::sale {

using platform::db::Query;

namespace {

// The columns the lookup reads (the photo is read apart, only when shown).
constexpr const char *kColunas =
    "CODIGO, COD_BARRA, NOME, UNIDADE, GRUPO, SUBGRUPO, CST, ALIQUOTA, ESTOQUE, PRECO_VENDA, PRECO_CUSTO, "
    "DESCONTO_MAXIMO, TAMANHO, COR, REFERENCIA, SITUACAO, USA_TB_PC, CSOSN, CFOP, PRECO_PROMOCAO, "
    "INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO, INVERTE_PRECO_QTD";

// Sellable products only.
constexpr const char *kFiltro = " and situacao <> 1 ";

// Column sizes: a longer text cannot be stored there, so it matches no row.
constexpr size_t kTamCodigo = 14, kTamCodBarra = 15, kTamCodBarraGrade = 13;

std::string sqlProduto(const char *condicao, const char *ordem = "") {
    return std::string("select ") + kColunas + " from ESTOQUE where " + condicao + kFiltro + ordem;
}

double arredondar(double v, int casas) {
    const double f = std::pow(10.0, casas);
    return std::round(v * f) / f;
}

QDateTime dataHora(const Query &q, const char *coluna) {
    const QVariant v = q.value(coluna);
    return v.isNull() ? QDateTime() : v.toDateTime();
}

ProdutoEstoque lerProduto(const Query &q) {
    ProdutoEstoque p;
    p.CODIGO = base::Aparar(q.texto("CODIGO"));
    p.COD_BARRA = q.texto("COD_BARRA");
    p.NOME = q.texto("NOME");
    p.UNIDADE = q.texto("UNIDADE");
    p.GRUPO = q.texto("GRUPO");
    p.SUBGRUPO = q.texto("SUBGRUPO");
    p.CST = q.texto("CST");
    p.TAMANHO = q.texto("TAMANHO");
    p.COR = q.texto("COR");
    p.REFERENCIA = q.texto("REFERENCIA");
    p.USA_TB_PC = q.texto("USA_TB_PC");
    p.CSOSN = q.texto("CSOSN");
    p.CFOP = q.texto("CFOP");
    p.ALIQUOTA = arredondar(q.real("ALIQUOTA"), 2);
    p.ESTOQUE = arredondar(q.real("ESTOQUE"), 4);
    p.PRECO_VENDA = arredondar(q.real("PRECO_VENDA"), 3);
    p.PRECO_CUSTO = q.real("PRECO_CUSTO");
    p.DESCONTO_MAXIMO = arredondar(q.real("DESCONTO_MAXIMO"), 2);
    p.PRECO_PROMOCAO = arredondar(q.real("PRECO_PROMOCAO"), 3);
    p.SITUACAO = static_cast<int>(q.inteiro("SITUACAO"));
    p.INVERTE_PRECO_QTD = static_cast<int>(q.inteiro("INVERTE_PRECO_QTD"));
    p.INICIO_PROMOCAO = dataHora(q, "INICIO_PROMOCAO");
    p.FINAL_PROMOCAO = dataHora(q, "FINAL_PROMOCAO");
    p.DATA_PROMO_RELAMPAGO = dataHora(q, "DATA_PROMO_RELAMPAGO");
    return p;
}

std::optional<ProdutoEstoque> primeiro(Query &q) {
    q.exec();
    if (!q.next())
        return std::nullopt;
    return lerProduto(q);
}

std::string maiusculas(const std::string &texto) {
    return QString::fromStdString(texto).toUpper().toStdString();
}

} // namespace

std::string PadraoContem(const std::string &texto) {
    std::string p = "%";
    for (char c : texto) {
        if (c == '\\' || c == '%' || c == '_')
            p += '\\';
        p += c;
    }
    return p + "%";
}

std::optional<ProdutoEstoque> ProductRepository::PorCodBarra(const std::string &codBarra) {
    if (codBarra.empty() || codBarra.size() > kTamCodBarra)
        return std::nullopt;
    Query q(conexao_, sqlProduto("cod_barra = :BARRA"));
    q.bind(":BARRA", codBarra);
    return primeiro(q);
}

std::optional<ProdutoEstoque> ProductRepository::PorCodigo(const std::string &codigo) {
    if (codigo.empty() || codigo.size() > kTamCodigo)
        return std::nullopt;
    std::string numero = base::RemoverZerosEsquerda(codigo);
    if (numero.empty() && base::TextoSoDigitos(codigo))
        numero = "0";
    Query q(conexao_, sqlProduto("(codigo = :CODIGO or codigo = :NUMERO)"));
    q.bind(":CODIGO", codigo).bind(":NUMERO", base::TextoSoDigitos(codigo) ? numero : codigo);
    return primeiro(q);
}

std::optional<ProdutoEstoque> ProductRepository::PorReferencia(const std::string &texto) {
    Query q(conexao_, sqlProduto("upper(REFERENCIA) LIKE CAST(:PADRAO AS VARCHAR(400)) ESCAPE '\\'",
                                 "order by REFERENCIA, COR, TAMANHO"));
    q.bind(":PADRAO", PadraoContem(maiusculas(texto)));
    return primeiro(q);
}

ProductRepository::ResultadoNome ProductRepository::PorNome(const std::string &texto) {
    Query q(conexao_,
            sqlProduto("upper(nome) LIKE CAST(:PADRAO AS VARCHAR(400)) ESCAPE '\\'", "order by nome"));
    q.bind(":PADRAO", PadraoContem(maiusculas(texto)));
    ResultadoNome r;
    r.primeiro = primeiro(q);
    r.varios = r.primeiro && q.next();
    return r;
}

std::optional<VarianteGrade> ProductRepository::VariantePorCodBarra(const std::string &codBarra) {
    if (codBarra.empty() || codBarra.size() > kTamCodBarraGrade)
        return std::nullopt;
    Query q(
        conexao_,
        "select CODBARRA, CODPRODUTO, NUMERACAO, COR, DIFERENCA from ESTOQUE_GRADE where codbarra = :BARRA");
    q.bind(":BARRA", codBarra).exec();
    if (!q.next())
        return std::nullopt;
    VarianteGrade g;
    g.CODBARRA = q.texto("CODBARRA");
    g.CODPRODUTO = base::Aparar(q.texto("CODPRODUTO"));
    g.NUMERACAO = q.texto("NUMERACAO");
    g.COR = q.texto("COR");
    g.DIFERENCA = arredondar(q.real("DIFERENCA"), 3);
    return g;
}

std::optional<std::array<double, 10>> ProductRepository::PrecosTabela(int codProduto) {
    Query q(conexao_, "select VAR_PRECO1, VAR_PRECO2, VAR_PRECO3, VAR_PRECO4, VAR_PRECO5, ATAC_PRECO1, "
                      "ATAC_PRECO2, ATAC_PRECO3, ATAC_PRECO4, ATAC_PRECO5 from TABELA_PRECO "
                      "where COD_PRODUTO = :COD order by CODIGO");
    q.bind(":COD", codProduto).exec();
    if (!q.next())
        return std::nullopt;
    std::array<double, 10> precos{};
    for (int i = 0; i < 10; ++i)
        precos[static_cast<size_t>(i)] = q.value(i).isNull() ? 0.0 : arredondar(q.value(i).toDouble(), 4);
    return precos;
}

QByteArray ProductRepository::Foto(const std::string &codigo) {
    Query q(conexao_, "select FOTO from ESTOQUE where CODIGO = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toByteArray();
}

} // namespace zv::sale
