/*
 * Turns numbers, dates and other variant values into the text a report prints. TextoDoValor picks
 * the way by the value's type: numbers go to FormatarNumero, or to NumeroCurto without a mask, and
 * dates to FormatarDataHora. For a masked number, analisar reads the mask's section, arredondar
 * yields the rounded digits, and FormatarNumero joins them with separators, sign and literals. No
 * state is kept between calls.
 */
#include "platform/report/Formato.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zv::platform::report {

namespace {

// Digits of |valor| rounded half away from zero at `casas` decimals, from its 15-significant-digit
// decimal form (what a person reads the value as): returns integer and fraction digit strings.
void arredondar(double valor, int casas, std::string &inteiro, std::string &fracao) {
    // The sign is dropped here and put back by FormatarNumero. The value must be finite: "inf" has
    // no 'e' to stop the loop below.
    valor = std::fabs(valor);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", valor);
    // buf: d.dddddddddddddde[+-]xx
    std::string mant;
    mant += buf[0];
    int i = 2;
    while (buf[i] != 'e')
        mant += buf[i++];
    const int exp = std::atoi(buf + i + 1);
    // Decimal point after position (exp + 1) of mant.
    int pontoPos = exp + 1;
    // A value below 1 gets leading zeros so that the point falls inside the digits: 0.05 has
    // exponent -2, so pontoPos is -1, two zeros go in front and the point moves to 1.
    if (pontoPos <= 0) {
        mant.insert(0, static_cast<size_t>(-pontoPos + 1), '0');
        pontoPos = 1;
    }
    // One digit past the kept ones must exist, since it decides the rounding; 1e20 with two
    // decimals needs 24 digits and has 15.
    if (static_cast<int>(mant.size()) < pontoPos + casas + 1)
        mant.append(static_cast<size_t>(pontoPos + casas + 1 - static_cast<int>(mant.size())), '0');
    std::string digitos = mant.substr(0, static_cast<size_t>(pontoPos + casas));
    const bool sobe = mant[static_cast<size_t>(pontoPos + casas)] >= '5';
    if (sobe) {
        int k = static_cast<int>(digitos.size()) - 1;
        while (k >= 0) {
            if (digitos[static_cast<size_t>(k)] == '9') {
                digitos[static_cast<size_t>(k)] = '0';
                --k;
            } else {
                ++digitos[static_cast<size_t>(k)];
                break;
            }
        }
        // The carry ran through nines only: 9.99 at one decimal keeps "99", turns to "00" and
        // becomes "100" with the point after two digits, so 10.0.
        if (k < 0) {
            digitos = std::string(1, '1') + digitos;
            ++pontoPos;
        }
    }
    inteiro = digitos.substr(0, static_cast<size_t>(pontoPos));
    fracao = digitos.substr(static_cast<size_t>(pontoPos));
    const size_t nz = inteiro.find_first_not_of('0');
    inteiro = nz == std::string::npos ? std::string() : inteiro.substr(nz);
}

struct Secao {
    QString prefixo, sufixo;
    int minInteiros = 0;
    int minDecimais = 0;
    int maxDecimais = 0;
    bool milhar = false;
    bool temDigitos = false;
};

// Walks the section once, with destino pointing at the literal being filled. "R$ #,##0.00" gives
// prefix "R$ ", thousands on, at least one integer digit and exactly two decimals.
Secao analisar(const QString &m) {
    Secao s;
    bool aposPonto = false;
    bool vistoDigito = false;
    QString *destino = &s.prefixo;
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == '\'' || c == '"') {
            const int fim = m.indexOf(c, i + 1);
            const int ate = fim < 0 ? m.size() : fim;
            *destino += m.mid(i + 1, ate - i - 1);
            i = ate;
            continue;
        }
        if (c == '0' || c == '#') {
            vistoDigito = true;
            s.temDigitos = true;
            destino = &s.sufixo;
            s.sufixo.clear(); // literals between placeholders are not kept
            if (aposPonto) {
                ++s.maxDecimais;
                // A "0" also makes the "#" places to its left compulsory: "0.#0" has a minimum of
                // two decimals.
                if (c == '0')
                    s.minDecimais = s.maxDecimais;
            } else if (c == '0') {
                ++s.minInteiros;
            }
        } else if (c == '.' && !aposPonto) {
            aposPonto = true;
            destino = &s.sufixo;
            s.sufixo.clear();
        } else if (c == ',' && !aposPonto) {
            s.milhar = true;
            if (!vistoDigito)
                destino = &s.sufixo; // ",0.00": the comma belongs to the number
        } else {
            *destino += c;
        }
    }
    return s;
}

// Breaks where the digits still to come are a multiple of three: "1234567" has 6 and then 3 left,
// and gives "1.234.567".
QString agruparMilhar(const std::string &inteiro) {
    QString r;
    const int n = static_cast<int>(inteiro.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += '.';
        r += QChar(inteiro[static_cast<size_t>(i)]);
    }
    return r;
}

} // namespace

