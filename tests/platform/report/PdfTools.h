#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace zv::test {

// Runs a poppler or zbar tool and returns its standard output ("" when it fails to run).
inline std::string Ferramenta(const QString &programa, const QStringList &args) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput().toStdString();
}

inline std::string PdfTexto(const std::string &pdf) {
    return Ferramenta("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
}

inline std::string PdfInfo(const std::string &pdf) {
    return Ferramenta("pdfinfo", {QString::fromStdString(pdf)});
}

// Page size in points of the first page, as pdfinfo reports it.
inline bool PdfTamanho(const std::string &pdf, double &w, double &h) {
    const std::string info = PdfInfo(pdf);
    const auto pos = info.find("Page size:");
    if (pos == std::string::npos)
        return false;
    return std::sscanf(info.c_str() + pos, "Page size: %lf x %lf", &w, &h) == 2;
}

inline int PdfPaginas(const std::string &pdf) {
    const std::string info = PdfInfo(pdf);
    const auto pos = info.find("Pages:");
    return pos == std::string::npos ? -1 : std::atoi(info.c_str() + pos + 6);
}

// Every QR code and barcode zbarimg reads on the PDF's pages rasterised at 300 dpi.
inline std::string PdfQrCodes(const std::string &pdf, const std::string &pasta) {
    const QString prefixo = QString::fromStdString(pasta + "/pagina");
    Ferramenta("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdf), prefixo});
    QStringList imagens;
    for (int i = 1; i <= 9; ++i)
        for (const char *fmt : {"%1-%2.png", "%1-0%2.png", "%1-00%2.png"}) {
            const QString f = QString::fromLatin1(fmt).arg(prefixo).arg(i);
            if (QFile::exists(f))
                imagens << f;
        }
    if (imagens.isEmpty())
        return {};
    return Ferramenta("zbarimg", QStringList{"-q", "--raw"} + imagens);
}

} // namespace zv::test
