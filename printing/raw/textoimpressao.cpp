/*
 * Text helpers for the receipts: repeating and padding, strict number parsing that gives 0 for bad
 * input, and number formatting with "," decimals.
 */
#include "printing/raw/textoimpressao.h"

#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "platform/os/Paths.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zv::printing {

std::string Replica(std::string_view texto, int vezes) {
    std::string r;
    for (int i = 0; i < vezes; ++i)
        r += texto;
    return r;
}

// Width counts characters, not bytes, so accented text lines up: "AÇÃO" counts as 4 although it
// takes 6 bytes in UTF-8. Longer text is cut to `largura`. One whole `preenchimento` is added per
// missing character, so it must be a single character for the width to hold.
std::string CompletaDireita(std::string_view texto, std::string_view preenchimento, int largura) {
    if (largura <= 0)
        return {};
    const auto w = static_cast<size_t>(largura);
    const size_t n = base::utf8::Comprimento(texto);
    std::string r(texto.substr(0, base::utf8::OffsetDoCaractere(texto, w)));
    for (size_t i = n; i < w; ++i)
        r += preenchimento;
    return r;
}

int TextoParaInteiro(std::string_view texto) {
    const std::string t = base::Aparar(texto);
    std::string_view s = t;
    // std::from_chars does not accept a leading "+", so it is removed first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long v = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "12a" gives 0, as does a value beyond int. Parsing into
    // long long lets the range be checked before the cast.
    if (s.empty() || erro != std::errc() || fim != s.data() + s.size() ||
        v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(v);
}

// "1,5" gives 1.5, but "1.5" and "1.234,56" give 0. The isfinite test is needed because
// std::from_chars also reads "inf" and "nan".
double TextoParaReal(std::string_view texto) {
    std::string t = base::Aparar(texto);
    // "," is the decimal separator; "." belongs to no number written this way.
    if (t.find('.') != std::string::npos)
        return 0;
    for (char &c : t)
        if (c == ',')
            c = '.';
    std::string_view s = t;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || erro != std::errc() || fim != s.data() + s.size() || !std::isfinite(v))
        return 0;
    return v;
}

void FormataCasasDecimais(base::Currency valor, int casas, bool semSeparador, std::string &texto) {
    const int c = casas < 0 ? 0 : casas;
    texto = base::FormatarComMascara(
        valor.ToDouble(), c > 0 ? "0." + std::string(static_cast<size_t>(c), '0') : "0", ',', '\0');
    // Dropping the comma leaves the digits alone: 12.34 with two places becomes "1234".
    if (semSeparador || c == 0)
        if (const size_t p = texto.find(','); p != std::string::npos)
            texto.erase(p, 1);
}

// Ends in "/", so a file name can be appended directly.
std::string UnidadeSistema() {
    std::string r = platform::os::DataRoot();
    if (r.empty() || r.back() != '/')
        r += '/';
    return r;
}

std::string FormataValor(base::Currency valor) {
    return base::FormatarValorBr(valor, "###,##0.00");
}

std::string FormataValor(double valor) {
    return base::FormatarValorBr(valor, "###,##0.00");
}

std::string FormataQuantidade(double valor) {
    return base::FormatarValorBr(valor, "###,##0.000");
}

} // namespace zv::printing
