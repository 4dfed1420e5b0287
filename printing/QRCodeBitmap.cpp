/*
 * Encodes a text with libqrencode and paints the resulting symbol into a QImage. The caller's
 * encoding picks one of three routes: a fixed mode through a QRinput, raw bytes as they stand, or
 * the library's own choice of segments. Each route returns an owned symbol or throws a message
 * chosen from errno, so painting starts only once a symbol exists.
 */
#include "printing/QRCodeBitmap.h"

#include <QString>

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace zv::printing {

namespace {

constexpr int kZonaQuieta = 1;

struct LiberarQRcode {
    void operator()(QRcode *q) const { QRcode_free(q); }
};
struct LiberarQRinput {
    void operator()(QRinput *q) const { QRinput_free(q); }
};
using QRcodePtr = std::unique_ptr<QRcode, LiberarQRcode>;

[[noreturn]] void falhar(int erro) {
    switch (erro) {
    case ERANGE:
        throw EQRCodeException("Texto grande demais para o QR Code.");
    case EINVAL:
        throw EQRCodeException("Texto inválido para a codificação do QR Code.");
    case ENOMEM:
        throw EQRCodeException("Memória insuficiente para gerar o QR Code.");
    default:
        throw EQRCodeException("Falha ao gerar o QR Code.");
    }
}

QRcodePtr codificarBytes(const std::string &bytes) {
    // Cleared because the library sets errno only when it fails; an older value could otherwise
    // pick the wrong message.
    errno = 0;
    QRcodePtr q(QRcode_encodeData(static_cast<int>(bytes.size()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), 0, QR_ECLEVEL_L));
    if (!q)
        falhar(errno);
    return q;
}

QRcodePtr codificarModo(const std::string &texto, QRencodeMode modo) {
    errno = 0;
    std::unique_ptr<QRinput, LiberarQRinput> in(QRinput_new2(0, QR_ECLEVEL_L));
    if (!in)
        falhar(errno);
    // Characters are checked against the mode here: a letter under qrNumeric ends as EINVAL.
    if (QRinput_append(in.get(), modo, static_cast<int>(texto.size()),
                       reinterpret_cast<const unsigned char *>(texto.data())) != 0)
        falhar(errno);
    QRcodePtr q(QRcode_encodeInput(in.get()));
    if (!q)
        falhar(errno);
    return q;
}

QRcodePtr codificar(const std::string &texto, TQRCodeEncoding encoding) {
    switch (encoding) {
    case qrNumeric:
        return codificarModo(texto, QR_MODE_NUM);
    case qrAlphanumeric:
        return codificarModo(texto, QR_MODE_AN);
    case qrISO88591:
        // Latin-1 takes one byte per character, so "ç" goes in as E7 instead of the UTF-8 pair C3
        // A7.
        return codificarBytes(QString::fromUtf8(texto).toLatin1().toStdString());
    case qrUTF8BOM:
        return codificarBytes("\xEF\xBB\xBF" + texto);
    case qrAuto: {
        errno = 0;
        // The encoder picks numeric, alphanumeric or byte segments by itself.
        QRcodePtr q(QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
        if (!q)
            falhar(errno);
        return q;
    }
    case qrUTF8NoBOM:
        break;
    }
    return codificarBytes(texto);
}

} // namespace

void DesenharQRCodeBitmap(const std::string &texto, QImage &bitmap, TQRCodeEncoding encoding) {
    // Stays 0 for an empty text, which skips the loops and leaves a white 2 x 2 picture.
    int modulos = 0;
    QRcodePtr q;
    if (!texto.empty()) {
        q = codificar(texto, encoding);
        modulos = q->width;
    }
    const int lado = modulos + 2 * kZonaQuieta;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(QColor(0xFF, 0xFF, 0xFF));
    // The modules lie row by row, and only the lowest bit of each byte is the colour; the higher
    // bits describe the module's role.
    for (int y = 0; y < modulos; ++y)
        for (int x = 0; x < modulos; ++x)
            if (q->data[y * modulos + x] & 1)
                img.setPixel(x + kZonaQuieta, y + kZonaQuieta, qRgb(0, 0, 0));
    // Handed over last, after every step that can throw.
    bitmap = std::move(img);
}

} // namespace zv::printing
