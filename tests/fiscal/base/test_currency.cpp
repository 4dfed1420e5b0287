#include "fiscal/base/Currency.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using zv::base::Currency;

namespace {

// The item total as the till computed it while its money went through doubles: quantity and price as
// doubles, each rounded by the extended-precision ABNT routine (copied here as it stood), their product
// rounded by it to two places. The reference the exact product is held against.
long double Potencia10Antiga(int e) {
    long double p = 1.0L;
    for (int i = 0; i < std::abs(e); ++i)
        p *= 10.0L;
    return p;
}

long double ArredondarPotencia10Antiga(int expoente, long double valor) {
    const long double f = Potencia10Antiga(expoente);
    if (expoente < 0)
        return std::round(valor * f) / f;
    if (expoente > 0)
        return std::round(valor / f) * f;
    return std::round(valor);
}

double ArredondarABNTAntiga(double valor, int casas, double delta = 0.00001) {
    const bool negativo = valor < 0;
    const long double p = Potencia10Antiga(casas);
    const long double a = std::fabs(static_cast<long double>(valor)) / 10.0L;
    const long double inteiro = std::trunc(a);
    const long double fracao = a - inteiro;
    const long double x = ArredondarPotencia10Antiga(-9, fracao * 10.0L * p);
    long double k = std::trunc(x);
    const long double fracaoX = x - k;
    const auto r = static_cast<int>(std::trunc(fracaoX * 100.0L));
    if (r > 50) {
        k += 1;
    } else if (r == 50) {
        const long double kDiv10 = k / 10.0L;
        const auto u = static_cast<int64_t>(std::round((kDiv10 - std::trunc(kDiv10)) * 10.0L));
        if (u % 2 != 0) {
            k += 1;
        } else {
            const long double x10 = x * 10.0L;
            if (x10 - std::trunc(x10) > delta)
                k += 1;
        }
    }
    const long double resultado = inteiro * 10.0L + k / p;
    return static_cast<double>(negativo ? -resultado : resultado);
}

// The item entry's total: the quantity rounded to three places, times the price, rounded to two. The
// note's value of a line rounded the price to two places as well, which leaves a price in cents as it is
// (checked once per price).
Currency TotalAntigo(double qtde, double preco) {
    return Currency::FromDouble(ArredondarABNTAntiga(qtde * preco, 2));
}

} // namespace

// A double handed where an amount is expected would otherwise become whole units and drop its cents.
static_assert(!std::is_convertible_v<double, Currency>);
static_assert(std::is_convertible_v<int, Currency>);
// An amount times a double would round the product to four places before any rounding of the caller's.
static_assert(!std::is_invocable_v<std::multiplies<>, Currency, double>);
static_assert(std::is_invocable_v<std::multiplies<>, Currency, int>);

TEST(Currency, FromDoubleRoundsToFourDecimals) {
    struct Case {
        double value;
        int64_t raw;
    };
    const Case cases[] = {
        {0.0, 0},           {1.0, 10000},
        {12.3456, 123456},  {0.1 + 0.2, 3000},
        {-2.5, -25000},     {1.23456, 12346},
        {-1.23456, -12346}, {19.99, 199900},
        {0.00004, 0},       {123456789.1234, 1234567891234},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::FromDouble(c.value).Raw(), c.raw);
    }
}

