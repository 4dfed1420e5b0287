/*
 * Converts between the protocol's text and numbers, and checks identifiers before they are used in
 * file names. The readers trim the text and throw EModulo quoting the original when it does not
 * parse, so callers never get a default value in place of a bad one.
 */
#include "orders/RotinasModulo.h"

#include "app/Senha.h"
#include "orders/XmlModulo.h"

#include <QLocale>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace zv::orders {

// Base 10 with an optional sign. Empty text, decimals and numbers beyond 64 bits all fail the
// conversion and throw.
long long LerInteiro(const std::string &texto) {
    bool ok = false;
    const long long n = QString::fromStdString(texto).trimmed().toLongLong(&ok);
    if (!ok)
        throw EModulo("'" + texto + "' não é um valor inteiro válido");
    return n;
}

std::string NormalizaInteiro(const std::string &texto) {
    return std::to_string(LerInteiro(texto));
}

std::string MD5Texto(const std::string &texto) {
    return app::Md5Hex(texto);
}

double LerDecimalRegional(const std::string &texto) {
    bool ok = false;
    const double v =
        QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(QString::fromStdString(texto).trimmed(), &ok);
    // The conversion can accept words such as "inf" and "nan", hence the extra test for a finite
    // number.
    if (!ok || !std::isfinite(v))
        throw EModulo("'" + texto + "' não é um valor numérico válido");
    return v;
}

// The words are tried first, then the number: "0,0" gives false and "0,5" gives true. Empty text
// is neither and throws.
bool LerBooleano(const std::string &texto) {
    const QString t = QString::fromStdString(texto).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        throw EModulo("'" + texto + "' não é um valor booleano válido");
    return v != 0;
}

std::string TextoNumero(double valor) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", valor);
    std::string s = buf;
    // Four decimals are always printed, so the stripping stops at the point and spares whole
    // digits: 10 goes "10.0000", "10.", "10".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // A tiny negative such as -0.00001 rounds to "-0.0000" and would otherwise leave a signed
    // zero.
    if (s == "-0")
        s = "0";
    for (char &c : s)
        if (c == '.')
            c = ',';
    return s;
}

bool IdentificadorSeguro(const std::string &id) {
    if (id.empty() || id.size() > 100)
        return false;
    // Read as unsigned char because isalnum is undefined for negative values, which bytes above
    // 127 can be.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace zv::orders
