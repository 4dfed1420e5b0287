/*
 * Turns the text entered for a product into a priced item, without touching database or screen.
 * LerQuantidade splits off the quantity, ClassificarReferencia picks the kind of search for the
 * rest, and LerEtiquetaBalanca takes a scale label apart. For a product found, PreencherItem
 * builds the item and AplicarPrecoEQuantidade then settles price, quantity and total, so it must
 * run second. MascarasPorTotal depends on the final total. Data passes through arguments and
 * results; no state is kept between calls.
 */
#include "sale/LocalizarProduto.h"

#include "app/VariaveisModulo.h"
#include "fiscal/base/texto.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace zv::sale {

namespace {

// Empty text is not a number here, which lets callers treat a missing part as unreadable. The cast
// is needed because isdigit is undefined for negative char values, such as the bytes of accented
// letters.
bool soDigitos(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Characters `de` to `ate` (1-based, inclusive) as far as the text reaches.
std::string_view trecho(std::string_view s, size_t de, size_t ate) {
    // A start past the end gives empty text, while an end past it is cut: 8 to 12 of a
    // ten-character text gives characters 8 to 10.
    if (de < 1 || de > s.size() || ate < de)
        return {};
    return s.substr(de - 1, std::min(ate, s.size()) - de + 1);
}

std::optional<long long> textoParaInteiro(std::string_view s) {
    // Eighteen digits always fit in a long long, so stoll cannot throw for overflow.
    if (!soDigitos(s) || s.size() > 18)
        return std::nullopt;
    return std::stoll(std::string(s));
}

} // namespace

std::optional<double> TextoParaQuantidade(std::string_view texto) {
    std::string s = base::Aparar(texto);
    if (s.empty())
        return std::nullopt;
    size_t i = 0;
    bool negativo = false;
    if (s[0] == '-' || s[0] == '+') {
        negativo = s[0] == '-';
        i = 1;
    }
    const size_t virgula = s.find(',', i);
    const std::string_view inteiro(s.data() + i, (virgula == std::string::npos ? s.size() : virgula) - i);
    const std::string_view decimais =
        virgula == std::string::npos ? std::string_view() : std::string_view(s).substr(virgula + 1);
    if (inteiro.empty() && decimais.empty())
        return std::nullopt;
    // Digits may be missing before the comma but not after it: ",5" gives 0.5, while "1," is
    // refused. A point is no digit, so "1.5" is refused too.
    if ((!inteiro.empty() && !soDigitos(inteiro)) || (virgula != std::string::npos && !soDigitos(decimais)))
        return std::nullopt;
    if (inteiro.size() > 15 || decimais.size() > 15)
        return std::nullopt;
    const double valor = std::stod((inteiro.empty() ? std::string("0") : std::string(inteiro)) + "." +
                                   (decimais.empty() ? std::string("0") : std::string(decimais)));
    return negativo ? -valor : valor;
}

EntradaQuantidade LerQuantidade(std::string_view texto) {
    EntradaQuantidade e;
    e.referencia = std::string(texto);
    size_t p = std::string_view::npos;
    for (size_t i = 0; i < texto.size() && p == std::string_view::npos; ++i)
        if (texto[i] == 'X' || texto[i] == 'x')
            p = i;
    if (p == std::string_view::npos)
        p = texto.find('*');
    if (p == std::string_view::npos)
        return e;
    if (const auto q = TextoParaQuantidade(texto.substr(0, p))) {
        e.quantidade = *q;
        e.informada = true;
        e.referencia = std::string(texto.substr(p + 1));
    } else {
        // A separator in first place has no prefix that could be wrong, so "*123" is not marked
        // invalid and is searched whole with quantity 1.
        e.invalida = p > 0 && soDigitos(texto.substr(p + 1));
    }
    return e;
}

TipoReferencia ClassificarReferencia(std::string_view ref) {
    if (ref.empty())
        return TipoReferencia::Vazia;
    if (ref.size() < 8)
        return soDigitos(ref) && textoParaInteiro(ref) ? TipoReferencia::CodigoCurto
                                                       : TipoReferencia::TextoCurto;
    // Only the first character and the length are checked, so "2ABCDEFG" is classed as a label
    // too. LerEtiquetaBalanca returns empty for it, and the caller must handle that.
    if (ref.front() == '2' && ref.size() <= 13)
        return TipoReferencia::EtiquetaBalanca;
    return TipoReferencia::TextoLongo;
}

// With 5 digits, "2001230015990" gives "00123", hence barcode "123", and "01599", hence a total of
// 15.99. A digit count of 0 or less leaves no code to read and gives an empty result.
std::optional<EtiquetaBalanca> LerEtiquetaBalanca(std::string_view ref, int balancaDigitos) {
    const auto codigo =
        textoParaInteiro(trecho(ref, 2, 1 + static_cast<size_t>(std::max(balancaDigitos, 0))));
    const auto centavos = textoParaInteiro(trecho(ref, 8, 12));
    if (!codigo || !centavos)
        return std::nullopt;
    return EtiquetaBalanca{std::to_string(*codigo), static_cast<double>(*centavos) / 100.0};
}

bool ForaDaPromocaoRelampago(const QDateTime &data, const QDateTime &agora) {
    // The zero date of the stored files (30/12/1899) also means "no flash promotion".
    if (!data.isValid() || data.date() == QDate(1899, 12, 30))
        return false;
    return agora > data;
}

bool PromocaoVigente(const ProdutoEstoque &p, const QDateTime &dataMovimento) {
    if (p.PRECO_PROMOCAO <= 0)
        return false;
    // A promotion without an end date never applies; one without a start applies from the start of time.
    if (!p.FINAL_PROMOCAO.isValid())
        return false;
    const bool comecou = !p.INICIO_PROMOCAO.isValid() || p.INICIO_PROMOCAO <= dataMovimento;
    // Both ends are inclusive and compared with their time of day, so an end at 00:00 is already
    // past for a later time that day.
    return comecou && p.FINAL_PROMOCAO >= dataMovimento;
}

// Call it after AplicarPrecoEQuantidade: PreencherItem leaves csosn, total and promocao at their
// defaults, and those would be copied.
void CopiarParaItemAtual(const ItemEntrada &item, app::TVariaveisModulo &v) {
    v.ItemCodigo = item.codigo;
    v.ItemDescricao = item.descricao;
    v.ItemCodBarra = item.codBarras;
    v.ItemUnidade = item.unidade;
    v.ItemCST = item.cst;
    v.ItemCSOSN = item.csosn;
    v.ItemGrupo = item.grupo;
    v.ItemSubgrupo = item.subGrupo;
    v.ItemTamanho = item.tamanho;
    v.ItemCor = item.cor;
    v.ItemAliquota = item.aliquota;
    v.ItemEstoque = item.estoque;
    v.ItemQtde = item.quantidade;
    v.ItemDescontoMaximo = item.descontoMaximo;
    v.ItemUnitario = item.unitario.ToDouble();
    v.ItemTotal = item.total.ToDouble();
    v.ItemCusto = item.custo;
    v.ItemDesconto = item.desconto.ToDouble();
    v.ItemAcrescimo = item.acrescimo.ToDouble();
    v.ItemPromocao = item.promocao;
    v.ItemGrade = item.grade ? 1 : 0;
    v.ItemFiscal = item.fiscal;
}

ItemEntrada PreencherItem(const ProdutoEstoque &p, const VarianteGrade *variante, double quantidade) {
    ItemEntrada item;
    if (variante) {
        item.descricao = p.NOME + " " + variante->NUMERACAO;
        item.codBarras = variante->CODBARRA;
        // DIFERENCA is used as the variant's whole unit price; it is not added to PRECO_VENDA.
        item.unitario = base::Currency::FromDouble(variante->DIFERENCA);
        item.cor = variante->COR;
        item.grade = true;
    } else {
        item.descricao = p.NOME;
        item.codBarras = p.COD_BARRA;
        item.unitario = base::Currency::FromDouble(p.PRECO_VENDA);
        item.cor = p.COR;
    }
    item.grupo = p.GRUPO;
    item.subGrupo = p.SUBGRUPO;
    item.unidade = p.UNIDADE;
    // A code that is no number becomes 0, which stays distinct from the -1 of an item not found.
    item.codigo = static_cast<int>(textoParaInteiro(base::Aparar(p.CODIGO)).value_or(0));
    item.cst = p.CST;
    item.aliquota = p.ALIQUOTA;
    item.estoque = p.ESTOQUE;
    item.custo = p.PRECO_CUSTO;
    item.descontoMaximo = p.DESCONTO_MAXIMO;
    item.tamanho = p.TAMANHO;
    item.quantidade = quantidade;
    item.fiscal = p.fiscal;
    return item;
}

RecusaPreco AplicarPrecoEQuantidade(ItemEntrada &item, const ProdutoEstoque &p, double totalEtiqueta,
                                    const QDateTime &dataMovimento, int casas) {
    item.csosn = p.CSOSN;
    if (base::Aparar(p.CSOSN).empty() || base::Aparar(p.CFOP).empty())
        return RecusaPreco::SemTributacao;
    // The promotion price has to be in place before the divisions below, since they derive the
    // quantity from the unit price.
    if (PromocaoVigente(p, dataMovimento)) {
        item.unitario = base::Currency::FromDouble(p.PRECO_PROMOCAO);
        item.promocao = true;
    }
    // A quantity derived from an amount over a price of zero would be infinite.
    const bool quantidadePorValor = totalEtiqueta > 0 || p.INVERTE_PRECO_QTD == 1;
    if (quantidadePorValor && item.unitario <= base::Currency())
        return RecusaPreco::PrecoZerado;
    const double unitario = item.unitario.ToDouble();
    // The label fixes the total and the quantity follows: 12.00 at a unit price of 8.00 gives 1.5.
    if (totalEtiqueta > 0) {
        item.total = base::Currency::FromDouble(totalEtiqueta);
        item.quantidade = totalEtiqueta / unitario;
        item.totalDaEtiqueta = p.INVERTE_PRECO_QTD != 1;
    }
    // A total that is already set, such as the label's, is kept rather than recalculated from the
    // rounded quantity.
    if (item.total.IsZero())
        item.total = base::Currency::QtdeVezesPreco(base::Milesimos(item.quantidade), item.unitario, casas);
    // The typed quantity is money here: 20 at a price of 5 gives a total of 20 and a quantity of
    // 4. The total is taken first because the next line overwrites the quantity.
    if (p.INVERTE_PRECO_QTD == 1) {
        item.total = base::Currency::FromDouble(base::ArredondarABNT(item.quantidade, casas));
        item.quantidade = base::ArredondarABNT(item.quantidade / unitario, 3);
    }
    return RecusaPreco::Nenhuma;
}

std::string TotalComoTexto(double valor) {
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as "0,3".
    std::snprintf(buf, sizeof buf, "%.15g", valor);
    std::string s(buf);
    for (char &c : s)
        if (c == '.')
            c = ',';
    return s;
}

Mascaras MascarasPorTotal(base::Currency total, int confere) {
    if (confere == 1) {
        // "1,234" yields "34" and so three decimals. "12" has no fourth character and "1234,5"
        // yields "4,", which is no number, so both get two.
        const auto n = textoParaInteiro(trecho(TotalComoTexto(total.ToDouble()), 4, 5));
        if (n && *n > 0)
            return {kMascaraValor3, kMascaraNumero3};
    }
    return {kMascaraValor2, kMascaraNumero2};
}

} // namespace zv::sale
