/*
 * Does the parsing, printing, multiplying and rounding of money on a 64-bit count of
 * ten-thousandths. Two rounding rules live side by side: FromDouble, FromString and operator* send
 * an exact half away from zero, while ArredondadaABNT and QtdeVezesPreco send it to the even digit
 * through QuocienteABNT. Products are formed exactly before they are rounded, so a value is
 * rounded once.
 */
#include "fiscal/base/Currency.h"

#include "fiscal/base/texto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv::base {

namespace {

// valor / corte as a whole number by the ABNT rule; corte is a power of ten.
template <class Inteiro> Inteiro QuocienteABNT(Inteiro valor, Inteiro corte) {
    // The magnitude is rounded and the sign put back, so both signs behave alike: 25 / 10 gives 2,
    // 35 / 10 gives 4 and -25 / 10 gives -2.
    const Inteiro u = valor < 0 ? -valor : valor;
    Inteiro k = u / corte;
    const Inteiro resto = u % corte;
    if (2 * resto > corte || (2 * resto == corte && k % 2 != 0))
        ++k;
    return valor < 0 ? -k : k;
}

constexpr int64_t Potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

constexpr int kCasas = 4; // of the amount
constexpr int kCasasQtde = 3;

} // namespace

Currency Currency::FromDouble(double value) {
    return FromRaw(static_cast<int64_t>(std::llround(value * static_cast<double>(kScale))));
}

Currency Currency::FromString(std::string_view text, bool &ok) {
    // Stays false until the last step, so every early return reports a failure.
    ok = false;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return {};

    int64_t units = 0;
    int64_t fraction = 0; // ten-thousandths
    int decimals = 0;
    bool roundUp = false;
    bool seenMark = false;
    bool seenDigit = false;
    for (char ch : text) {
        if (ch == '.' || ch == ',') {
            if (seenMark)
                return {};
            seenMark = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            return {};
        seenDigit = true;
        const int d = ch - '0';
        if (!seenMark) {
            // Keeps units * kScale plus the fraction and its carry inside 64 bits, whatever digit
            // comes next.
            if (units > (INT64_MAX / kScale - 9) / 10)
                return {};
            units = units * 10 + d;
        } else if (decimals < 4) {
            fraction = fraction * 10 + d;
            ++decimals;
        } else if (decimals == 4) {
            // The fifth decimal alone decides: "0.00005" gives raw 1 and "0.00004999" gives 0.
            // Later ones must still be digits.
            roundUp = d >= 5;
            ++decimals;
        }
    }
    if (!seenDigit)
        return {};
    // Scales a short fraction: "0,5" leaves 5 after one decimal, which becomes 5000.
    for (int i = decimals; i < 4; ++i)
        fraction *= 10;
    // The carry may reach the units: "0.99995" is 9999 + 1, which makes 1.0000.
    int64_t raw = units * kScale + fraction + (roundUp ? 1 : 0);
    ok = true;
    return FromRaw(negative ? -raw : raw);
}

std::string Currency::ToString() const {
    const bool negative = raw_ < 0;
    // Work in unsigned so the most negative value still prints.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw_) : static_cast<uint64_t>(raw_);
    std::string frac = std::to_string(magnitude % kScale);
    // Without the zeros, raw 50 would print as 0.50 instead of 0.0050.
    frac.insert(0, 4 - frac.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / kScale) + "." + frac;
}

Currency operator*(Currency a, Currency b) {
    // The exact product has eight decimals; bring it back to four, half away from zero.
    const __int128 p = static_cast<__int128>(a.raw_) * b.raw_;
    const __int128 half = Currency::kScale / 2;
    // Division truncates towards zero, so the half takes the sign of the product: 15000 gives 2
    // and -15000 gives -2.
    const __int128 q = p >= 0 ? (p + half) / Currency::kScale : (p - half) / Currency::kScale;
    return Currency::FromRaw(static_cast<int64_t>(q));
}

Currency Currency::ArredondadaABNT(int casas) const {
    const int c = casas < 0 ? -casas : casas;
    if (c >= kCasas)
        return *this;
    // With two places corte is 100: raw 12350 is 123.5 hundredths, and the odd 123 goes up to 124,
    // which is 1.2400.
    const int64_t corte = Potencia10(kCasas - c);
    return FromRaw(QuocienteABNT(raw_, corte) * corte);
}

Currency Currency::QtdeVezesPreco(int64_t milesimos, Currency preco, int casas) {
    // The product is in units of 10^-7; kept to at most four places, as an amount.
    const int c = std::min(casas < 0 ? -casas : casas, kCasas);
    // With two places corte is 10^5: 1500 thousandths at 1.2300 make 18450000, or 184.5, which
    // goes to the even 184 and returns as 1.8400.
    const int64_t corte = Potencia10(kCasas + kCasasQtde - c);
    // In 64 bits when the product fits (the division of 128 bits costs several times more).
    int64_t produto = 0;
    if (!__builtin_mul_overflow(milesimos, preco.raw_, &produto) && produto > INT64_MIN / 2 &&
        produto < INT64_MAX / 2)
        return FromRaw(QuocienteABNT(produto, corte) * Potencia10(kCasas - c));
    const __int128 largo = static_cast<__int128>(milesimos) * preco.raw_;
    return FromRaw(static_cast<int64_t>(QuocienteABNT<__int128>(largo, corte) * Potencia10(kCasas - c)));
}

int64_t Milesimos(double quantidade) {
    return std::llround(ArredondarABNT(quantidade, kCasasQtde) * Potencia10(kCasasQtde));
}

} // namespace zv::base
