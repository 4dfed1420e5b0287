#pragma once

#include <QImage>
#include <QString>

namespace zv::platform::report {

// The Code 128 symbol of a text as a picture one pixel tall and one pixel per module, with a quiet
// zone of ten modules on each side. An even count of digits (access keys, CF-e keys) uses code set C,
// anything else code set B. Raises ReportError for characters outside printable ASCII.
QImage Code128Image(const QString &texto);

} // namespace zv::platform::report
