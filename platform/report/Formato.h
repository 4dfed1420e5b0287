#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zv::platform::report {

// Display formats of the report layer. Numbers print the Brazilian way ("," for decimals, "." for
// thousands) whatever the machine's locale.

// A number through a mask in the designer's style: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal point, "," anywhere in the integer part switches thousands on, text
// in quotes and any other character copied as it stands; a second section after ";" is used for
// negative values. Rounds half away from zero on the value's 15-digit decimal form, so 2.345 with
// two decimals gives "2,35". ",0.00" -> "1.234,50"; "#,##0.000" -> "0,500"; "0" -> "3".
QString FormatarNumero(double valor, const QString &mascara);

// A date-time through a mask: "dd", "d", "mm", "m", "yyyy", "yy", "hh", "h", "nn", "ss", "zzz";
// "/" and ":" stay as they are; text in quotes is copied. An invalid date-time gives "".
QString FormatarDataHora(const QDateTime &valor, const QString &mascara);

// The text a value prints as: null -> "", numbers through `mascara` when given (else their shortest
// form with ","), date-times through `mascara` (else "dd/mm/yyyy hh:nn:ss", or "dd/mm/yyyy" at
// midnight), booleans "True"/"False", text as it stands.
QString TextoDoValor(const QVariant &valor, const QString &mascara = {});
// Whether the value holds a number (integers and floating point of any width).
bool ValorNumerico(const QVariant &valor);

// The plain shortest decimal form of a number with "," as separator ("3", "2,5", "0,125").
QString NumeroCurto(double valor);

} // namespace zv::platform::report
