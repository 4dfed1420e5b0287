/*
 * Turns an amount into Portuguese words by working on its decimal digits as text. ValorPorExtenso
 * rounds to the cent, prints the digits at fixed positions and cuts them into thousands, units and
 * centavos. ExtensoCentena words each group of three, and ValorPorExtenso then adds the joining
 * words and the singular or plural currency names.
 */
#include "orders/Extenso.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zv::orders {

const char *const kMensagemForaIntervalo =
    "O valor está fora do intervalo permitido.O número deve ser maior ou igual a zero e menor que "
    "999.999,99. Se não for corrigido o número não será escrito por extenso.";

namespace {

// Units 1-9, 11-19, tens 10-90 and hundreds 100-900, in that order ("Tres" as the receipts print it).
constexpr std::array<const char *, 36> kPalavras = {
    "Um",           "Dois",       "Tres",       "Quatro",     "Cinco",      "Seis",
    "Sete",         "Oito",       "Nove",       "Onze",       "Doze",       "Treze",
    "Quatorze",     "Quinze",     "Dezesseis",  "Dezessete",  "Dezoito",    "Dezenove",
    "Dez",          "Vinte",      "Trinta",     "Quarenta",   "Cinquenta",  "Sessenta",
    "Setenta",      "Oitenta",    "Noventa",    "Cento",      "Duzentos",   "Trezentos",
    "Quatrocentos", "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
// Where each run of nine words starts in kPalavras; digit '1' sits at the start itself.
constexpr int kUnidades = 0, kOnzeDezenove = 9, kDezenas = 18, kCentenas = 27;

// The digit must be '1' to '9', as '0' would land on the word before the run. For example
// kCentenas with '3' gives 27 + 2 = 29, "Trezentos".
std::string palavra(int grupo, char digito) {
    return kPalavras[static_cast<size_t>(grupo + (digito - '1'))];
}

} // namespace

std::string SeTexto(bool condicao, const std::string &verdadeiro, const std::string &falso) {
    return condicao ? verdadeiro : falso;
}

std::string ExtensoCentena(const std::string &grupo) {
    if (grupo.size() != 3)
        return {};
    const char h = grupo[0], t = grupo[1], u = grupo[2];
    std::string dezenas, unidades, centenas;
    // 11 to 19 are one word, so the tens stay empty; 10 goes the other way and takes "Dez" from
    // the tens.
    if (t == '1' && u != '0') {
        unidades = palavra(kOnzeDezenove, u);
    } else {
        if (t != '0')
            dezenas = palavra(kDezenas, t);
        if (u != '0')
            unidades = palavra(kUnidades, u);
    }
    // Exactly 100 is "Cem"; 101 has units, so it becomes "Cento e Um".
    if (h == '1' && dezenas.empty() && unidades.empty())
        centenas = "Cem";
    else if (h != '0')
        centenas = palavra(kCentenas, h);
    return centenas + SeTexto(!centenas.empty() && (!dezenas.empty() || !unidades.empty()), " e ", "") +
           dezenas + SeTexto(!dezenas.empty() && !unidades.empty(), " e ", "") + unidades;
}

std::string ValorPorExtenso(double valor, const std::function<void(const std::string &)> &aviso) {
    // The amount is taken to the cent once; every test below reads those digits.
    const long long centavos = std::llround(valor * 100.0);
    // The limits apply after rounding: 999999.994 still passes as 99999999 centavos.
    if (centavos > 99999999 || centavos < 0 || std::isnan(valor)) {
        if (aviso)
            aviso(kMensagemForaIntervalo);
        return {};
    }
    if (centavos == 0)
        return {};
    char s[16];
    // Fixed positions for the cuts below: 1234.56 gives "001234,56", that is "001", "234" and
    // "56". It ends as "Um Mil, Duzentos e Trinta e Quatro Reais, e Cinquenta e Seis Centavos."
    std::snprintf(s, sizeof s, "%06lld,%02lld", centavos / 100, centavos % 100);
    const std::string t(s);
    const std::string mil = ExtensoCentena(t.substr(0, 3));
    const std::string cen = ExtensoCentena(t.substr(3, 3));
    const std::string cent = ExtensoCentena("0" + t.substr(7, 2));
    const std::string unidades = t.substr(3, 3);

    std::string r = mil;
    if (!mil.empty())
        r += unidades == "000" ? " Mil Reais" : " Mil, ";
    if (!mil.empty() && !cen.empty() && ((t.substr(3, 2) == "00" && t[5] != '0') || cent.empty()))
        r += " e ";
    r += cen;
    // Singular for exactly one real; 1001 has thousands and takes "Reais". A group of "000" adds
    // nothing, since " Mil Reais" already named the currency.
    if (mil.empty() && unidades == "001")
        r += " Real";
    else if (unidades != "000")
        r += " Reais";
    if (cent.empty())
        return r + ".";
    r = mil.empty() && cen.empty() ? cent : r + ", e " + cent;
    return r + (t.substr(7, 2) == "01" ? " Centavo." : " Centavos.");
}

} // namespace zv::orders
