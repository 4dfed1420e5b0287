#pragma once

// The cashier's own account of a coupon, for the ledger's test program: what it typed (products,
// quantities, item discounts, the coupon's discount or surcharge, the payments) and the store's data the
// test set up (prices, the sugar promotion, the till's decimals), with every amount the till must show
// and record computed here in whole ten-thousandths of a real (the unit of the till's Currency), by the
// rounding the till's rules name. Nothing in it is read from the till.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/programa/PromocoesImportadas.h"

namespace zv::test::livro {

// ABNT rounding (NBR 5891) of numerador / divisor to a whole number, both positive: a remainder above
// half goes up, below half down, exactly half to the even neighbour.
inline long long ArredondaABNT(long long numerador, long long divisor) {
    const long long k = numerador / divisor, resto = numerador % divisor;
    if (2 * resto > divisor || (2 * resto == divisor && k % 2 != 0))
        return k + 1;
    return k;
}

// Half away from zero, as amounts to pay are settled to cents.
inline long long ArredondaMetade(long long numerador, long long divisor) {
    const long long k = numerador / divisor, resto = std::llabs(numerador % divisor);
    if (2 * resto >= divisor)
        return numerador < 0 ? k - 1 : k + 1;
    return k;
}

// Amounts are kept in ten-thousandths of a real.
inline constexpr long long kCentavo = 100;

// An item's total: quantity in thousandths times the unit price in cents, rounded to the till's decimals
// (2, or 3 when the till is set for three).
inline long long TotalItem(long long milesimos, long long preco, int casas) {
    const long long passo = casas == 3 ? 100 : 1000; // of the product's hundred-thousandths
    return ArredondaABNT(milesimos * preco, passo) * (passo / 10);
}

// An amount settled to cents, half away from zero.
inline long long EmCentavos(long long valor) {
    return ArredondaMetade(valor, kCentavo) * kCentavo;
}

// The store's data the test set up: each product's price in cents by its code, and the code a cashier
// types for it.
struct ProdutoLoja {
    const char *digitado, *codigo;
    long long preco;
    bool pesado;
};
inline constexpr ProdutoLoja kProdutosLoja[] = {
    {"7891000100103", "1", 2590, false}, // ARROZ TIPO 1 5KG
    {"555", "5", 450, false},            // ACUCAR CRISTAL, on the "buy three, one free" promotion
    {"7000000000006", "6", 1500, false}, // CAFE MOIDO
    {"1010", "10", 650, false},          // LEITE INTEGRAL at its promotion price
    {"1111", "11", 700, false},          // OLEO DE SOJA, its promotion over
    {"123", "123", 1000, true},          // FEIJAO PRETO by the kilo
    {"124", "124", 3987, true},          // QUEIJO PRATO by the kilo, the test's own
};
inline const ProdutoLoja *ProdutoPorCodigo(const std::string &codigo) {
    for (const auto &p : kProdutosLoja)
        if (codigo == p.codigo)
            return &p;
    return nullptr;
}
inline const ProdutoLoja *ProdutoDigitado(const std::string &digitado) {
    for (const auto &p : kProdutosLoja)
        if (digitado == p.digitado)
            return &p;
    return nullptr;
}
// The promotion the test seeds: product "5", every three units one free at its price.
inline constexpr const char *kProdutoPromocao = "5";
inline constexpr long long kQtdePromocao = 3000;

struct ItemModelo {
    std::string codigo;
    long long milesimos = 0, preco = 0; // the quantity, the unit price in cents
    long long total = 0, desconto = 0;
    bool cancelado = false;
};

// The panel as the cashier filled it: the amount to pay, the coupon's own discount (a promotion or the
// typed one) and surcharge, and the payments in the order typed.
struct PainelModelo {
    long long pagar = 0, desconto = 0, acrescimo = 0;
    std::vector<std::pair<std::string, long long>> formas;
    long long Pago() const {
        long long s = 0;
        for (const auto &f : formas)
            s += f.second;
        return s;
    }
};

struct CupomModelo {
    std::string coo;
    std::map<int, ItemModelo> itens; // by item number
    // The panel's amounts, when the cashier saw how it was filled (not after a restart found it open).
    std::optional<PainelModelo> painel;
    bool painelAberto = false;
    // The amounts of the last CONFIRMAR, which the coupon's document went out with if it did.
    std::optional<PainelModelo> envio;

    // The live items less their discounts.
    long long Total() const {
        long long t = 0;
        for (const auto &[n, i] : itens)
            if (!i.cancelado)
                t += i.total - i.desconto;
        return t;
    }
    long long DescontosItens() const {
        long long d = 0;
        for (const auto &[n, i] : itens)
            if (!i.cancelado)
                d += i.desconto;
        return d;
    }
    int Vivos() const {
        return static_cast<int>(
            std::count_if(itens.begin(), itens.end(), [](auto &x) { return !x.second.cancelado; }));
    }
    // The promotion from the live items: one unit free for every whole three, at the last row's price, and
    // the imported ones, never more than the coupon is worth.
    long long Promocao() const {
        long long q = 0, preco = 0;
        for (const auto &[n, i] : itens)
            if (!i.cancelado && i.codigo == kProdutoPromocao) {
                q += i.milesimos;
                preco = i.preco;
            }
        return std::min(q / kQtdePromocao * preco * kCentavo + DescontoPromocoesImportadas(itens),
                        std::max(0LL, Total()));
    }
};

// The panel as F3 opens it: the amount to pay in cents; a promotion is offered as the coupon's discount,
// the panel's discount then what takes the coupon's total to that amount.
inline PainelModelo AbrePainel(const CupomModelo &c) {
    PainelModelo p;
    p.pagar = EmCentavos(c.Total() - c.Promocao());
    p.desconto = c.Promocao() > 0 ? c.Total() - p.pagar : 0;
    return p;
}

// The coupon's discount or surcharge typed in mode 0 (discount %), 1 (discount R$), 2 (surcharge %) or
// 3 (surcharge R$), `valor` in hundredths (of a percent or of a real), over the coupon's total. The rate's
// amount is settled once, with the amount to pay: first to ten-thousandths (an exact half there may go
// either way, as the till computes it in binary), then to cents, half away from zero; a discount never
// takes more than the coupon. Returns the amounts to pay the till may show.
inline std::vector<long long> PagarComDescAcre(int modo, long long valor, long long total) {
    if (valor <= 0)
        return {EmCentavos(total)};
    if (modo == 1)
        return {EmCentavos(total - std::min(valor * kCentavo, std::max(total, 0LL)))};
    if (modo == 3)
        return {EmCentavos(total + valor * kCentavo)};
    const long long x = total * valor; // the rate's amount in hundred-millionths of a real
    std::vector<long long> r;
    for (const long long ajuste : {0LL, 1LL}) {
        long long quantia = x / 10000;
        const long long resto = x % 10000;
        if (resto * 2 > 10000 || (resto * 2 == 10000 && ajuste == 1))
            ++quantia;
        if (modo == 0)
            quantia = std::min(quantia, std::max(total, 0LL));
        const long long pagar = EmCentavos(modo == 0 ? total - quantia : total + quantia);
        if (std::find(r.begin(), r.end(), pagar) == r.end())
            r.push_back(pagar);
        if (resto * 2 != 10000)
            break;
    }
    return r;
}

} // namespace zv::test::livro
