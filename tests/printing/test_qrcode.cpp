/*
 * Checks DesenharQRCodeBitmap by reading its pictures back with zbarimg, an independent scanner,
 * instead of comparing them with stored images. The direct tests draw a text, check the size or
 * the white border, and mostly decode the picture through a temporary PNG. The last test sends the
 * picture through a report and its PDF, turned back into pixels by pdftoppm. Both programs must be
 * on the PATH, as a reading that gives no output fails its comparison.
 */
#include "printing/QRCodeBitmap.h"

#include "platform/report/Report.h"

#include "TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace zv::printing;
using zv::test::TempDir;

namespace {

// What zbarimg reads from the picture enlarged without smoothing (scanners need a few pixels a module).
std::string decodificar(const QImage &img, const TempDir &dir) {
    const QString arquivo = QString::fromStdString(dir / "qr.png");
    // Each pixel becomes an 8 by 8 block, so a 23-pixel picture is saved 184 pixels wide with its
    // edges still sharp.
    img.scaled(img.width() * 8, img.height() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(arquivo);
    QProcess p;
    // Raw bytes: zbar would otherwise guess a character set for UTF-8 without a byte-order mark.
    p.start("zbarimg", {"-q", "--raw", "-Sbinary", arquivo});
    p.waitForFinished(30000);
    std::string s = p.readAllStandardOutput().toStdString();
    // zbarimg ends each result with a newline, dropped here so that callers compare the bare text;
    // a text that itself ends in a line break would lose it too.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// One index walks all four edges at once, so the picture must be square: the width also bounds the
// rows. Only the outermost ring of pixels is looked at.
bool bordaBranca(const QImage &img) {
    for (int i = 0; i < img.width(); ++i)
        if (img.pixel(i, 0) != qRgb(255, 255, 255) || img.pixel(i, img.height() - 1) != qRgb(255, 255, 255) ||
            img.pixel(0, i) != qRgb(255, 255, 255) || img.pixel(img.width() - 1, i) != qRgb(255, 255, 255))
            return false;
    return true;
}

} // namespace

TEST(QRCodeBitmap, VersaoUmTemVinteETresPixelsEBordaBranca) {
    TempDir dir;
    QImage img;
    DesenharQRCodeBitmap("NFC-e 0123456789", img); // 16 bytes: version 1 at level L
    // A version 1 code has 21 modules a side, drawn one pixel each, plus one white pixel at either
    // end: 21 + 2 = 23.
    EXPECT_EQ(img.width(), 23);
    EXPECT_EQ(img.height(), 23);
    EXPECT_TRUE(bordaBranca(img));
    EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0)); // the finder pattern's corner
    EXPECT_EQ(decodificar(img, dir), "NFC-e 0123456789");
}

