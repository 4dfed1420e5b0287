/*
 * Holds the text and number handling of the layer: padding, replacing, splitting, character
 * filters, markup, control codes, and conversions of numbers, versions, hexadecimal and Base64.
 * The aligning functions count UTF-8 characters, while their Bytes variants count bytes. Decimal
 * output follows one path: lerMascara turns a mask into a FormatoNumero, arredondar writes rounded
 * digits into a buffer, and formatar adds sign, grouping and separators; AcrescentarNumero has a
 * shortcut for ordinary document values. That rounding works on decimal digits rather than the
 * binary value, so 2.675 at two places gives 2.68. The number, hexadecimal and Base64 readers
 * raise EConvertError on malformed text unless they return a flag or take a default.
 */
#include "fiscal/base/texto.h"

#include "fiscal/base/utf8.h"
#include "platform/os/Aparar.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zv::base {

namespace {

// Takes an unsigned char on purpose: with a signed char the bytes of accented UTF-8 letters would
// be negative, compare below the blank and be trimmed away. Control characters count as blanks
// too.
bool ehBranco(unsigned char c) {
    return c <= ' ';
}

std::string_view prefixoDeCaracteres(std::string_view texto, size_t n) {
    return texto.substr(0, utf8::OffsetDoCaractere(texto, n));
}

void repetir(std::string &saida, char32_t c, size_t n) {
    // An ASCII character is one byte and can be appended in bulk; any other is encoded once and
    // its bytes repeated n times.
    if (c < 0x80) {
        saida.append(n, static_cast<char>(c));
        return;
    }
    std::string um;
    utf8::AcrescentarCaractere(um, c);
    for (size_t i = 0; i < n; ++i)
        saida += um;
}

// Upper case that keeps the byte length of a UTF-8 text (ASCII and the Latin-1 letters of U+00E0-U+00FE),
// so positions found on the folded text apply to the original.
std::string dobrarCaixa(std::string_view texto, bool maiusculas) {
    std::string s(texto);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (maiusculas && c >= 'a' && c <= 'z')
            s[i] = static_cast<char>(c - 32);
        else if (!maiusculas && c >= 'A' && c <= 'Z')
            s[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < s.size()) {
            // Accented letters are two bytes here, and only the second changes: "ã" is C3 A3 and
            // "Ã" is C3 83. B7 and 97 are the division and multiplication signs, which sit among
            // the letters but have no case. "ÿ" (C3 BF) stays, since its capital lies outside this
            // block and would break the equal-length rule.
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (maiusculas && d >= 0xA0 && d <= 0xBE && d != 0xB7)
                s[i + 1] = static_cast<char>(d - 0x20);
            else if (!maiusculas && d >= 0x80 && d <= 0x9E && d != 0x97)
                s[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return s;
}

constexpr std::array<long double, 38> kPotencias10 = [] {
    std::array<long double, 38> p{};
    long double v = 1.0L;
    for (auto &x : p) {
        x = v;
        v *= 10.0L;
    }
    return p;
}();

// The same powers as whole numbers, up to the largest a 64-bit word holds.
constexpr std::array<uint64_t, 20> kPotencias10Inteiras = [] {
    std::array<uint64_t, 20> p{};
    uint64_t v = 1;
    for (auto &x : p) {
        x = v;
        // After the last entry, 10^19, this product no longer fits in 64 bits; unsigned arithmetic
        // wraps without error and the result is never stored.
        v *= 10;
    }
    return p;
}();

// A Currency's decimal places.
constexpr int kCasasCurrency = 4;
// The Currency overload of arredondar treats the raw value as ten-thousandths. A change of scale
// must stop the build here rather than shift the decimal point of amounts.
static_assert(Currency::kScale == 10000);

long double potencia10(int e) {
    // The sign is dropped, so -2 and 2 both give 100; the caller decides whether to multiply or
    // divide.
    e = std::abs(e);
    if (e < static_cast<int>(kPotencias10.size()))
        return kPotencias10[e];
    return std::pow(10.0L, static_cast<long double>(e));
}

// Strict reading of a number written with "." as decimal point.
bool lerNumero(std::string_view s, double &valor) {
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    // Filters the characters beforehand because std::from_chars would also accept words such as
    // "inf" and "nan".
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), valor);
    // The whole text must have been consumed, so "12-3", which stops at the minus, fails. A value
    // too large for a double, such as 1e999, fails through ec.
    return ec == std::errc() && ptr == s.data() + s.size();
}

// A double as 15 significant decimal digits: the value is 0.d1d2...d15 x 10^(expoente + 1).
struct Decimal15 {
    bool negativo = false;
    // Digit characters without a terminator, to be read by index only.
    char digitos[15];
    int expoente = 0;
};

Decimal15 decompor(double v) {
    Decimal15 d;
    char buf[40];
    // Scientific notation with 14 decimals gives one digit before the point and 14 after it, 15 in
    // all: 2.5 becomes "2.50000000000000e+00", with expoente 0. The value must be finite, since
    // "inf" and "nan" have no digits; both callers test that first.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char *p = buf;
    d.negativo = *p == '-';
    if (d.negativo)
        ++p;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digitos[n++] = *p;
    int e = 0;
    // The plus of "e+05" is stepped over because std::from_chars refuses it, while the minus of
    // "e-05" is read as part of the number.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    d.expoente = e;
    return d;
}

// Whether v is m / 10^p for a whole m of at most 15 digits, both exact doubles: then the decimal m x 10^-p
// reads back as v, and no other decimal of 15 digits does (a double's rounding interval is narrower than
// their gap), so m x 10^-p is v's 15-digit rounding.
bool inteiroDaCasa(double v, int p, int64_t &m) {
    const double escala = static_cast<double>(kPotencias10Inteiras[static_cast<size_t>(p)]);
    const double x = v * escala;
    // Written as a negated comparison so that NaN fails as well as large values and infinities.
    // The bound also keeps the cast to int64_t below in range.
    if (!(std::fabs(x) < 1e15))
        return false;
    // Rounded half away from zero as llround does, without the call: below 2^53 the whole part and the
    // fraction x - m are exact.
    m = static_cast<int64_t>(x);
    const double fracao = x - static_cast<double>(m);
    if (fracao >= 0.5)
        ++m;
    else if (fracao <= -0.5)
        --m;
    // The division decides. For 12.34 at two places m is 1234 and 1234 / 100 gives the same double
    // back, so it is accepted; 2.675 at two places cannot be rebuilt from any whole number of
    // hundredths and is refused.
    return static_cast<double>(m) / escala == v;
}

// |v| rounded half away from zero to `decimais` places on its 15 significant digits, as a whole number of
// the last place, for the values of a document: prices and quantities with at most `decimais` places, and
// amounts of up to 8 places written with fewer. False for any other value.
bool arredondadoNaCasa(double v, int decimais, uint64_t &q) {
    // Above 15 places the power and the whole number are no longer sure to be exact, so the caller
    // has to take the slower route by digits.
    if (decimais < 0 || decimais > 15)
        return false;
    int64_t m = 0;
    if (inteiroDaCasa(v, decimais, m)) {
        // q carries only the magnitude; callers take the sign from v.
        q = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
        return true;
    }
    constexpr int kCasasLongas = 8;
    // A value with more places than asked gets a second try at 8 places, then drops the surplus in
    // whole numbers. From 8 places up there would be nothing to drop.
    if (decimais >= kCasasLongas || !inteiroDaCasa(v, kCasasLongas, m))
        return false;
    const uint64_t u = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    const uint64_t corte = kPotencias10Inteiras[static_cast<size_t>(kCasasLongas - decimais)];
    // For 2.675 at two places u is 267500000 and corte 1000000: the quotient is 267 and the
    // remainder 500000 is exactly half, so q becomes 268. Doubling the remainder avoids a fraction
    // in the comparison.
    q = u / corte + (2 * (u % corte) >= corte ? 1 : 0);
    return true;
}

// |v| rounded half away from zero to `decimais` places on its 15 significant digits (so binary noise such
// as 2.67499999... reads as 2.675), written at `saida` as its integer digits (no leading zero but a lone
// one) followed by exactly `decimais` fraction digits. `saida` holds kDigitosInteiros + decimais characters.
struct Arredondado {
    // The number of integer digits at the start of the buffer; the fraction digits begin right
    // after them.
    size_t inteiros = 1;
    // Stays false when the digits round to zero, so -0.001 at two places shows as 0.00 without a
    // sign.
    bool negativo = false;
};
// The largest double, about 1.8 x 10^308, has 309 integer digits, so this leaves a little room.
constexpr size_t kDigitosInteiros = 312;

// q x 10^zerosDepois, a whole number of the last of `decimais` places, written at `saida` as arredondar
// writes it.
Arredondado escreverInteiro(uint64_t q, size_t zerosDepois, bool negativo, int decimais, char *saida) {
    char buf[24];
    const size_t digitos = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, q).ptr - buf);
    // Zero counts as one digit without trailing zeros, otherwise the output would be longer than
    // one integer digit plus the decimals.
    const size_t n = q == 0 ? 1 : digitos + zerosDepois;
    const size_t casas = static_cast<size_t>(decimais);
    char *p = saida;
    // A number with no digits before the point gets a lone zero and then padding: q = 5 at two
    // places becomes "005", read as 0 and 05. With q = 1234 nothing is padded and the first two of
    // the four digits are the integer part.
    if (n <= casas) {
        *p++ = '0';
        std::memset(p, '0', casas - n);
        p += casas - n;
    }
    std::memcpy(p, buf, digitos);
    if (q != 0)
        std::memset(p + digitos, '0', zerosDepois);
    return Arredondado{n > casas ? n - casas : 1, negativo && q != 0};
}

