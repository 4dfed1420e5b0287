#include "sale/EntradaItem.h"

#include "fiscal/base/texto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::sale {

using zv::base::ArredondarABNT;
using zv::base::FormatarValorBr;

bool CaractereAceitoBarra(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'*' ||
           c == U',' || c == U'\b' || c == U' ' || c == U'\a';
}

bool EntradaPesavel(std::string_view entrada, bool balancaPuxaPeso, std::string_view unidade) {
    while (!entrada.empty() && entrada.front() == ' ')
        entrada.remove_prefix(1);
    while (!entrada.empty() && entrada.back() == ' ')
        entrada.remove_suffix(1);
    if (entrada.find_first_of("Xx*") != std::string_view::npos)
        return false;
    if (entrada.starts_with('2') || entrada.size() > 13 || !balancaPuxaPeso)
        return false;
    std::string u(unidade);
    while (!u.empty() && u.back() == ' ')
        u.pop_back();
    for (auto &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u.ends_with("KG");
}

double NumeroCampoItem(std::string t) {
    std::erase(t, ' ');
    if (t.starts_with("R$"))
        t.erase(0, 2);
    if (t.find(',') != std::string::npos)
        std::erase(t, '.');
    return base::TextoParaNumeroPadrao(t, 0);
}

std::string TextoPeso(double peso) {
    return "Peso: " + FormatarValorBr(peso, kMascaraPeso);
}

Recusa VerificaLimites(const LimitesItem &limites, double total, double qtde, double estoque) {
    if (limites.LimitePreco >= 0 && total > limites.LimitePreco)
        return {kMsgValorMaximo, 2};
    if (limites.BloqueiaEstoqueNegativo && estoque - qtde < 0)
        return {kMsgEstoqueNegativo, 2};
    return {};
}

Recusa VerificaFracionado(double qtde, std::string_view unidade) {
    if (unidade == "UN" && qtde != std::trunc(qtde))
        return {kMsgUnFracionado, 2};
    return {};
}

Recusa VerificaValores(double qtde, double unitario, double total) {
    if (total <= 0 || qtde <= 0 || unitario <= 0)
        return {kMsgTotalZerado, 2};
    return {};
}

QtdeTotal CalculaQtdeTotal(double qtde, base::Currency unitario, bool pesado, double peso,
                           int casasDecimais) {
    QtdeTotal r;
    r.Qtde = pesado ? ArredondarABNT(peso, casasDecimais) : ArredondarABNT(qtde, 3);
    r.Total = base::Currency::QtdeVezesPreco(base::Milesimos(r.Qtde), unitario, casasDecimais);
    return r;
}

QtdeTotal QtdeTotalDaEtiqueta(base::Currency totalEtiqueta, base::Currency unitario) {
    if (unitario <= base::Currency() || totalEtiqueta <= base::Currency())
        return {};
    return {std::max(ArredondarABNT(totalEtiqueta.ToDouble() / unitario.ToDouble(), 3), 0.001),
            totalEtiqueta};
}

QtdeTotal QtdePorTotalDigitado(double totalDigitado, double unitario, int casasDecimais,
                               std::string_view mascaraNumero) {
    if (unitario <= 0)
        return {};
    // Thousandths as an integer, so that the steps do not drift. A typed total no quantity of the till can
    // give (a thousand million units or more; past the integer's range it would wrap into a negative
    // quantity) is no quantity either: quantity and total 0, which the item edit refuses.
    const double exato = ArredondarABNT(totalDigitado / unitario, 3) * 1000;
    if (!(exato < 1e12))
        return {};
    const std::string alvo = FormatarValorBr(totalDigitado, mascaraNumero);
    // Never a quantity of zero: a total too small for the smallest one takes the smallest one.
    auto milesimos = std::max<int64_t>(static_cast<int64_t>(std::llround(exato)), 1);
    const base::Currency preco = base::Currency::FromDouble(unitario);
    auto totalDe = [&](int64_t m) { return base::Currency::QtdeVezesPreco(m, preco, casasDecimais); };
    base::Currency total = totalDe(milesimos);
    if (FormatarValorBr(total, mascaraNumero) == alvo)
        return {milesimos / 1000.0, total};
    const bool subir = totalDigitado > total.ToDouble();
    while (true) {
        const int64_t proximo = milesimos + (subir ? 1 : -1);
        if (proximo <= 0)
            break; // never a quantity of zero: the smallest one stays
        milesimos = proximo;
        total = totalDe(milesimos);
        if (FormatarValorBr(total, mascaraNumero) == alvo)
            break;
        if (subir ? total.ToDouble() > totalDigitado : total.ToDouble() < totalDigitado)
            break; // jumped over the typed total
    }
    return {milesimos / 1000.0, total};
}

DiferencaPreco DiferencaUnitario(double unitarioDigitado, double unitarioProduto) {
    DiferencaPreco d;
    if (FormatarValorBr(unitarioDigitado, "##########0.00") ==
        FormatarValorBr(unitarioProduto, "##########0.00"))
        return d;
    // Four decimals only take the binary noise off the difference; a price of three decimals keeps its own.
    if (unitarioDigitado > unitarioProduto)
        d.Acrescimo = ArredondarABNT(unitarioDigitado - unitarioProduto, 4);
    else
        d.Desconto = ArredondarABNT(unitarioProduto - unitarioDigitado, 4);
    return d;
}

bool DescontoPedeSupervisor(double desconto, double unitario, int senhaDesconto, double descontoMaximo) {
    if (desconto <= 0 || senhaDesconto != 1)
        return false;
    if (descontoMaximo <= 0 || unitario <= 0)
        return true;
    return desconto / unitario * 100 > descontoMaximo;
}

} // namespace zv::sale
