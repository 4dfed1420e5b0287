#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::base {

// Fixed-point money with exactly four decimals, held as ten-thousandths in 64 bits,
// so sums of prices and quantities never pick up binary rounding noise.
class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(5) is 5.0000.
    constexpr Currency(int units) : raw_(static_cast<int64_t>(units) * kScale) {}
    // An amount with decimals must say how it is rounded (FromDouble): taken as whole units it would lose
    // them.
    Currency(double) = delete;

    static constexpr Currency FromRaw(int64_t tenThousandths) {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    // Rounds to the fourth decimal, half away from zero.
    static Currency FromDouble(double value);
    // Parses "1234.5678", "-0,5" or " 12 " (blanks around, "." or "," as decimal mark); digits beyond the
    // fourth decimal are rounded half away from zero. ok is false (and the result 0) for anything else.
    static Currency FromString(std::string_view text, bool &ok);

    constexpr int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    // "-12.3400": always four decimals and "." as decimal mark.
    std::string ToString() const;
    constexpr bool IsZero() const { return raw_ == 0; }

    // ABNT NBR 5891 to `casas` decimals (its sign ignored; four or more keep the amount): the dropped digits
    // above half round up, below half down, and exactly half to the even digit. The one rounding of the
    // money the till computes (ArredondarABNT of an amount).
    Currency ArredondadaABNT(int casas) const;
    // Quantity in thousandths times a unit price: the exact product (seven decimals), rounded once by the
    // same rule. A quantity times a price never passes through a double or a four-decimal step.
    static Currency QtdeVezesPreco(int64_t milesimos, Currency preco, int casas);

    constexpr Currency operator-() const { return FromRaw(-raw_); }
    constexpr Currency &operator+=(Currency o) {
        raw_ += o.raw_;
        return *this;
    }
    constexpr Currency &operator-=(Currency o) {
        raw_ -= o.raw_;
        return *this;
    }
    friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
    friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
    // Quantity times price and the like: the exact product rounded back to four decimals.
    friend Currency operator*(Currency a, Currency b);
    // No amount times a double: the product would be rounded to four places silently (QtdeVezesPreco).
    friend Currency operator*(Currency a, double b) = delete;
    friend Currency operator*(Currency a, int b) { return FromRaw(a.raw_ * b); }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    int64_t raw_ = 0;
};

// A quantity, which the coupon keeps as a double, in thousandths: rounded by the ABNT rule to three
// places, as the till rounds every quantity it sells.
int64_t Milesimos(double quantidade);

} // namespace zv::base