TEST(Currency, FromStringAndToString) {
    struct Case {
        const char *text;
        bool ok;
        const char *shown;
    };
    const Case cases[] = {
        {"12.34", true, "12.3400"},  {"-0,5", true, "-0.5000"},   {" 7 ", true, "7.0000"},
        {"1.23456", true, "1.2346"}, {"1.23454", true, "1.2345"}, {".5", true, "0.5000"},
        {"", false, "0.0000"},       {"abc", false, "0.0000"},    {"1.2.3", false, "0.0000"},
        {"-", false, "0.0000"},      {"1e5", false, "0.0000"},    {"99999999999999999999", false, "0.0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        Currency v = Currency::FromString(c.text, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(v.ToString(), c.shown);
    }
}

TEST(Currency, ArithmeticIsExact) {
    // Ten times 0.1 is exactly 1, which a double sum is not.
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += Currency::FromDouble(0.1);
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(Currency::FromDouble(2.5) - Currency(3), Currency::FromDouble(-0.5));
    // 1.5 kg at 3.3333 a kg is 4.99995, rounded half away from zero.
    EXPECT_EQ((Currency::FromDouble(1.5) * Currency::FromDouble(3.3333)).ToString(), "5.0000");
    EXPECT_EQ((Currency::FromDouble(-1.5) * Currency::FromDouble(3.3333)).ToString(), "-5.0000");
    EXPECT_EQ((Currency::FromDouble(0.3333) * 3).ToString(), "0.9999");
    EXPECT_LT(Currency::FromDouble(-0.0001), Currency());
    EXPECT_EQ(Currency::FromRaw(INT64_MIN + 1).ToString(), "-922337203685477.5807");
}

TEST(Currency, ArredondadaABNT) {
    struct Case {
        int64_t raw;
        int casas;
        int64_t esperado;
    };
    const Case cases[] = {
        {23450, 2, 23400},   {23550, 2, 23600}, {23451, 2, 23500}, {23449, 2, 23400},  {-23550, 2, -23600},
        {-23450, 2, -23400}, {10025, 3, 10020}, {10005, 3, 10000}, {10015, 3, 10020},  {5000, 0, 0},
        {15000, 0, 20000},   {15001, 0, 20000}, {12345, 4, 12345}, {12345, -2, 12300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Currency::FromRaw(c.raw).ArredondadaABNT(c.casas).Raw(), c.esperado);
    }
}

TEST(Currency, QtdeVezesPreco) {
    struct Case {
        int64_t milesimos;
        int64_t preco; // ten-thousandths
        int casas;
        int64_t esperado; // ten-thousandths
    };
    const Case cases[] = {
        // 1,5 kg at 3,3333: 4,99995 exactly.
        {1500, 33333, 2, 50000},
        {1500, 33333, 4, 50000}, // 4,99995 to four places: the 9 is odd, so up
        {1500, 33335, 4, 50002}, // 5,000025: exactly half, 2 is even
        // 0,125 at 1,00 is 0,125: an exact half, 2 even, down; 0,135 up to the even 4.
        {125, 10000, 2, 1200},
        {135, 10000, 2, 1400},
        {1251, 1000, 3, 1250}, // 0,1251: the dropped digit is below half
        {3, 33333, 2, 100},    // 0,0099999 up
        {-1500, 33333, 2, -50000},
        {2000, 19999, 3, 40000}, // 3,9998 to three places: 3,9998 -> 4,000 (the dropped 8 is above half)
        {1000000, 99999999, 2, 99999999000},
        // The product of two large values beyond 64 bits before the rounding.
        {int64_t{9000000000}, int64_t{10000000000}, 2, int64_t{90000000000000000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.milesimos) + " x " + std::to_string(c.preco));
        EXPECT_EQ(Currency::QtdeVezesPreco(c.milesimos, Currency::FromRaw(c.preco), c.casas).Raw(),
                  c.esperado);
    }
    EXPECT_EQ(zv::base::Milesimos(1.5), 1500);
    EXPECT_EQ(zv::base::Milesimos(0.1 + 0.2), 300);
    EXPECT_EQ(zv::base::Milesimos(1.0005), 1000);
    EXPECT_EQ(zv::base::Milesimos(1.0015), 1002);
    EXPECT_EQ(zv::base::Milesimos(-2.25), -2250);
}

// Every price from 0,01 to 100,00 times every quantity from 0,001 to 3,000: the exact product rounded once
// gives the cents the doubles gave, except where the exact product lies exactly on half a cent and the
// doubles, reading it a hair below, kept the odd cent. The run takes every third price (ten million pairs,
// about a second); ZV_AMOSTRA_PASSO=1 takes them all (about three seconds), any n every n-th.
TEST(Currency, QtdeVezesPrecoIgualAoDoubleForaDosEmpates) {
    int64_t passo = 3;
    if (const char *p = std::getenv("ZV_AMOSTRA_PASSO"))
        passo = std::max<int64_t>(1, std::atoll(p));
    struct Diferenca {
        int64_t centavos, milesimos;
        Currency hoje, exato;
    };
    std::vector<Diferenca> diferencas;
    int64_t pares = 0, empates = 0, foraDoEmpate = 0;
    std::vector<double> qtdes(3001);
    for (int64_t milesimos = 1; milesimos <= 3000; ++milesimos)
        qtdes[static_cast<size_t>(milesimos)] =
            ArredondarABNTAntiga(static_cast<double>(milesimos) / 1000.0, 3);
    for (int64_t centavos = 1; centavos <= 10000; centavos += passo) {
        const Currency preco = Currency::FromRaw(centavos * 100);
        const double precoDouble = preco.ToDouble();
        ASSERT_EQ(ArredondarABNTAntiga(precoDouble, 2), precoDouble) << centavos;
        for (int64_t milesimos = 1; milesimos <= 3000; ++milesimos) {
            ++pares;
            // The exact product in units of 10^-5: half a cent is 500 of them.
            const bool empate = milesimos * centavos % 1000 == 500;
            empates += empate;
            const Currency exato = Currency::QtdeVezesPreco(milesimos, preco, 2);
            const Currency hoje = TotalAntigo(qtdes[static_cast<size_t>(milesimos)], precoDouble);
            if (exato != hoje) {
                diferencas.push_back({centavos, milesimos, hoje, exato});
                foraDoEmpate += !empate;
            }
        }
    }
    std::printf("%lld pares, %lld no meio centavo, %zu diferentes do double\n", static_cast<long long>(pares),
                static_cast<long long>(empates), diferencas.size());
    for (size_t i = 0; i < diferencas.size(); i += std::max<size_t>(1, diferencas.size() / 8)) {
        const Diferenca &d = diferencas[i];
        std::printf("  %lld milesimos x %lld centavos: double %s, exato %s\n",
                    static_cast<long long>(d.milesimos), static_cast<long long>(d.centavos),
                    d.hoje.ToString().c_str(), d.exato.ToString().c_str());
    }
    EXPECT_EQ(foraDoEmpate, 0);
    for (const Diferenca &d : diferencas) {
        // On a tie the exact rounding keeps the even cent; the double's cent is the other neighbour.
        EXPECT_EQ(d.exato.Raw() / 100 % 2, 0) << d.milesimos << " x " << d.centavos;
        EXPECT_EQ(std::llabs(d.exato.Raw() - d.hoje.Raw()), 100) << d.milesimos << " x " << d.centavos;
    }
}