Arredondado arredondar(double v, int decimais, char *saida) {
    const auto zero = [&] {
        saida[0] = '0';
        std::memset(saida + 1, '0', static_cast<size_t>(decimais));
        return Arredondado{};
    };
    // Infinities and NaN have no digits to write and come out as zero, so callers that must tell
    // them apart have to test before formatting.
    if (!std::isfinite(v) || v == 0.0)
        return zero();
    uint64_t q = 0;
    // Ordinary document values end here. What follows serves the rest, such as values with more
    // than 8 places or more than 15 digits at the scale asked.
    if (arredondadoNaCasa(v, decimais, q))
        return escreverInteiro(q, 0, v < 0, decimais, saida);
    const Decimal15 d = decompor(v);
    // Leading digits kept: from 10^expoente down to 10^-decimais.
    const int manter = d.expoente + 1 + decimais;
    // The first significant digit lies at least two places below the last one kept, so it cannot
    // round up into it.
    if (manter < 0)
        return zero();
    const int copiados = std::min(manter, 15);
    // The first dropped digit decides. For 1234.123456789 at two places expoente is 3 and manter
    // 6: "123412" is kept and the next digit, 3, leaves it as it is. Beyond 15 digits nothing is
    // left to round.
    const bool sobe = manter < 15 && d.digitos[manter] >= '5';
    // The carry leaves the kept digits only when all of them are 9: 9.999999999 at two places
    // keeps "999" and becomes "1000", read as 10.00. With no digit kept, as for 0.0061234567891 at
    // two places, the flag stays true and the result is 0.01.
    bool vaiUm = sobe;
    for (int i = 0; vaiUm && i < copiados; ++i)
        vaiUm = d.digitos[i] == '9';
    const int inteiros = d.expoente + 1 + (vaiUm ? 1 : 0);
    char *p = saida;
    // For values below one, writes the lone integer zero and then the zeros between the point and
    // the first digit.
    if (inteiros <= 0) {
        *p++ = '0';
        std::memset(p, '0', static_cast<size_t>(-inteiros));
        p += -inteiros;
    }
    if (vaiUm) {
        *p++ = '1';
        std::memset(p, '0', static_cast<size_t>(manter));
    } else {
        std::memcpy(p, d.digitos, static_cast<size_t>(copiados));
        // Digits past the fifteenth are written as zeros, because a double does not guarantee
        // them.
        std::memset(p + copiados, '0', static_cast<size_t>(manter - copiados));
        if (sobe) {
            char *ultimo = p + manter - 1;
            // The loop needs no bound: vaiUm is false here, so at least one kept digit is not 9
            // and takes the carry, as 1299 becomes 1300.
            while (*ultimo == '9')
                *ultimo-- = '0';
            ++*ultimo;
        }
    }
    Arredondado r;
    r.inteiros = static_cast<size_t>(std::max(inteiros, 1));
    const char *inicio = saida;
    const char *fim = inicio + r.inteiros + decimais;
    // The sign survives only if some digit is not zero.
    r.negativo = d.negativo && std::find_if(inicio, fim, [](char c) { return c != '0'; }) != fim;
    return r;
}

// An exact amount rounded half away from zero to `decimais` places, written as arredondar writes a double.
Arredondado arredondar(Currency v, int decimais, char *saida) {
    const int64_t raw = v.Raw();
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // directly would overflow.
    const uint64_t u = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    // With four places or more nothing is rounded; only zeros are added after the stored digits.
    if (decimais >= kCasasCurrency)
        return escreverInteiro(u, static_cast<size_t>(decimais - kCasasCurrency), raw < 0, decimais, saida);
    const uint64_t corte = kPotencias10Inteiras[static_cast<size_t>(kCasasCurrency - std::max(decimais, 0))];
    // For 2.3450 at two places u is 23450 and corte 100: the remainder 50 is half, so 234 becomes
    // 235, read as 2.35.
    const uint64_t q = u / corte + (2 * (u % corte) >= corte ? 1 : 0);
    return escreverInteiro(q, 0, raw < 0, std::max(decimais, 0), saida);
}

// The pieces of a number mask: see FormatarComMascara.
struct FormatoNumero {
    // These are views into the mask, so the mask's text must outlive the format.
    std::string_view prefixo, sufixo;
    int minInteiros = 1, minDecimais = 0, maxDecimais = 0;
    // A zero character as separadorMilhar means no grouping.
    char separadorDecimal = '.', separadorMilhar = '\0';
};

// Digits of the rounding kept on the stack for the usual masks; a longer mask gets a heap buffer.
class BufferDigitos {
public:
    explicit BufferDigitos(int decimais) {
        const size_t n = kDigitosInteiros + static_cast<size_t>(decimais);
        // The stack buffer has room for 40 decimals; beyond that the string takes over, and data()
        // tells the two apart by whether the string is empty.
        if (n > sizeof local_)
            grande_.resize(n);
    }
    char *data() { return grande_.empty() ? local_ : grande_.data(); }

private:
    char local_[kDigitosInteiros + 40];
    std::string grande_;
};

