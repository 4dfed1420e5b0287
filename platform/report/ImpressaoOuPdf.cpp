/*
 * Sends a report to a printer or keeps it as a PDF file. printOrPdf asks noPrinter which way to
 * go. An error raised while printing passes to the caller and does not lead to a PDF.
 */
#include "platform/report/ImpressaoOuPdf.h"

#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>

namespace zv::platform::report {

bool noPrinter(const PrintOptions &options) {
    if (!options.outputFile.isEmpty())
        return false;
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return true;
    // A printer named in the options passes without a check that it exists, as long as the system
    // has some printer.
    return options.printer.isEmpty() && QPrinterInfo::defaultPrinter().isNull();
}

QString keepAsPdf(const Report &report, const QString &pdfFolder, const QString &baseName) {
    return keepAsPdf(report.prepared(), {}, pdfFolder, baseName);
}

QString keepAsPdf(const PreparedReport &pages, const PdfOptions &options, const QString &pdfFolder,
                  const QString &baseName) {
    if (!QDir().mkpath(pdfFolder))
        throw ReportError(
            QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pdfFolder).toStdString());
    const QString base = QDir(pdfFolder).filePath(
        baseName + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss")));
    QString arquivo = base + QStringLiteral(".pdf");
    // The moment is taken once, so a second file within the same second gets "_2" and the next
    // "_3".
    for (int n = 2; QFileInfo::exists(arquivo); ++n)
        arquivo = base + QStringLiteral("_%1.pdf").arg(n);
    pages.exportPdf(arquivo, options);
    return arquivo;
}

QString printOrPdf(const Report &report, const PrintOptions &options, const QString &pdfFolder,
                   const QString &baseName) {
    if (!noPrinter(options)) {
        report.print(options);
        return {};
    }
    return keepAsPdf(report, pdfFolder, baseName);
}

} // namespace zv::platform::report
