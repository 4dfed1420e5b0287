#pragma once

// The product lookup of the sale (`Localizar_Produto` without the screen): reads the typed entry, runs
// the search chain its kind calls for, and gives the item found with the price that applies.

#include "sale/JanelasVenda.h"
#include "sale/LocalizarProduto.h"
#include "sale/ProductRepository.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace zv::sale {

// A product found by the search chain, before its price rules.
struct ProdutoEncontrado {
    ProdutoEstoque produto;                // for a variant, its product's row
    std::optional<VarianteGrade> variante; // found by a variant barcode
    double totalEtiqueta = 0;              // the total a scale label carries, 0 otherwise
};

// The search chain for a reference (the entry without its quantity prefix): barcode, code, reference,
// name, variant barcode or scale label, by the reference's kind. `produtoEscolhido` 1 opens the search
// window for a name that several products share; otherwise the first in name order is taken.
std::optional<ProdutoEncontrado> BuscarProduto(ProductRepository &repositorio, const std::string &referencia,
                                               int balancaDigitos, int produtoEscolhido,
                                               JanelasVenda *janelas);

// What the lookup needs of the till.
struct ParametrosBusca {
    QDateTime dataMovimento;    // the promotion dates are compared with it
    QDateTime agora;            // the flash promotion ends at a moment
    int confereCasaDecimal = 0; // PARAMETROS.CONFERE_CASA_DECIMAL
    int balancaDigitos = 0;     // the scale label's code digits
    int produtoEscolhido = 0;   // 1: a name several products share opens the search window
    int casasDecimais = 2;      // the item total's decimals
};

enum class ResultadoBusca {
    Vendavel,
    NaoEncontrado,
    ForaDaPromocao, // "PRODUTO FORA DE DATA DE PROMOÇÃO": the item is filled but may not be sold
    SemTributacao,  // CSOSN or CFOP missing
    PrecoZerado,    // a scale label or an amount of money over a unit price of zero
};

struct ResultadoLocalizar {
    ResultadoBusca resultado = ResultadoBusca::NaoEncontrado;
    bool vendavel() const { return resultado == ResultadoBusca::Vendavel; }
    // The item as far as the lookup got: empty when nothing was found, the product's data when it may
    // not be sold, priced when it may.
    ItemEntrada item;
    std::string codigo;   // ESTOQUE.CODIGO of the product found (its photo)
    bool temFoto = false; // whether that row has a photo to read
    Mascaras mascaras;    // set when the item may be sold
};

// The whole lookup: reads the quantity prefix, searches, checks the flash promotion, applies the price
// table, promotion and quantity rules and picks the masks.
ResultadoLocalizar LocalizarProduto(ProductRepository &repositorio, const std::string &texto,
                                    const ParametrosBusca &parametros, JanelasVenda *janelas);

} // namespace zv::sale