template <class Numero> void formatar(std::string &s, Numero Valor, const FormatoNumero &m) {
    BufferDigitos buffer(m.maxDecimais);
    char *digitos = buffer.data();
    const Arredondado r = arredondar(Valor, m.maxDecimais, digitos);
    std::string_view inteiro(digitos, r.inteiros);
    std::string_view fracao(digitos + r.inteiros, static_cast<size_t>(m.maxDecimais));
    // A mask without any "0" before the point leaves out a zero integer part: 0.5 with "#.00"
    // gives ".50".
    if (inteiro == "0" && m.minInteiros == 0)
        inteiro = {};
    const size_t zeros = inteiro.size() < static_cast<size_t>(m.minInteiros)
                             ? static_cast<size_t>(m.minInteiros) - inteiro.size()
                             : 0;
    // Optional "#" places lose their trailing zeros, but never below the "0" places: 1.25 with
    // "0.00##" is rounded to 1.2500 and trimmed back to 1.25.
    while (fracao.size() > static_cast<size_t>(m.minDecimais) && fracao.back() == '0')
        fracao.remove_suffix(1);
    const size_t total = zeros + inteiro.size();
    s.reserve(s.size() + m.prefixo.size() + total + total / 3 + fracao.size() + m.sufixo.size() + 2);
    // The sign goes before the literal prefix, so a prefix "R$ " gives "-R$ 5,00".
    if (r.negativo)
        s.push_back('-');
    s.append(m.prefixo);
    if (m.separadorMilhar == '\0') {
        s.append(zeros, '0');
        s.append(inteiro);
    } else {
        for (size_t i = 0; i < total; ++i) {
            // Groups are counted from the right over padding zeros and digits together. For
            // 1234567 the total is 7, so a separator precedes indexes 1 and 4, giving 1.234.567.
            if (i > 0 && (total - i) % 3 == 0)
                s.push_back(m.separadorMilhar);
            s.push_back(i < zeros ? '0' : inteiro[i - zeros]);
        }
    }
    // When every optional place was trimmed the decimal separator goes too, so 3 with "0.##" gives
    // "3".
    if (!fracao.empty()) {
        s.push_back(m.separadorDecimal);
        s.append(fracao);
    }
    s.append(m.sufixo);
}

} // namespace

// --- Padding and alignment --------------------------------------------------------------------------

std::string PreencherDireita(std::string_view Texto, size_t Tamanho, char32_t Caractere) {
    // The width is in characters, so "ação" counts as 4 although it takes 6 bytes. The result has
    // exactly Tamanho characters: a longer text is cut at its end.
    const size_t len = utf8::Comprimento(Texto);
    if (len >= Tamanho)
        return std::string(prefixoDeCaracteres(Texto, Tamanho));
    std::string s(Texto);
    repetir(s, Caractere, Tamanho - len);
    return s;
}

std::string PreencherEsquerda(std::string_view Texto, size_t Tamanho, char32_t Caractere) {
    const size_t len = utf8::Comprimento(Texto);
    if (len >= Tamanho)
        return std::string(prefixoDeCaracteres(Texto, Tamanho));
    std::string s;
    s.reserve(Tamanho + Texto.size() - len);
    repetir(s, Caractere, Tamanho - len);
    s += Texto;
    return s;
}

std::string CentralizarTexto(std::string_view Texto, size_t Tamanho, char32_t Caractere) {
    const size_t len = utf8::Comprimento(Texto);
    if (len >= Tamanho)
        return std::string(prefixoDeCaracteres(Texto, Tamanho));
    std::string s;
    // The left half is rounded down and PreencherDireita supplies the rest, so an odd remainder
    // leaves one more on the right: "abc" in 8 gets 2 before and 3 after.
    repetir(s, Caractere, (Tamanho - len) / 2);
    s += Texto;
    return PreencherDireita(s, Tamanho, Caractere);
}

std::string PreencherDireitaBytes(std::string_view Texto, size_t Tamanho, char Caractere) {
    // Counts and cuts bytes, so it suits single-byte text and raw data; in UTF-8 text the cut may
    // fall inside a character.
    if (Texto.size() >= Tamanho)
        return std::string(Texto.substr(0, Tamanho));
    std::string s(Texto);
    s.append(Tamanho - Texto.size(), Caractere);
    return s;
}

std::string PreencherEsquerdaBytes(std::string_view Texto, size_t Tamanho, char Caractere) {
    if (Texto.size() >= Tamanho)
        return std::string(Texto.substr(0, Tamanho));
    std::string s(Tamanho - Texto.size(), Caractere);
    s += Texto;
    return s;
}

std::string PreencherZerosEsquerda(std::string_view Texto, size_t Tamanho) {
    // Trimmed first, so the blanks do not use up the width: " 7 " in 3 becomes "007".
    return PreencherEsquerda(Aparar(Texto), Tamanho, U'0');
}

std::string Espacos(size_t Quantidade) {
    return std::string(Quantidade, ' ');
}

std::string DistribuirEspacos(std::string_view Texto, size_t Tamanho, char32_t Separador, char32_t Caractere,
                              bool RemoverEspacos) {
    std::u32string r = utf8::Decodificar(Texto);
    // Cut before the separators are counted, which keeps the total to distribute from going
    // negative.
    if (r.size() > Tamanho)
        r.resize(Tamanho);
    if (Separador == Caractere) {
        // Fill and separator must not be confused: a private-use character stands for the separator.
        constexpr char32_t kMarca = 0xE000;
        std::replace(r.begin(), r.end(), Separador, kMarca);
        // A separator that was itself a blank no longer is one, so the trimming below leaves it in
        // place and the count n stays true.
        Separador = kMarca;
    }
    const auto n = static_cast<long>(std::count(r.begin(), r.end(), Separador));
    if (n == 0)
        return PreencherDireita(utf8::Codificar(r), Tamanho, Caractere);
    if (RemoverEspacos) {
        size_t a = 0, b = r.size();
        while (a < b && r[a] <= U' ')
            ++a;
        while (b > a && r[b - 1] <= U' ')
            --b;
        r = r.substr(a, b - a);
    }
    // The fill shared by the n separators, whose own characters vanish. For "A|B|C" in 10 it is 10
    // + 2 - 5 = 7, so q is 3 and resto 1.
    const long total = static_cast<long>(Tamanho) + n - static_cast<long>(r.size());
    const long q = total / n;
    const long resto = total - n * q;
    std::u32string saida;
    saida.reserve(Tamanho);
    long contador = n;
    for (char32_t c : r) {
        if (c != Separador) {
            saida.push_back(c);
            continue;
        }
        // contador counts the separators still to come, so the leftovers go to the last ones: in
        // the example above the first gap gets 3 and the second 4.
        long k = resto >= contador ? q + 1 : q;
        if (k > 0)
            saida.append(static_cast<size_t>(k), Caractere);
        --contador;
    }
    return utf8::Codificar(saida);
}

// --- Replacement, search and splitting --------------------------------------------------------------

