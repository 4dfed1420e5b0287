#pragma once

#include "platform/db/Conexao.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace zv::sale {

// The largest stored coupon number is not a number.
class ENumeroCupomInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The number of a new coupon or receivables receipt on the till's local database: six digits, the largest
// CUPOM.NUMERO, or receipt's number, plus one ("000001" for an empty till). CUPOM.NUMERO is text; numbers
// stored shorter than six characters (by older versions) are first padded with leading zeros, all at once and
// on either dialect, so that the largest text is the largest number. Longer numbers are left as they are.
class CouponNumbering {
public:
    explicit CouponNumbering(platform::db::Conexao &conexao) : conexao_(conexao) {}

    // Stores the next number in SEQUENCIA (the receipt routines' counter), repairs short numbers and
    // returns the new coupon's number. Database errors throw EBancoDados; a largest number that is not a
    // number throws ENumeroCupomInvalido.
    std::string ProximoCOO();

    // The number a coupon that asks for `numero` is recorded under: that one unless a stored coupon holds
    // it, else one past the highest stored, as the next coupon's number is given, so no
    // number is given twice and the latest coupon is still the one with the highest number (the one F4
    // and the reprint find). A number that is not digits is returned as it is.
    std::string NumeroLivre(const std::string &numero);

    // The highest number a receivables receipt took (the COO of its managerial row); 0 when none. The
    // receipt prints on the same printer as the coupons and takes its number from the same count.
    long long MaiorRecibo();

    // The largest stored number as text (the open coupon's recovery row counted); none for empty tables.
    std::optional<std::string> MaiorNumero();
    // Pads every number shorter than six characters to six digits.
    void RepararNumeros();

    // The repair statement of a dialect (":number" is bound to "0000000000" on Firebird, "000000" else).
    static const char *SqlReparo(platform::db::Dialeto dialeto);

private:
    platform::db::Conexao &conexao_;
};

} // namespace zv::sale
