#pragma once

// Small routines of the order-module protocol and its exports.

#include <string>

namespace zv::orders {

// The text read as a whole number and written back in decimal ("007" gives "7"); throws EModulo on a
// text that is not one.
std::string NormalizaInteiro(const std::string &texto);
// The same, as a number.
long long LerInteiro(const std::string &texto);

// The MD5 digest of the text as 32 lower-case hexadecimal digits.
std::string MD5Texto(const std::string &texto);

// A decimal number in the regional format ("1.234,5"); throws EModulo on anything else.
double LerDecimalRegional(const std::string &texto);

// "True" or "False" in any case, or a number (0 false, any other true; decimals in the regional
// format); throws EModulo on anything else.
bool LerBooleano(const std::string &texto);

// A stored number as text the way the database hands it over: regional decimal comma, no thousands
// separator, no trailing zeros ("12,5", "10").
std::string TextoNumero(double valor);

// Letters, digits, "-" and "_" only (and not empty): a command's {id}, part of file names.
bool IdentificadorSeguro(const std::string &id);

} // namespace zv::orders
