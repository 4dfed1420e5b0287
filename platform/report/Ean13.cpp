/*
 * Checks an EAN-13 number, completes it with its check digit and draws it as a row of pixels. The
 * modules are first gathered as a string of '0' and '1': guard, six left digits, centre guard, six
 * right digits, guard. The first digit selects the parity pattern of the left half, and the
 * picture is then the string shifted by the leading quiet zone.
 */
#include "platform/report/Ean13.h"

#include "platform/report/ReportError.h"

#include <algorithm>

namespace zv::platform::report {

namespace {

// The left-hand odd-parity ("L") patterns; the right-hand ("R") are their complements and the even-
// parity ("G") the R patterns reversed.
constexpr const char *kL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
// Parity of the six left digits by the first digit (which is not drawn itself).
constexpr const char *kParidade[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                     "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
constexpr int kZonaAntes = 11;
constexpr int kZonaDepois = 7;

// For digit 0, 'L' gives 0001101, 'R' its complement 1110010, and 'G' that complement reversed,
// 0100111.
QString padrao(int digito, char tipo) {
    QString l = QString::fromLatin1(kL[digito]);
    if (tipo == 'L')
        return l;
    QString r;
    for (QChar c : l)
        r += c == '0' ? '1' : '0';
    if (tipo == 'R')
        return r;
    std::reverse(r.begin(), r.end());
    return r;
}

bool soDigitos(const QString &t) {
    for (QChar c : t)
        if (c < '0' || c > '9')
            return false;
    return !t.isEmpty();
}

} // namespace

// Needs at least 12 digits, which the caller must have checked. For "123456789012" the weighted
// sum is 92, so the digit is 10 - 2 = 8. The outer % 10 turns 10 into 0 when the sum ends in 0.
int Ean13DigitoVerificador(const QString &doze) {
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (doze.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - soma % 10) % 10;
}

QImage Ean13Image(const QString &digitos) {
    if (!soDigitos(digitos) || (digitos.size() != 12 && digitos.size() != 13))
        throw ReportError(
            QStringLiteral("EAN-13 precisa de 12 ou 13 dígitos: \"%1\".").arg(digitos).toStdString());
    // The check digit is recomputed even for 13 digits, so the comparison below covers the whole
    // number.
    QString n = digitos.left(12);
    n += QChar('0' + Ean13DigitoVerificador(n));
    if (digitos.size() == 13 && digitos != n)
        throw ReportError(
            QStringLiteral("Dígito verificador do EAN-13 inválido: \"%1\".").arg(digitos).toStdString());
    QString modulos = QStringLiteral("101");
    const char *paridade = kParidade[n.at(0).unicode() - '0'];
    // A first digit of 1 selects "LLGLGG", so the digits at positions 3, 5 and 6 of the left half
    // use the G pattern.
    for (int i = 1; i <= 6; ++i)
        modulos += padrao(n.at(i).unicode() - '0', paridade[i - 1]);
    modulos += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        modulos += padrao(n.at(i).unicode() - '0', 'R');
    modulos += QStringLiteral("101");
    QImage img(kZonaAntes + static_cast<int>(modulos.size()) + kZonaDepois, 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int i = 0; i < modulos.size(); ++i)
        if (modulos.at(i) == '1')
            img.setPixel(kZonaAntes + i, 0, qRgb(0, 0, 0));
    return img;
}

} // namespace zv::platform::report