std::string SubstituirTextoRapido(std::string_view Texto, std::string_view Antigo, std::string_view Novo,
                                  unsigned Opcoes) {
    if (Texto.empty())
        return {};
    if (Antigo.empty())
        return std::string(Texto);
    std::string textoBusca, antigoBusca;
    std::string_view onde = Texto, oque = Antigo;
    if (Opcoes & rfIgnoreCase) {
        antigoBusca = dobrarCaixa(Antigo, true);
        // A search text that is the same in both cases has no letters to fold, so the cost of
        // folding the whole text is saved.
        if (antigoBusca != dobrarCaixa(Antigo, false)) {
            textoBusca = dobrarCaixa(Texto, true);
            // Only the search runs on the folded copy. The copying below reads Texto, so whatever
            // is not replaced keeps its case.
            onde = textoBusca;
            oque = antigoBusca;
        }
    }
    std::vector<size_t> posicoes;
    posicoes.reserve(32);
    size_t p = onde.find(oque);
    while (p != std::string_view::npos) {
        posicoes.push_back(p);
        if (!(Opcoes & rfReplaceAll))
            break;
        // Resumes after the whole match, so matches never overlap: "aa" is found once in "aaa".
        // All positions are collected before anything is written, so inserted text is never
        // searched again.
        p = onde.find(oque, p + oque.size());
    }
    if (posicoes.empty())
        return std::string(Texto);
    // Equal lengths leave every position valid, so the bytes are overwritten in place.
    if (Antigo.size() == Novo.size()) {
        std::string s(Texto);
        for (size_t pos : posicoes)
            std::memcpy(s.data() + pos, Novo.data(), Novo.size());
        return s;
    }
    std::string s;
    // The exact final size. The additions come before the subtraction so that the unsigned value
    // does not pass below zero.
    s.reserve(Texto.size() + posicoes.size() * Novo.size() - posicoes.size() * Antigo.size());
    size_t ultimo = 0;
    for (size_t pos : posicoes) {
        s.append(Texto.substr(ultimo, pos - ultimo));
        s.append(Novo);
        ultimo = pos + Antigo.size();
    }
    s.append(Texto.substr(ultimo));
    return s;
}

std::string SubstituirSeExistir(std::string_view Texto, std::string_view Antigo, std::string_view Novo) {
    if (Antigo.empty() || Texto.find(Antigo) == std::string_view::npos)
        return std::string(Texto);
    return SubstituirTextoRapido(Texto, Antigo, Novo, rfReplaceAll);
}

std::string RemoverTodasOcorrencias(std::string_view SubTexto, std::string_view Texto) {
    // This function takes the text to remove first, the reverse of SubstituirTextoRapido.
    return SubstituirTextoRapido(Texto, SubTexto, "", rfReplaceAll);
}

std::string TrocarQuebraDeLinha(std::string_view Texto, std::string_view NovaQuebra) {
    // A text made of blanks alone is returned as it is, its line breaks included.
    if (Aparar(Texto).empty())
        return std::string(Texto);
    std::string s = SubstituirTextoRapido(Texto, "\r\n", "\n");
    s = SubstituirTextoRapido(s, "\r", "\n");
    if (NovaQuebra != "\n")
        s = SubstituirTextoRapido(s, "\n", NovaQuebra);
    return s;
}

size_t ContarOcorrencias(std::string_view Texto, std::string_view SubTexto) {
    if (SubTexto.empty())
        return 0;
    size_t n = 0;
    // Advances by one byte, so overlapping occurrences count: "aa" occurs twice in "aaa", although
    // a replacement would find it only once.
    for (size_t p = Texto.find(SubTexto); p != std::string_view::npos; p = Texto.find(SubTexto, p + 1))
        ++n;
    return n;
}

