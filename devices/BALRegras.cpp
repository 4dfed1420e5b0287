/*
 * Helpers that cut fields out of a scale reply and turn them into a weight or a status code.
 * Callers locate text with the position functions, cut it with the copy functions, then pass the
 * field to the number rule and, if that fails, to the letter rule. The functions keep no state.
 */
#include "devices/BALRegras.h"

#include "devices/DeviceTexto.h"

#include <algorithm>

namespace zv::devices::bal {

std::string Copiar(std::string_view s, long pos, long count) {
    if (pos < 1)
        pos = 1;
    // This test must come before substr, which throws when the start lies past the end.
    if (count <= 0 || pos > static_cast<long>(s.size()))
        return {};
    return std::string(s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count)));
}

std::string CopiarDe(std::string_view s, long pos) {
    return Copiar(s, pos, static_cast<long>(s.size()) + 1);
}

long Pos(std::string_view sub, std::string_view s) {
    const auto p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

long PosUltima(std::string_view sub, std::string_view s) {
    const auto p = s.rfind(sub);
    return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

// The result counts from the start of s, not from from: PosDe("a", "banana", 3) gives 4.
long PosDe(std::string_view sub, std::string_view s, long from) {
    if (from < 1)
        from = 1;
    if (from > static_cast<long>(s.size()))
        return 0;
    const auto p = s.find(sub, static_cast<size_t>(from - 1));
    return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

char Car(std::string_view s, long pos) {
    if (pos < 1 || pos > static_cast<long>(s.size()))
        return '\0';
    return s[static_cast<size_t>(pos - 1)];
}

std::string Normalizar(std::string s) {
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

bool Decimal(const std::string &campo, double &valor) {
    return texto::LerDecimal(campo, valor);
}

// Only "." marks a decimal, so a comma must go through Normalizar first. With divisor 1000, "1234"
// gives 1.234, while "1.234" is taken as it stands and the divisor is ignored.
bool RegraNumero(const std::string &campo, double divisor, double &valor) {
    if (campo.find('.') != std::string::npos)
        return texto::LerDecimal(campo, valor);
    long long i = 0;
    if (!texto::LerInteiro(campo, i))
        return false;
    valor = static_cast<double>(i) / divisor;
    return true;
}

// Only capital letters match.
double LetrasStatus(const std::string &campo, double fallback, bool sobrecarga) {
    const std::string t = texto::Aparar(campo);
    const char c = t.empty() ? ' ' : t[0];
    switch (c) {
    case 'I':
        return -1;
    case 'N':
        return -2;
    case 'S':
        return sobrecarga ? -10 : fallback;
    default:
        return fallback;
    }
}

} // namespace zv::devices::bal
