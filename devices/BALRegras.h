#pragma once

#include <string>
#include <string_view>

// The shared vocabulary of the scale reply rules. Positions count from 1, as the scale manuals do;
// taking past the end takes what there is.
namespace zv::devices::bal {

// Count characters from position pos (a position below 1 counts as 1).
std::string Copiar(std::string_view s, long pos, long count);
// From position pos to the end.
std::string CopiarDe(std::string_view s, long pos);
// First / last position of sub in s (0 when absent).
long Pos(std::string_view sub, std::string_view s);
long PosUltima(std::string_view sub, std::string_view s);
// First position of sub at or after position from.
long PosDe(std::string_view sub, std::string_view s, long from);
// The character at a position, '\0' outside the text.
char Car(std::string_view s, long pos);
// Every "." and "," made the decimal separator (locale-free: ".").
std::string Normalizar(std::string s);
// A field with a decimal separator is a decimal number, otherwise an integer divided by D.
bool RegraNumero(const std::string &campo, double divisor, double &valor);
bool Decimal(const std::string &campo, double &valor);
// The first character of the trimmed field: "I" -1, "N" -2, "S" -10 (only with sobrecarga), else fallback.
double LetrasStatus(const std::string &campo, double fallback = 0, bool sobrecarga = true);

constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char SOH = 1;
constexpr char ENQ = 5;
constexpr char CR = 13;
constexpr char LF = 10;
constexpr char TAB = 9;

} // namespace zv::devices::bal
