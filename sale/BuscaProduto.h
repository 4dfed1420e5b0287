#pragma once

// The product lookup of the sale (`Localizar_Produto` without the screen): reads the typed entry, runs
// the search chain its kind calls for, and fills the current item of the data module's variables
// (ItemCodigo, ItemDescricao, ItemQtde, ItemUnitario, ItemTotal, ...) with the price that applies.

#include "sale/JanelasVenda.h"
#include "sale/LocalizarProduto.h"
#include "sale/ProductRepository.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace zv::app {
struct TVariaveisModulo;
}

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

// What the lookup needs of the till besides the current item.
struct ParametrosBusca {
    QDateTime dataMovimento;    // the promotion dates are compared with it
    QDateTime agora;            // the flash promotion ends at a moment
    int confereCasaDecimal = 0; // PARAMETROS.CONFERE_CASA_DECIMAL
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
    std::string codigo;   // ESTOQUE.CODIGO of the product found (its photo)
    bool temFoto = false; // whether that row has a photo to read
    Mascaras mascaras;    // set when the item may be sold
};

// The whole lookup over the data module's variables: resets the current item, reads the quantity prefix,
// searches, checks the flash promotion, applies the price table, promotion and quantity rules and picks
// the masks. Uses `v.BalancaDigitos`, `v.ProdutoEscolhido` and `v.CasasDecimais`.
ResultadoLocalizar LocalizarProduto(app::TVariaveisModulo &v, ProductRepository &repositorio,
                                    const std::string &texto, const ParametrosBusca &parametros,
                                    JanelasVenda *janelas);

} // namespace zv::sale
