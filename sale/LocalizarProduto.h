#pragma once

// The product lookup's own rules, free of the database and the screen: how the text typed or scanned in
// the barcode field is read (quantity prefix, scale label, kind of search), how a found product becomes
// the item entered (variant, price table, promotion, scale total, inverted price/quantity) and which
// display masks follow from the total. The search chain itself is in sale/BuscaProduto.h.

#include "fiscal/base/Currency.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zv::app {
struct TVariaveisModulo;
}

namespace zv::sale {

struct NFCeProduto;

// The quantity prefix: "3X7891000100103", "1,5*123" (either letter case). The first "X" is taken, or the
// first "*" when there is no "X"; the text before it must be a number written with "," as decimal
// separator, otherwise the entry is searched whole with quantity 1. A prefix that is no such number in
// front of a code (digits only: "ABCX7891000100103", "1.5X10") is an invalid quantity, which the item
// entry refuses rather than searching a product that cannot exist; a name with an "X" ("CAIXA") is still
// searched whole.
struct EntradaQuantidade {
    double quantidade = 1;
    bool informada = false; // a prefix was read
    bool invalida = false;  // a prefix that is no quantity, before a code
    std::string referencia; // what is searched
};
EntradaQuantidade LerQuantidade(std::string_view texto);

// A number as the operator types it: optional sign, digits, optional "," and decimals.
std::optional<double> TextoParaQuantidade(std::string_view texto);

// Which search chain a reference takes.
enum class TipoReferencia {
    Vazia,           // the product search window
    CodigoCurto,     // digits only, fewer than 8: barcode, code, variant
    TextoCurto,      // fewer than 8, not all digits: barcode, reference, name, variant
    EtiquetaBalanca, // "2" + code + price, 8 to 13 characters
    TextoLongo,      // 8 or more: reference, barcode, name, variant
};
TipoReferencia ClassificarReferencia(std::string_view referencia);

// A price-embedded scale label: characters 2 to 1 + digits hold the product's barcode as a number
// (leading zeros drop), characters 8 to 12 the item's total in cents. Empty when a part is no number.
struct EtiquetaBalanca {
    std::string codBarra;
    double total = 0;
};
std::optional<EtiquetaBalanca> LerEtiquetaBalanca(std::string_view referencia, int balancaDigitos);

// One ESTOQUE row as the lookup reads it.
struct ProdutoEstoque {
    std::string CODIGO, COD_BARRA, NOME, UNIDADE, GRUPO, SUBGRUPO, CST, TAMANHO, COR, REFERENCIA, USA_TB_PC,
        CSOSN, CFOP;
    double ALIQUOTA = 0, ESTOQUE = 0, PRECO_VENDA = 0, PRECO_CUSTO = 0, DESCONTO_MAXIMO = 0,
           PRECO_PROMOCAO = 0;
    int SITUACAO = 0;
    int INVERTE_PRECO_QTD = 0;
    QDateTime INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO; // invalid when NULL
    bool TEM_FOTO = false; // FOTO is not NULL (the photo itself is read apart)
    // The columns the fiscal documents take, read with the rest (empty when the lookup did not read them).
    std::shared_ptr<const NFCeProduto> fiscal;
};

// One ESTOQUE_GRADE row: a size/colour variant with its own barcode and price.
struct VarianteGrade {
    std::string CODBARRA, CODPRODUTO, NUMERACAO, COR;
    double DIFERENCA = 0;
};

// A flash promotion ended: the product may not be sold after DATA_PROMO_RELAMPAGO (NULL or the zero
// date mean no flash promotion).
bool ForaDaPromocaoRelampago(const QDateTime &dataPromoRelampago, const QDateTime &agora);

// The product's promotion price applies on the movement date.
bool PromocaoVigente(const ProdutoEstoque &produto, const QDateTime &dataMovimento);

// The item a lookup found, priced for the quantity entered. Empty (codigo and aliquota -1, quantity 1)
// when nothing was found.
struct ItemEntrada {
    int codigo = -1; // ESTOQUE.CODIGO
    std::string descricao, codBarras, unidade, cst, csosn, grupo, subGrupo, tamanho, cor;
    double aliquota = -1;
    double estoque = 0;
    double quantidade = 1;
    double descontoMaximo = 0; // DESCONTO_MAXIMO, a percentage
    double custo = 0;          // PRECO_CUSTO, a floating column kept as it stands
    base::Currency unitario, total;
    // Per unit, set when the price is changed at entry.
    base::Currency desconto, acrescimo;
    bool promocao = false;
    bool grade = false;                        // found by a size/colour variant's barcode
    bool totalDaEtiqueta = false;              // `total` is a scale label's: what the customer pays
    std::shared_ptr<const NFCeProduto> fiscal; // the product's, as the lookup read it
};

// The item into the data module's current item (ItemCodigo, ItemDescricao, ItemQtde, ...), which the price
// check and its stock panel show; the sale registers its own item being entered, never these.
void CopiarParaItemAtual(const ItemEntrada &item, app::TVariaveisModulo &v);

// The product's data as the item entered, for `quantidade`: description, barcode, price and colour from
// the variant when there is one, the rest from the product.
ItemEntrada PreencherItem(const ProdutoEstoque &produto, const VarianteGrade *variante, double quantidade);

// Why a found product cannot be sold as typed.
enum class RecusaPreco {
    Nenhuma,
    SemTributacao, // CSOSN or CFOP empty
    PrecoZerado,   // a scale total or an amount of money over a unit price of zero
};

// Price and quantity of the item once its unit price (or the price table's) is in `unitario`: CSOSN,
// promotion, the scale label's total (`totalEtiqueta` > 0), the total, and INVERTE_PRECO_QTD (the typed
// quantity was an amount of money).
RecusaPreco AplicarPrecoEQuantidade(ItemEntrada &item, const ProdutoEstoque &produto, double totalEtiqueta,
                                    const QDateTime &dataMovimento, int casasDecimais);

// The money and number masks of the screen after a lookup. With CONFERE_CASA_DECIMAL 1 the total is
// written as plain text ("," decimal) and its characters 4 and 5 read as a number: above 0 gives three
// decimals; 0, no number or any other setting two.
struct Mascaras {
    std::string valor;  // MascaraValor
    std::string numero; // MascaraNumero
};
Mascaras MascarasPorTotal(base::Currency itemTotal, int confereCasaDecimal);
// The total as text with up to 15 significant digits and no trailing zeros, "," as the decimal mark
// ("1,234", "12").
std::string TotalComoTexto(double valor);

inline constexpr const char *kMascaraValor2 = "###,###,##0.00";
inline constexpr const char *kMascaraNumero2 = "########0.00";
inline constexpr const char *kMascaraValor3 = "###,###,##0.000";
inline constexpr const char *kMascaraNumero3 = "########0.000";

} // namespace zv::sale