size_t PosicaoUltimaOcorrencia(std::string_view SubTexto, std::string_view Texto) {
    if (SubTexto.empty())
        return 0;
    size_t p = Texto.rfind(SubTexto);
    // Positions are 1-based, which leaves 0 free to mean not found.
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string SeVazioEntao(std::string_view Valor, std::string_view Padrao, bool Aparar_) {
    const bool vazio = Aparar_ ? Aparar(Valor).empty() : Valor.empty();
    // Trimming serves only the test; a value that is kept is returned with its blanks.
    return std::string(vazio ? Padrao : Valor);
}

size_t AdicionarTextoDelimitado(std::string_view Texto, char Delimitador, std::vector<std::string> &Lista,
                                char Aspas) {
    if (Texto.empty())
        return 0;
    size_t n = 0;
    size_t i = 0;
    while (true) {
        std::string item;
        // A quote counts only as the first character of an item. With ";" and a double quote, the
        // text a;"b;c";d gives three items: a, then b;c, then d. An unclosed quote runs to the end
        // of the text.
        if (i < Texto.size() && Aspas != '\0' && Texto[i] == Aspas) {
            // Quoted item: separators inside are data; a doubled quote is one quote.
            ++i;
            while (i < Texto.size()) {
                if (Texto[i] == Aspas) {
                    if (i + 1 < Texto.size() && Texto[i + 1] == Aspas) {
                        item += Aspas;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Texto[i++];
            }
        }
        // Also runs after a closing quote, so text between it and the delimiter is joined to the
        // item: "ab"c reads abc.
        while (i < Texto.size() && Texto[i] != Delimitador)
            item += Texto[i++];
        Lista.push_back(std::move(item));
        ++n;
        if (i >= Texto.size())
            break;
        ++i; // the delimiter; a trailing one leaves an empty last item
    }
    // Counts only the items added by this call; what Lista already held stays in front of them.
    return n;
}

TSplitResult DividirTexto(char Delimitador, std::string_view Texto) {
    TSplitResult r;
    AdicionarTextoDelimitado(Texto, Delimitador, r, '"');
    return r;
}

TSplitResult DividirLinhas(std::string_view Texto) {
    TSplitResult linhas;
    size_t inicio = 0;
    // A final line break does not produce an empty last line, unlike a trailing delimiter in
    // DividirTexto: "a\r\nb\n" gives a and b. Empty lines in the middle are kept.
    while (inicio < Texto.size()) {
        size_t fim = Texto.find('\n', inicio);
        if (fim == std::string_view::npos)
            fim = Texto.size();
        std::string_view linha = Texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r')
            linha.remove_suffix(1);
        linhas.emplace_back(linha);
        inicio = fim + 1;
    }
    return linhas;
}

char DetectarSeparador(std::string_view Texto, std::string_view Candidatos) {
    if (Candidatos.empty())
        Candidatos = ";,|";
    // The order of the candidates decides, not their position in the text: with the default list
    // "a,b;c" gives ";". A blank is returned when none occurs.
    for (char c : Candidatos)
        if (Texto.find(c) != std::string_view::npos)
            return c;
    return ' ';
}

std::string Aparar(std::string_view Texto) {
    return std::string(platform::os::ApararBrancos(Texto));
}

std::string ApararEsquerda(std::string_view Texto) {
    size_t a = 0;
    while (a < Texto.size() && ehBranco(static_cast<unsigned char>(Texto[a])))
        ++a;
    return std::string(Texto.substr(a));
}

std::string ApararDireita(std::string_view Texto) {
    size_t b = Texto.size();
    while (b > 0 && ehBranco(static_cast<unsigned char>(Texto[b - 1])))
        --b;
    return std::string(Texto.substr(0, b));
}

std::string Maiusculas(std::string_view Texto) {
    return dobrarCaixa(Texto, true);
}
std::string Minusculas(std::string_view Texto) {
    return dobrarCaixa(Texto, false);
}

// --- Character classes and extraction ---------------------------------------------------------------

bool CaractereLetra(char32_t C) {
    return (C >= U'A' && C <= U'Z') || (C >= U'a' && C <= U'z');
}
bool CaractereDigito(char32_t C) {
    return C >= U'0' && C <= U'9';
}
bool CaractereAlfanumerico(char32_t C) {
    return CaractereLetra(C) || CaractereDigito(C);
}
bool CaractereHexadecimal(char32_t C) {
    return CaractereDigito(C) || (C >= U'A' && C <= U'F') || (C >= U'a' && C <= U'f');
}
bool CaractereBinario(char32_t C) {
    return C == U'0' || C == U'1';
}
bool CaractereBase64(char32_t C) {
    return CaractereAlfanumerico(C) || C == U'+' || C == U'/';
}

bool TextoSoDigitos(std::string_view Texto) {
    // Empty text is refused here, whereas the alphanumeric, hexadecimal and binary tests below
    // accept it. Bytes of accented letters become values above the ASCII range in the conversion
    // and fail all four.
    return !Texto.empty() &&
           std::all_of(Texto.begin(), Texto.end(), [](char c) { return CaractereDigito(c); });
}
bool TextoAlfanumerico(std::string_view Texto) {
    return std::all_of(Texto.begin(), Texto.end(), [](char c) { return CaractereAlfanumerico(c); });
}
bool TextoHexadecimal(std::string_view Texto) {
    return std::all_of(Texto.begin(), Texto.end(), [](char c) { return CaractereHexadecimal(c); });
}
bool TextoBinario(std::string_view Texto) {
    return std::all_of(Texto.begin(), Texto.end(), [](char c) { return CaractereBinario(c); });
}

bool TextoBase64(std::string_view Texto) {
    // Stricter than DecodificarBase64: line breaks, blanks and missing padding are refused here,
    // while the decoder accepts them.
    if (Texto.empty() || Texto.size() % 4 != 0)
        return false;
    size_t fim = Texto.size();
    size_t iguais = 0;
    // Stops at the third "=", which is enough to refuse it below; one or two are legal padding. An
    // "=" anywhere else fails the alphabet test.
    while (fim > 0 && Texto[fim - 1] == '=' && iguais < 3) {
        --fim;
        ++iguais;
    }
    if (iguais > 2)
        return false;
    for (size_t i = 0; i < fim; ++i)
        if (!CaractereBase64(static_cast<unsigned char>(Texto[i])))
            return false;
    return true;
}

std::string ExtrairDigitos(std::string_view Texto) {
    std::string s;
    s.reserve(Texto.size());
    for (char c : Texto)
        if (c >= '0' && c <= '9')
            s.push_back(c);
    return s;
}

std::string ExtrairAlfanumericos(std::string_view Texto) {
    std::string s;
    for (char c : Texto)
        if (CaractereAlfanumerico(static_cast<unsigned char>(c)))
            s.push_back(c);
    return s;
}

std::string ExtrairCaracteresDoConjunto(std::string_view Texto, std::string_view Conjunto) {
    // The set holds characters below U+0100, so a higher one in Conjunto is ignored and never
    // extracted. The result keeps the order and the repetitions of Texto.
    std::array<bool, 256> pertence{};
    for (char32_t c : utf8::Decodificar(Conjunto))
        if (c < 256)
            pertence[c] = true;
    std::string s;
    for (char32_t c : utf8::Decodificar(Texto))
        if (c < 256 && pertence[c])
            utf8::AcrescentarCaractere(s, c);
    return s;
}

// --- Markup, accents and control characters ---------------------------------------------------------

bool LocalizarProximaMarcacao(std::string_view Texto, size_t Inicio, std::string &Marcacao, size_t &Posicao) {
    Marcacao.clear();
    Posicao = 0;
    // Inicio and Posicao are 1-based; a start of 0 is taken as 1.
    const size_t de = Inicio > 0 ? Inicio - 1 : 0;
    size_t abre = Texto.find('<', de);
    if (abre == std::string_view::npos)
        return false;
    size_t fecha = Texto.find('>', abre + 1);
    if (fecha == std::string_view::npos)
        return false;
    // When further "<" come before the ">", the last of them starts the tag.
    size_t ultimo = Texto.rfind('<', fecha);
    // In "a < b <B>x" the first "<" is at index 2 and the ">" at 8; the "<" at 6 is nearer, so the
    // tag is "<b>" with Posicao 7.
    if (ultimo != std::string_view::npos && ultimo > abre)
        abre = ultimo;
    // Lower-casing keeps the byte length, which lets RemoverMarcacoes erase tag.size() bytes from
    // the original text.
    Marcacao = Minusculas(Texto.substr(abre, fecha - abre + 1));
    Posicao = abre + 1;
    return true;
}

std::string RemoverMarcacoes(std::string_view Texto) {
    std::string s(Texto);
    std::string tag;
    size_t pos = 0;
    size_t de = 1;
    while (LocalizarProximaMarcacao(s, de, tag, pos)) {
        s.erase(pos - 1, tag.size());
        // The text after the tag has moved into its place, so the search resumes at the same
        // position.
        de = pos;
    }
    return s;
}

std::string QuebrarLinhas(std::string_view Texto, size_t Colunas, size_t MaxLinhas, bool Completar) {
    std::u32string resto = utf8::Decodificar(SubstituirTextoRapido(Texto, "\r\n", "\n"));
    std::u32string saida;
    size_t linhas = 0;
    size_t inicio = 0; // index into resto of the remaining text
    // MaxLinhas 0 means no limit; with a limit, the text left after the last line is dropped.
    while (inicio < resto.size() && (MaxLinhas == 0 || linhas < MaxLinhas)) {
        const size_t len = resto.size() - inicio;
        const size_t lf = resto.find(U'\n', inicio);
        size_t p = lf == std::u32string::npos ? 0 : lf - inicio + 1; // 1-based
        // p is one past the characters taken. A line break right after a full line (p equal to
        // Colunas + 1) still ends that line, so no empty line follows it. Without a break in
        // reach, "abcdef" at 4 columns gives p = 5 and the line "abcd".
        if (p == 0 || p > Colunas + 1)
            p = std::min(len, Colunas) + 1;
        // Never cut a tag opening "<" or "</" from its name.
        if (p >= 2 && resto[inicio + p - 2] == U'<')
            p += 2;
        else if (p >= 3 && resto[inicio + p - 3] == U'<' && resto[inicio + p - 2] == U'/')
            p += 2;
        // The two characters added for a tag may pass the end of the text, so p is brought back to
        // it.
        p = std::min(p, len + 1);
        std::u32string linha = resto.substr(inicio, p - 1);
        inicio += p - 1;
        // The line break that ended the line is consumed here, as it was not part of the
        // substring.
        if (inicio < resto.size() && resto[inicio] == U'\n')
            ++inicio;
        if (Completar) {
            if (linha.size() > Colunas)
                linha.resize(Colunas);
            else
                linha.append(Colunas - linha.size(), U' ');
        }
        saida += linha;
        saida.push_back(U'\n');
        ++linhas;
    }
    // Empty input still yields one line, blank-filled when Completar is set.
    if (saida.empty())
        return Completar ? std::string(Colunas, ' ') + "\n" : std::string("\n");
    // The result is Windows-1252, not UTF-8, with "\n" after each line, the last included.
    return utf8::ParaAnsi(utf8::Codificar(saida));
}

unsigned char LetraSemAcento(unsigned char Letra) {
    static constexpr char kTabela[64 + 1] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"
                                            "aaaaaaaceeeeiiiionooooo/0uuuuyby";
    // Letra is a Windows-1252 byte, not part of a UTF-8 sequence. The table has one entry for each
    // byte from 192 to 255, so "Ç" (199) reads entry 7, "C".
    if (Letra < 192)
        return Letra;
    return static_cast<unsigned char>(kTabela[Letra - 192]);
}

std::string NormalizarTextoAscii(std::string_view Texto) {
    // Converted first to one byte per character, the form LetraSemAcento needs.
    std::string s = utf8::ParaAnsi(Texto);
    for (char &c : s) {
        unsigned char b = LetraSemAcento(static_cast<unsigned char>(c));
        // Backspace, line feed and carriage return pass; any other control character, tab
        // included, and what is still outside ASCII become a blank, so the length does not change.
        if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126)))
            b = ' ';
        c = static_cast<char>(b);
    }
    return s;
}

