#include "fiscal/base/Currency.h"

#include <gtest/gtest.h>

#include <type_traits>

using zv::base::Currency;

// A double handed where an amount is expected would otherwise become whole units and drop its cents.
static_assert(!std::is_convertible_v<double, Currency>);
static_assert(std::is_convertible_v<int, Currency>);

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
