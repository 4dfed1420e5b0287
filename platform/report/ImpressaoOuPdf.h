#pragma once

#include "platform/report/Report.h"

#include <QString>

namespace zv::platform::report {

// Whether the options have nowhere to print: no file, and no printer named while the system has no
// default one, or no printer on the system at all.
bool noPrinter(const PrintOptions &options);

// Writes the prepared report's pages once as a PDF file named `baseName` and the moment (a number added
// when that name is taken) into `pdfFolder`, made when missing, and returns the file's path.
QString keepAsPdf(const Report &report, const QString &pdfFolder, const QString &baseName);
QString keepAsPdf(const PreparedReport &pages, const PdfOptions &options, const QString &pdfFolder,
                  const QString &baseName);

// Prints the prepared report; where there is no printer (noPrinter) keeps it as a PDF file instead
// (keepAsPdf) and returns the file's path. Empty when printed.
QString printOrPdf(const Report &report, const PrintOptions &options, const QString &pdfFolder,
                   const QString &baseName);

} // namespace zv::platform::report