TEST(QRCodeBitmap, ModosDeCodificacaoLeemOMesmoTexto) {
    TempDir dir;
    struct Case {
        TQRCodeEncoding modo;
        const char *texto;
    };
    // Each text fits its mode: digits alone for numeric, capitals, digits and a few signs for
    // alphanumeric, accented letters for UTF-8.
    const Case cases[] = {
        {qrAuto, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=4326"},
        {qrNumeric, "35260112345678000199650010000001231000001234"},
        {qrAlphanumeric, "HTTP://NFCE.SEFAZ.GOV.BR/QR"},
        {qrUTF8NoBOM, "Pão de queijo com café"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        QImage img;
        DesenharQRCodeBitmap(c.texto, img, c.modo);
        EXPECT_TRUE(bordaBranca(img));
        EXPECT_EQ(decodificar(img, dir), c.texto);
    }
    // The byte-order mark is part of the encoded bytes: the pictures differ.
    QImage semMarca, comMarca, latin1;
    DesenharQRCodeBitmap("CFe35260112345678000199590000000000011234567890", semMarca, qrUTF8NoBOM);
    DesenharQRCodeBitmap("CFe35260112345678000199590000000000011234567890", comMarca, qrUTF8BOM);
    EXPECT_NE(semMarca, comMarca);
    // The literal is split after the mark because C, F and e are hexadecimal digits and would
    // otherwise be read as part of the \xBF escape.
    EXPECT_EQ(decodificar(comMarca, dir), "\xEF\xBB\xBF"
                                          "CFe35260112345678000199590000000000011234567890");
    DesenharQRCodeBitmap("Pão", latin1, qrISO88591);
    EXPECT_EQ(latin1.width(), 23);
}

TEST(QRCodeBitmap, FalhaDoCodificadorDeixaABitmapComoEstava) {
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    // QImage shares pixels until one copy is written to, so this copy keeps the red ones even if
    // img is repainted.
    const QImage antes = img;
    // 3000 bytes are more than the largest QR code holds, 2953 at level L; below, the letter in
    // "12A4" has no place in numeric mode.
    EXPECT_THROW(DesenharQRCodeBitmap(std::string(3000, 'x'), img), EQRCodeException);
    EXPECT_EQ(img, antes);
    EXPECT_THROW(DesenharQRCodeBitmap("12A4", img, qrNumeric), EQRCodeException);
    EXPECT_EQ(img, antes);
    // Empty text is no failure: it replaces the red picture with the border alone, 0 modules + 2 =
    // 2 pixels a side.
    DesenharQRCodeBitmap("", img);
    EXPECT_EQ(img.size(), QSize(2, 2));
    EXPECT_TRUE(bordaBranca(img));
}

// The DANFC-e way: a template picture whose name starts with "ImgQrCode" gets the code from the
// before-print hook, and the PDF's QR code reads back.
TEST(QRCodeBitmap, QrPintadoPeloGanchoNoPdf) {
    using namespace zv::platform::report;
    TempDir dir;
    const std::string url =
        "https://www.fazenda.pr.gov.br/nfce/qrcode?p=41260112345678000199650010000000011000000019|2|1|1|"
        "3A4B5C6D7E8F9A0B1C2D3E4F5A6B7C8D9E0F1A2B";
    Report r;
    r.loadFromText(
        R"(<relatorio versao="1"><pagina largura="80" altura="auto" margem-superior="2" margem-inferior="2"/>
        <banda nome="ReportSummary1" tipo="sumario" altura="auto">
          <texto nome="Consulta" x="2" y="0" largura="76" altura="4" alinhamento="centro">Consulta via leitor de QR Code</texto>
          <imagem nome="ImgQrCode1" x="20" y="5" largura="40" altura="40"/>
        </banda></relatorio>)");
    r.onBeforePrint([&](ReportObject &o) {
        // Nine characters are compared, so "ImgQrCode1" matches whatever its suffix, while the
        // text object "Consulta" is left alone.
        if (o.name().left(9) == "ImgQrCode") {
            QImage img;
            DesenharQRCodeBitmap(url, img, qrUTF8NoBOM);
            o.setImage(img, true);
        }
    });
    ASSERT_TRUE(r.prepare());
    const std::string pdf = dir / "danfce.pdf";
    r.exportPdf(QString::fromStdString(pdf), {});
    QProcess ppm;
    // With -singlefile the output is named pagina.png, without a page number, which is the name
    // zbarimg opens next.
    ppm.start("pdftoppm", {"-r", "200", "-png", "-singlefile", QString::fromStdString(pdf),
                           QString::fromStdString(dir / "pagina")});
    ppm.waitForFinished(30000);
    QProcess zbar;
    zbar.start("zbarimg", {"-q", "--raw", QString::fromStdString(dir / "pagina.png")});
    zbar.waitForFinished(30000);
    // The newline stays in this comparison, so a second code found on the page would add a line
    // and fail it.
    EXPECT_EQ(zbar.readAllStandardOutput().toStdString(), url + "\n");
}
