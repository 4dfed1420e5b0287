#pragma once

#include <string>
#include <string_view>

// Text and file routines of the device layer. They mirror the fiscal utilities' routines of the same
// names and move there once those are shared.
namespace zv::devices::texto {

// Control bytes by name ("[STX]", "[CR]"), bytes 32-126 as they are, any other byte as "[n]".
std::string TraduzirControles(std::string_view bytes);

// Appends the line plus CR LF; control bytes shown readable when asked. Nothing for an empty file
// name; errors are swallowed.
void GravarLinhaLog(const std::string &arquivo, std::string_view linha, bool traduzir);

// Trims every byte up to 0x20 (control bytes included) at both ends.
std::string Aparar(std::string_view s);
std::string Maiusculas(std::string_view s);
std::string Minusculas(std::string_view s);
bool ComecaCom(std::string_view s, std::string_view prefixo);
bool TerminaCom(std::string_view s, std::string_view sufixo);

// Locale-free conversions: a decimal number with "." or "," as separator (blanks around allowed), and
// a decimal integer with an optional sign. False when the text is not one.
bool LerDecimal(std::string_view s, double &valor);
bool LerInteiro(std::string_view s, long long &valor);
// The integer in the text, or the fallback.
int InteiroOu(std::string_view s, int padrao);

// Current time as the logs write it: "dd/mm hh:nn:ss:zzz", "hh:nn:ss:zzz", "dd/mm/yy hh:nn:ss:zzz".
std::string AgoraDiaMesHora();
std::string AgoraHora();
std::string AgoraDataHora();

// A number as Delphi's FloatToStr writes it (shortest form, "." as decimal point).
std::string NumeroParaTexto(double v);

} // namespace zv::devices::texto
