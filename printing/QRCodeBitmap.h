#pragma once

#include <QImage>

#include <stdexcept>
#include <string>

namespace zv::printing {

// Text encodings the QR Code encoder offers, in the encoder's order. The DANFC-e uses qrUTF8NoBOM, the
// SAT receipt qrUTF8BOM.
enum TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// What the encoder reports when a text cannot be encoded (too long, or not of the chosen mode).
class EQRCodeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Paints the QR code of `texto` into `bitmap`, one pixel per module, black on white, error correction
// level L and a quiet zone of one module on every side (a version-1 code gives 23 x 23 pixels). The
// bitmap takes the picture's size and pixels; when the encoder fails the bitmap is left unchanged and
// the encoder's error (EQRCodeException) reaches the caller. An empty text gives the quiet zone alone.
void DesenharQRCodeBitmap(const std::string &texto, QImage &bitmap, TQRCodeEncoding encoding = qrUTF8NoBOM);

} // namespace zv::printing
