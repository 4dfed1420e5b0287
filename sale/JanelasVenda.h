#pragma once

#include <string>

namespace zv::sale {

// The back-office windows that opening a coupon and looking a product up may open. This base opens none:
// no product, no table price and no seller is chosen (tests, the order module, a till without them).
class JanelasVenda {
public:
    virtual ~JanelasVenda() = default;
    // The product search window with `busca` in its search field; the chosen product's code, 0 or less
    // when none was chosen.
    virtual int PesquisaProduto(const std::string & /*busca*/) { return 0; }
    // The price-table window of the product; the chosen price (P1 to P10), 0 when none.
    virtual double TabelaPreco(int /*codProduto*/, const std::string & /*nome*/) { return 0; }
    // The seller window; true (with the chosen VENDEDORES row's code and name) when closed with OK.
    virtual bool Vendedor(int & /*codigo*/, std::string & /*nome*/) { return false; }
    // The e-mail address window; true, with the typed address, when closed with "Enviar".
    virtual bool Email(std::string & /*endereco*/) { return false; }
};

} // namespace zv::sale
