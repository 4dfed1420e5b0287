/*
 * Text routines for the device layer: ASCII-style case changes, prefix and suffix tests, strict
 * number parsing and time stamps for logs. The parsers work on a trimmed copy and write their
 * output argument only on success, so a caller's value survives a failed parse. InteiroOu builds
 * on LerInteiro and swaps failure for a fallback.
 */
#include "devices/DeviceTexto.h"

#include "fiscal/base/datahora.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zv::devices::texto {

std::string Maiusculas(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char matters: toupper has no defined result for a negative char.
    for (auto &c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string Minusculas(std::string_view s) {
    std::string r(s);
    for (auto &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ComecaCom(std::string_view s, std::string_view prefixo) {
    return s.substr(0, prefixo.size()) == prefixo;
}

bool TerminaCom(std::string_view s, std::string_view sufixo) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return s.size() >= sufixo.size() && s.substr(s.size() - sufixo.size()) == sufixo;
}

bool LerDecimal(std::string_view s, double &valor) {
    std::string t = Aparar(s);
    std::replace(t.begin(), t.end(), ',', '.');
    // std::from_chars rejects a leading plus, so one is removed here; a second one makes the text
    // invalid.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty() || t[0] == '+')
        return false;
    // Only plain decimal notation: digits, one point, an optional sign and exponent.
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != 'e' && c != 'E')
            return false;
    double v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "1.2.3" parses up to the second point and is therefore
    // refused.
    if (ec != std::errc() || fim != t.data() + t.size())
        return false;
    valor = v;
    return true;
}

bool LerInteiro(std::string_view s, long long &valor) {
    std::string t = Aparar(s);
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty() || t[0] == '+')
        return false;
    long long v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fim != t.data() + t.size())
        return false;
    valor = v;
    return true;
}

// A number that parses but does not fit 32 bits also gives the fallback, so "3000000000" returns
// padrao.
int InteiroOu(std::string_view s, int padrao) {
    long long v = 0;
    if (!LerInteiro(s, v) || v < INT32_MIN || v > INT32_MAX)
        return padrao;
    return static_cast<int>(v);
}

std::string AgoraDiaMesHora() {
    return base::FormatarDataHora("dd/mm hh:nn:ss:zzz", base::DataHoraAtual());
}

std::string AgoraHora() {
    return base::FormatarDataHora("hh:nn:ss:zzz", base::DataHoraAtual());
}

std::string AgoraDataHora() {
    return base::FormatarDataHora("dd/mm/yy hh:nn:ss:zzz", base::DataHoraAtual());
}

std::string NumeroParaTexto(double v) {
    char buf[64];
    const auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc())
        return "0";
    return std::string(buf, fim);
}

} // namespace zv::devices::texto
