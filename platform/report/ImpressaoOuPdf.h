#pragma once

#include "platform/report/Report.h"

#include <QString>

namespace zv::platform::report {

// Whether the options have nowhere to print: no file, and no printer named while the system has no
// default one, or no printer on the system at all.
bool noPrinter(const PrintOptions &options);

// Prints the prepared report; where there is no printer (noPrinter) writes its pages once as a PDF file
// instead, named `baseName` and the moment, into `pdfFolder` (made when missing), and returns the file's
// path. Empty when printed.
QString printOrPdf(const Report &report, const PrintOptions &options, const QString &pdfFolder,
                   const QString &baseName);

} // namespace zv::platform::report
