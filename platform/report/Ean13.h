#pragma once

#include <QImage>
#include <QString>

namespace zv::platform::report {

// The check digit of the first 12 digits of an EAN-13 number.
int Ean13DigitoVerificador(const QString &doze);

// The EAN-13 symbol as a picture one pixel tall and one pixel per module (95 modules between quiet
// zones of 11 modules before and 7 after). Twelve digits get their check digit; thirteen must carry the
// right one. Raises ReportError for anything else.
QImage Ean13Image(const QString &digitos);

} // namespace zv::platform::report
