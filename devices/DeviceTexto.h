#pragma once

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"

#include <string>
#include <string_view>

// Byte-string routines of the device layer; the shared ones come from the fiscal utilities.
namespace zv::devices::texto {

using zv::base::Aparar; // trims every byte up to 0x20, control bytes included
using zv::base::ExtrairDigitos;
using zv::base::GravarLinhaLog;    // appends the line and CR LF, never throws
using zv::base::TraduzirControles; // control bytes by name ("[STX]"), other bytes outside 32-126 as "[n]"

// Case of single bytes: a reply's bytes above 127 stay as they are, whatever their encoding.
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

// A number in the shortest form that reads back as the same value, with "." as decimal point.
std::string NumeroParaTexto(double v);

} // namespace zv::devices::texto