std::string TraduzirControles(std::string_view Bytes) {
    static const std::array<const char *, 32> kNomes = [] {
        std::array<const char *, 32> t{};
        t[0] = "[NUL]";
        t[1] = "[SOH]";
        t[2] = "[STX]";
        t[3] = "[ETX]";
        t[5] = "[ENQ]";
        t[6] = "[ACK]";
        t[8] = "[BS]";
        t[9] = "[TAB]";
        t[10] = "[LF]";
        t[12] = "[FF]";
        t[13] = "[CR]";
        t[17] = "[WAK]";
        t[21] = "[NAK]";
        t[27] = "[ESC]";
        t[28] = "[FS]";
        t[29] = "[GS]";
        return t;
    }();
    std::string s;
    s.reserve(Bytes.size());
    for (unsigned char b : Bytes) {
        // Codes without a name in the table, whose entry is null, are shown in decimal, as are the
        // bytes from 127 up: 4 gives "[4]" and 200 gives "[200]".
        if (b >= 32 && b <= 126)
            s.push_back(static_cast<char>(b));
        else if (b < 32 && kNomes[b])
            s += kNomes[b];
        else
            s += "[" + std::to_string(b) + "]";
    }
    return s;
}

std::string BytesParaTextoVisivel(std::string_view Bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(Bytes.size());
    for (unsigned char b : Bytes) {
        if (b < 32 || b > 127) {
            s += "\\x";
            s.push_back(kHex[b >> 4]);
            s.push_back(kHex[b & 15]);
        } else {
            s.push_back(static_cast<char>(b));
        }
    }
    return s;
}

std::string TextoVisivelParaBytes(std::string_view Texto) {
    std::string s = utf8::ParaAnsi(Texto);
    size_t p = s.find("\\x");
    while (p != std::string::npos) {
        // Only "\x" followed by two hexadecimal digits, in either case, is decoded: "\x1B@"
        // becomes byte 27 and "@". Anything else, such as "\xZ1", stays as written.
        if (p + 3 < s.size() && CaractereHexadecimal(static_cast<unsigned char>(s[p + 2])) &&
            CaractereHexadecimal(static_cast<unsigned char>(s[p + 3]))) {
            const std::string seq = s.substr(p, 4);
            std::string valor;
            if (!HexaParaBytes(seq.substr(2), valor) || valor.size() != 1)
                valor = " ";
            s = SubstituirTextoRapido(s, seq, valor, rfReplaceAll);
            p = s.find("\\x", p + 1);
        } else {
            p = s.find("\\x", p + 4);
        }
    }
    return s;
}

// --- Numbers ----------------------------------------------------------------------------------------

double TextoParaNumero(std::string_view Texto) {
    // A single separator is always the decimal point, so "1.234" reads as 1.234 and not as a
    // thousand. Empty text raises like any other invalid one.
    std::string s = Aparar(Texto);
    std::replace(s.begin(), s.end(), ',', '.');
    // Only the last separator is the decimal point: '1.234,56' and '1,234.56' both read 1234.56.
    while (std::count(s.begin(), s.end(), '.') > 1)
        s.erase(s.find('.'), 1);
    double v = 0;
    if (!lerNumero(s, v))
        throw EConvertError("'" + std::string(Texto) + "' não é um valor numérico válido");
    return v;
}

double TextoParaNumeroPadrao(std::string_view Texto, double Padrao) {
    if (Texto.empty())
        return Padrao;
    try {
        return TextoParaNumero(Texto);
    } catch (const EConvertError &) {
        return Padrao;
    }
}

double TextoDecimaisParaNumero(std::string_view Texto, int Decimais) {
    std::string s(Texto);
    if (Decimais > 0) {
        // Padded so that there are at least Decimais digits to put the point before: "12345" with
        // 2 reads 123.45, and "5" becomes "05", then ".05". Blanks are not trimmed here and make
        // the reading fail.
        s = PreencherEsquerdaBytes(s, std::max<size_t>(s.size(), static_cast<size_t>(Decimais)), '0');
        s.insert(s.size() - Decimais, 1, '.');
    }
    double v = 0;
    if (!lerNumero(s, v))
        throw EConvertError("'" + std::string(Texto) + "' não é um valor numérico válido");
    return v;
}

namespace {

FormatoNumero lerMascara(std::string_view Mascara, char SeparadorDecimal, char SeparadorMilhar) {
    // The mask: "0" a digit always written, "#" a digit written when significant, "." the decimal point,
    // "," anywhere in the integer part turns on thousands grouping; literal text around is copied.
    const size_t ponto = Mascara.find('.');
    const std::string_view parteInteira = Mascara.substr(0, ponto);
    const std::string_view parteFracao =
        ponto == std::string_view::npos ? std::string_view() : Mascara.substr(ponto + 1);
    auto ehMarca = [](char c) { return c == '0' || c == '#' || c == ','; };
    size_t primeira = 0;
    while (primeira < parteInteira.size() && !ehMarca(parteInteira[primeira]))
        ++primeira;
    FormatoNumero m;
    m.prefixo = parteInteira.substr(0, primeira);
    m.separadorDecimal = SeparadorDecimal;
    if (parteInteira.find(',') != std::string_view::npos)
        m.separadorMilhar = SeparadorMilhar;
    // Each "0" before the point is a digit always written; "#" and "," add nothing to the minimum.
    m.minInteiros = static_cast<int>(std::count(parteInteira.begin(), parteInteira.end(), '0'));
    int opcionais = 0;
    size_t fimFracao = 0;
    for (size_t i = 0; i < parteFracao.size(); ++i) {
        if (parteFracao[i] == '0' || parteFracao[i] == '#') {
            (parteFracao[i] == '0' ? m.minDecimais : opcionais)++;
            // Remembers the end of the last digit mark, so the suffix starts right after it: "0.00
            // kg" ends in " kg".
            fimFracao = i + 1;
        }
    }
    m.maxDecimais = m.minDecimais + opcionais;
    if (ponto == std::string_view::npos) {
        size_t ultima = parteInteira.size();
        while (ultima > 0 && !ehMarca(parteInteira[ultima - 1]))
            --ultima;
        // A mask without any mark is already the prefix as a whole; the test keeps it from being
        // written again as the suffix.
        if (ultima > primeira)
            m.sufixo = parteInteira.substr(ultima);
    } else {
        m.sufixo = parteFracao.substr(fimFracao);
    }
    return m;
}

} // namespace

std::string FormatarComMascara(double Valor, std::string_view Mascara, char SeparadorDecimal,
                               char SeparadorMilhar) {
    std::string s;
    formatar(s, Valor, lerMascara(Mascara, SeparadorDecimal, SeparadorMilhar));
    return s;
}

