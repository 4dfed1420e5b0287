// The ledger's scale labels: part of livro_caixa.cpp, included after the cashier's item actions. The
// cashier scans a label printed by the store's scale for a product sold by the kilo: "2", the product's
// code in four digits, "00", the total in cents in five digits and the EAN-13 check digit. The customer
// pays the label's total; the quantity is the nearest gram to total / price per kilo (never none).

// The label's quantity in thousandths of a kilo, from its total in cents and the price per kilo in cents.
long long MilesimosDaEtiqueta(long long centavos, long long preco) {
    return std::max(1LL, livro::ArredondaABNT(centavos * 1000, preco));
}

// The label's barcode for a product and a total in cents.
std::string CodigoEtiqueta(const std::string &produto, long long centavos) {
    char base[40];
    std::snprintf(base, sizeof base, "2%04d00%05lld", std::stoi(produto), centavos);
    base[12] = '\0';
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (base[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return std::string(base) + static_cast<char>('0' + (10 - soma % 10) % 10);
}

// A label of one to sixty reais for one of the products sold by the kilo.
void Etiqueta(Caixa &c, Rng &r) {
    const long long centavos = Entre(r, 100, 6000);
    const char *produto = kPesados[Entre(r, 0, std::size(kPesados) - 1)];
    const long long preco = livro::ProdutoPorCodigo(produto)->preco;
    c.digitado =
        Caixa::ItemDigitado{produto, MilesimosDaEtiqueta(centavos, preco), centavos * livro::kCentavo};
    Registrar(c, CodigoEtiqueta(produto, centavos));
}

// An item a kill cut short, as the till resumed it: a label's when its total is not quantity x price and
// its quantity is the one the label's total gives.
bool TotalDeEtiqueta(const livro::ItemModelo &i, long long total, int casas) {
    const auto *p = livro::ProdutoPorCodigo(i.codigo);
    return p && p->pesado && total % livro::kCentavo == 0 &&
           total != livro::TotalItem(i.milesimos, i.preco, casas) &&
           MilesimosDaEtiqueta(total / livro::kCentavo, i.preco) == i.milesimos;
}

// An item's line in the fiscal document: its product value is quantity x price at the till's decimals,
// and what takes it to the amount charged (a label's total less the item's discount) is the line's
// discount, or its surcharge when the charge is above it. Ten-thousandths.
struct LinhaNota {
    long long vProd, desconto, acrescimo;
};
LinhaNota LinhaNotaDoItem(const livro::ItemModelo &i, int casas) {
    const long long vProd = livro::TotalItem(i.milesimos, i.preco, casas);
    const long long ajuste = vProd - (i.total - i.desconto);
    return {vProd, std::max(0LL, ajuste), std::max(0LL, -ajuste)};
}