QString FormatarNumero(double valor, const QString &mascara) {
    if (!std::isfinite(valor))
        return QString();
    if (mascara.isEmpty())
        return NumeroCurto(valor);
    const int pv = mascara.indexOf(';');
    const bool negativo = valor < 0;
    QString secao = mascara;
    bool usaSecaoNegativa = false;
    if (pv >= 0) {
        // An empty text after ";" is not a section: "0.00;" formats negatives with the first one
        // and a minus sign.
        if (negativo && pv + 1 < mascara.size()) {
            secao = mascara.mid(pv + 1);
            const int pv2 = secao.indexOf(';');
            if (pv2 >= 0)
                secao.truncate(pv2);
            // This section shows the sign with its own literals, so -1.5 through "0.00;(0.00)"
            // gives "(1,50)" with no minus.
            usaSecaoNegativa = true;
        } else {
            secao = mascara.left(pv);
        }
    }
    const Secao s = analisar(secao);
    if (!s.temDigitos)
        return s.prefixo + s.sufixo;
    std::string inteiro, fracao;
    arredondar(valor, s.maxDecimais, inteiro, fracao);
    // Rounding gave maxDecimais digits; zeros beyond the compulsory ones go, so 2.5 through "0.##"
    // gives "2,5".
    while (static_cast<int>(fracao.size()) > s.minDecimais && !fracao.empty() && fracao.back() == '0')
        fracao.pop_back();
    if (static_cast<int>(inteiro.size()) < s.minInteiros)
        inteiro.insert(0, static_cast<size_t>(s.minInteiros - static_cast<int>(inteiro.size())), '0');
    // Checked on the rounded digits: -0.001 through "0.00" prints "0,00", without a minus.
    const bool zero = inteiro.find_first_not_of('0') == std::string::npos &&
                      fracao.find_first_not_of('0') == std::string::npos;
    QString r = s.milhar ? agruparMilhar(inteiro) : QString::fromStdString(inteiro);
    if (!fracao.empty())
        r += ',' + QString::fromStdString(fracao);
    if (r.isEmpty())
        r = QString(); // "#" of zero prints nothing
    if (negativo && !zero && !usaSecaoNegativa)
        r.prepend('-');
    return s.prefixo + r + s.sufixo;
}

QString NumeroCurto(double valor) {
    if (!std::isfinite(valor))
        return QString();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", valor);
    QString s = QString::fromLatin1(buf);
    // The 'e' form appears below 0.0001 and from 1e15 up; the fixed form replaces it and loses its
    // trailing zeros. The test for '.' keeps the zeros of a whole number such as 1e15.
    if (s.contains('e')) {
        std::snprintf(buf, sizeof buf, "%.15f", valor);
        s = QString::fromLatin1(buf);
        while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
            s.chop(1);
    }
    // Must follow the trimming: -1e-20 becomes "-0" only there.
    if (s == "-0")
        s = "0";
    s.replace('.', ',');
    return s;
}

QString FormatarDataHora(const QDateTime &valor, const QString &mascara) {
    if (!valor.isValid())
        return QString();
    const QDate d = valor.date();
    const QTime t = valor.time();
    QString r;
    const QString m = mascara;
    auto dois = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Takes a run of the same letter, in either case, as one token, so "dd" and "DD" both give a
    // two-digit day. Months are 'm' and minutes 'n', wherever they stand.
    for (int i = 0; i < m.size();) {
        const QChar c = m[i];
        if (c == '\'' || c == '"') {
            const int fim = m.indexOf(c, i + 1);
            const int ate = fim < 0 ? m.size() : fim;
            r += m.mid(i + 1, ate - i - 1);
            i = ate + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int n = 1;
        while (i + n < m.size() && m[i + n].toLower() == lc)
            ++n;
        switch (lc.unicode()) {
        case 'd':
            r += n >= 2 ? dois(d.day()) : QString::number(d.day());
            break;
        case 'm':
            r += n >= 2 ? dois(d.month()) : QString::number(d.month());
            break;
        case 'y':
            r += n >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) : dois(d.year() % 100);
            break;
        case 'h':
            r += n >= 2 ? dois(t.hour()) : QString::number(t.hour());
            break;
        case 'n':
            r += n >= 2 ? dois(t.minute()) : QString::number(t.minute());
            break;
        case 's':
            r += n >= 2 ? dois(t.second()) : QString::number(t.second());
            break;
        case 'z':
            r += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            break;
        default:
            r += QString(n, c);
        }
        i += n;
    }
    return r;
}

// Bool is left out, so TextoDoValor prints it as a word rather than 1 or 0.
bool ValorNumerico(const QVariant &valor) {
    switch (valor.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString TextoDoValor(const QVariant &valor, const QString &mascara) {
    if (!valor.isValid() || valor.isNull())
        return QString();
    if (ValorNumerico(valor))
        return mascara.isEmpty() ? NumeroCurto(valor.toDouble()) : FormatarNumero(valor.toDouble(), mascara);
    switch (valor.metaType().id()) {
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // A QDate becomes a date-time at midnight, so without a mask it prints the date alone.
        const QDateTime dt = valor.toDateTime();
        if (!mascara.isEmpty())
            return FormatarDataHora(dt, mascara);
        return FormatarDataHora(dt, dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                             : QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    const QString s = valor.toString();
    if (!mascara.isEmpty()) {
        // A number kept as text still takes a numeric mask.
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok)
            return FormatarNumero(d, mascara);
    }
    return s;
}

} // namespace zv::platform::report