std::string FormatarComMascara(Currency Valor, std::string_view Mascara, char SeparadorDecimal,
                               char SeparadorMilhar) {
    std::string s;
    // With a Currency, formatar picks the exact overload of arredondar, so the amount never passes
    // through a double.
    formatar(s, Valor, lerMascara(Mascara, SeparadorDecimal, SeparadorMilhar));
    return s;
}

std::string NumeroParaTexto(double Valor, char SeparadorDecimal, std::string_view Formato) {
    if (!Formato.empty())
        return FormatarComMascara(Valor, Formato, SeparadorDecimal, '\0');
    // Plain conversion: up to 15 significant digits, never an exponent (peers read these numbers).
    if (!std::isfinite(Valor))
        return "0";
    Decimal15 d = decompor(Valor);
    int decimais = std::max(0, 14 - d.expoente);
    int ultimo = 14;
    while (ultimo >= 0 && d.digitos[ultimo] == '0')
        --ultimo;
    FormatoNumero m;
    m.separadorDecimal = SeparadorDecimal;
    // Keeps the places up to the last nonzero digit. For 1234.5 expoente is 3 and ultimo 4, so one
    // decimal; for 1200 the difference is negative and none is written. Zero leaves ultimo at -1
    // and also gives no decimals.
    m.maxDecimais = std::max(0, std::min(decimais, ultimo - d.expoente));
    std::string s;
    formatar(s, Valor, m);
    return s;
}

void AcrescentarNumero(std::string &Saida, double Valor, int Decimais, char SeparadorDecimal) {
    uint64_t u = 0;
    // Usual values skip the digit buffer: 7.05 at two places gives u = 705, split by 100 into 7
    // and 5.
    if (arredondadoNaCasa(Valor, Decimais, u)) {
        // The whole number written straight with its decimal point.
        const uint64_t escala = kPotencias10Inteiras[static_cast<size_t>(Decimais)];
        char buf[48];
        char *p = buf;
        if (Valor < 0 && u != 0)
            *p++ = '-';
        p = std::to_chars(p, buf + sizeof buf, u / escala).ptr;
        if (Decimais > 0) {
            *p++ = SeparadorDecimal;
            uint64_t fracao = u % escala;
            for (int i = Decimais; i-- > 0;) {
                // Filled from the right, so the leading zeros of the fraction appear: 5 is written
                // "05".
                p[i] = static_cast<char>('0' + fracao % 10);
                fracao /= 10;
            }
            p += Decimais;
        }
        Saida.append(buf, static_cast<size_t>(p - buf));
        return;
    }
    FormatoNumero m;
    m.separadorDecimal = SeparadorDecimal;
    // Equal limits keep the trailing zeros, so this route writes the same number of places as the
    // one above.
    m.minDecimais = m.maxDecimais = std::max(Decimais, 0);
    formatar(Saida, Valor, m);
}

std::string FormatarValorBr(double Valor, std::string_view Mascara) {
    return FormatarComMascara(Valor, Mascara.empty() ? std::string_view(",0.00") : Mascara, ',', '.');
}

std::string FormatarValorBr(Currency Valor, std::string_view Mascara) {
    return FormatarComMascara(Valor, Mascara.empty() ? std::string_view(",0.00") : Mascara, ',', '.');
}

std::string MascaraDecimais(int Decimais, bool ComMilhar) {
    if (Decimais <= 0)
        return "0";
    return std::string(ComMilhar ? "," : "") + "0." + std::string(Decimais, '0');
}

long double ArredondarPotencia10(int Expoente, long double Valor) {
    const long double f = potencia10(Expoente);
    // The exponent names the place that is kept, with halves going away from zero: -2 rounds to
    // hundredths, and 2 rounds to hundreds, so 1250 becomes 1300.
    if (Expoente < 0)
        return std::round(Valor * f) / f;
    if (Expoente > 0)
        return std::round(Valor / f) * f;
    return std::round(Valor);
}

int64_t TruncarComTolerancia(double Valor) {
    // Rounding to nine places first absorbs binary noise: 0.29 * 100 is stored slightly below 29
    // and would otherwise truncate to 28. A real 28.99 still gives 28.
    return static_cast<int64_t>(std::trunc(ArredondarPotencia10(-9, Valor)));
}

int CompararValores(double ValorA, double ValorB, double Tolerancia) {
    // The difference is rounded to nine places, so 0.1 + 0.2 and 0.3 compare as equal even with a
    // tolerance of zero.
    const long double diferenca =
        ArredondarPotencia10(-9, std::fabs(static_cast<long double>(ValorA) - ValorB));
    if (diferenca <= Tolerancia)
        return 0;
    return ValorA >= ValorB ? 1 : -1;
}

Currency ArredondarABNT(Currency Valor, int Casas) {
    return Valor.ArredondadaABNT(Casas);
}

double ArredondarABNT(double Valor, int Casas, double Delta) {
    // Extended precision throughout: the dropped digits must be read without binary noise.
    const bool negativo = Valor < 0;
    const long double p = potencia10(Casas);
    // The tens are set aside and only the units and decimals are scaled: 12.345 splits into 1 ten
    // and 0.2345. The sign is off by now, so negative values round as their positives do.
    const long double a = std::fabs(static_cast<long double>(Valor)) / 10.0L;
    const long double inteiro = std::trunc(a);
    const long double fracao = a - inteiro;
    // For 12.345 at two places x is 234.5: k takes the 234 to keep and r the first two dropped
    // digits, 50. Rounding x to nine places makes the half exact.
    const long double x = ArredondarPotencia10(-9, fracao * 10.0L * p);
    long double k = std::trunc(x);
    const long double fracaoX = x - k;
    const auto r = static_cast<int>(std::trunc(fracaoX * 100.0L));
    if (r > 50) {
        k += 1;
    } else if (r == 50) {
        const long double kDiv10 = k / 10.0L;
        // On a half, the last kept digit decides: 234 ends in an even digit and stays, giving
        // 12.34, while 12.355 gives 235, odd, and becomes 12.36.
        const auto u = static_cast<int64_t>(std::round((kDiv10 - std::trunc(kDiv10)) * 10.0L));
        if (u % 2 != 0) {
            k += 1;
        } else {
            const long double x10 = x * 10.0L;
            // r holds only two dropped digits, so something may follow the 50. If what remains
            // exceeds Delta the value is above the half and goes up.
            if (x10 - std::trunc(x10) > Delta)
                k += 1;
        }
    }
    const long double resultado = inteiro * 10.0L + k / p;
    return static_cast<double>(negativo ? -resultado : resultado);
}

// --- Integers, bits, bytes and versions -------------------------------------------------------------

std::string InteiroComZeros(int64_t Valor, size_t Tamanho) {
    return PreencherEsquerdaBytes(std::to_string(Valor), Tamanho, '0');
}

std::string RemoverZerosEsquerda(std::string_view Texto) {
    size_t i = 0;
    // Stops before the last character, so "000" gives "0" and not an empty text.
    while (i + 1 < Texto.size() && Texto[i] == '0')
        ++i;
    return std::string(Texto.substr(i));
}

std::string InteiroParaBinario(uint64_t Valor, size_t Digitos) {
    std::string s(Digitos, '0');
    // Writes the lowest Digitos bits, so higher ones are lost: 5 in 8 digits is "00000101", in 2
    // it is "01". Positions past the 64th stay zero.
    for (size_t i = 0; i < Digitos && i < 64; ++i)
        if (TestarBit(Valor, static_cast<unsigned>(i)))
            s[Digitos - 1 - i] = '1';
    return s;
}

uint64_t BinarioParaInteiro(std::string_view Texto) {
    size_t i = 0;
    while (i < Texto.size() && Texto[i] == '0')
        ++i;
    uint64_t v = 0;
    for (size_t j = i; j < Texto.size(); ++j) {
        const size_t distancia = Texto.size() - 1 - j;
        // Only the last 64 positions count; a shift by 64 or more would be undefined. Characters
        // other than "1" read as zero.
        if (Texto[j] == '1' && distancia < 64)
            v |= uint64_t{1} << distancia;
    }
    return v;
}

std::string InteiroParaBytesLE(uint64_t Valor, size_t Bytes) {
    std::string s(Bytes, '\0');
    // Lowest byte first: 258 in 4 bytes is 2, 1, 0, 0. The limit of 8 keeps the shift within the
    // word, and further bytes stay zero.
    for (size_t i = 0; i < Bytes && i < 8; ++i)
        s[i] = static_cast<char>((Valor >> (8 * i)) & 0xFF);
    return s;
}

std::string InteiroParaBytesBE(uint64_t Valor, size_t Bytes) {
    std::string s = InteiroParaBytesLE(Valor, Bytes);
    std::reverse(s.begin(), s.end());
    return s;
}

uint64_t BytesParaInteiro(std::string_view Bytes) {
    uint64_t v = 0;
    // Reads the first byte as the highest, undoing InteiroParaBytesBE. With more than 8 bytes only
    // the last 8 remain.
    for (unsigned char b : Bytes)
        v = (v << 8) | b;
    return v;
}

bool HexaParaBytes(std::string_view Texto, std::string &Resultado) {
    // Cleared before Texto is read, so Texto must not be a view of Resultado. On failure the
    // caller finds it empty, never half filled.
    Resultado.clear();
    const std::string t = Aparar(Texto);
    std::string s;
    s.reserve(t.size() / 2);
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        const int a = valor(t[i]), b = valor(t[i + 1]);
        if (a < 0 || b < 0)
            return false;
        s.push_back(static_cast<char>(a * 16 + b));
    }
    Resultado = std::move(s);
    return true;
}

std::string HexaParaBytes(std::string_view Texto) {
    std::string r;
    if (!HexaParaBytes(Texto, r))
        throw EConvertError("'" + std::string(Texto) + "' não é um valor hexadecimal válido");
    return r;
}

std::string HexaParaBytesPadrao(std::string_view Texto, std::string_view Padrao) {
    std::string r;
    return HexaParaBytes(Texto, r) ? r : std::string(Padrao);
}

std::string BytesParaHexa(std::string_view Bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(Bytes.size() * 2);
    for (unsigned char b : Bytes) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

int64_t CompararVersoes(std::string_view VersaoA, std::string_view VersaoB, char Separador) {
    const std::string a = Aparar(VersaoA), b = Aparar(VersaoB);
    if (a == b)
        return 0;
    std::vector<std::string> partesA, partesB;
    // The zero character turns quote handling off, so a quote in a version is ordinary text.
    AdicionarTextoDelimitado(a, Separador, partesA, '\0');
    AdicionarTextoDelimitado(b, Separador, partesB, '\0');
    int k = static_cast<int>(
        std::max(std::count(a.begin(), a.end(), Separador), std::count(b.begin(), b.end(), Separador)));
    auto normalizar = [](std::string parte) {
        parte = Aparar(parte);
        if (parte.empty())
            return std::string("000000000");
        // Digits are padded to nine so that comparing them as text follows their value: "10" would
        // otherwise sort before "9". Missing parts count as zeros, which makes "1.2" equal to
        // "1.2.0"; parts with letters are compared as they are.
        if (TextoSoDigitos(parte))
            return PreencherEsquerdaBytes(parte, std::max<size_t>(9, parte.size()), '0');
        return parte;
    };
    int64_t resultado = 0;
    const size_t n = std::max(partesA.size(), partesB.size());
    for (size_t i = 0; i < n; ++i, --k) {
        const std::string pa = normalizar(i < partesA.size() ? partesA[i] : "");
        const std::string pb = normalizar(i < partesB.size() ? partesB[i] : "");
        if (pa == pb)
            continue;
        // Earlier parts weigh more, ten times per step. "2.0" against "1.9" gives +10 and -1, so
        // 9: the sign tells the order, and the size only hints at which part differs. The limit of
        // 18 keeps the weight within 64 bits.
        int64_t peso = 1;
        for (int j = 0; j < k && j < 18; ++j)
            peso *= 10;
        resultado += pa > pb ? peso : -peso;
    }
    return resultado;
}

std::string EmbaralharXor(std::string_view Texto, std::string_view Chave) {
    if (Texto.empty() || Chave.empty())
        return std::string(Texto);
    std::string s(Texto);
    for (size_t i = 0; i < s.size(); ++i) {
        const char k = Chave[i % Chave.size()];
        // Equal bytes would give a zero byte, so they stay as they are. Applying the same key
        // again restores a text that has no zero bytes of its own.
        if (s[i] != k)
            s[i] = static_cast<char>(s[i] ^ k);
    }
    return s;
}

std::string CodificarBase64(std::string_view Bytes) {
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((Bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < Bytes.size(); i += 3) {
        // Three bytes make 24 bits, written as four groups of six: "Man" becomes "TWFu".
        const uint32_t v = (uint32_t(uint8_t(Bytes[i])) << 16) | (uint32_t(uint8_t(Bytes[i + 1])) << 8) |
                           uint8_t(Bytes[i + 2]);
        s.push_back(kAlfabeto[(v >> 18) & 63]);
        s.push_back(kAlfabeto[(v >> 12) & 63]);
        s.push_back(kAlfabeto[(v >> 6) & 63]);
        s.push_back(kAlfabeto[v & 63]);
    }
    const size_t resto = Bytes.size() - i;
    if (resto > 0) {
        // The remaining bytes are aligned to the top of the 24 bits and the missing groups become
        // "=": "M" alone gives "TQ==".
        uint32_t v = uint32_t(uint8_t(Bytes[i])) << 16;
        if (resto == 2)
            v |= uint32_t(uint8_t(Bytes[i + 1])) << 8;
        s.push_back(kAlfabeto[(v >> 18) & 63]);
        s.push_back(kAlfabeto[(v >> 12) & 63]);
        s.push_back(resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=');
        s.push_back('=');
    }
    return s;
}

std::string DecodificarBase64(std::string_view Texto) {
    auto valor = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string s;
    s.reserve(Texto.size() * 3 / 4);
    uint32_t acumulado = 0;
    int bits = 0;
    bool fim = false;
    for (char c : Texto) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            fim = true;
            continue;
        }
        const int v = valor(c);
        // After an "=" only blanks, line breaks and further "=" may follow; another letter raises.
        if (v < 0 || fim)
            throw EConvertError("Texto Base64 inválido");
        acumulado = (acumulado << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // A byte is taken whenever 8 bits are waiting: "TQ" holds 12 bits, gives "M" and leaves 4,
        // which are dropped at the end. Older bits shifted out of the unsigned accumulator were
        // already written.
        if (bits >= 8) {
            bits -= 8;
            s.push_back(static_cast<char>((acumulado >> bits) & 0xFF));
        }
    }
    return s;
}

} // namespace zv::base
