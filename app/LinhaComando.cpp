/*
 * Matches arguments against the known switches; the argc/argv form drops the program name and
 * leaves the matching to the vector form.
 */
#include "app/LinhaComando.h"

#include <algorithm>
#include <cctype>

namespace zv::app {

namespace {

std::string minusculas(std::string s) {
    // tolower is undefined for negative values, so bytes above 127 pass as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

LinhaComando LinhaComando::Ler(const std::vector<std::string> &parametros) {
    LinhaComando l;
    const size_t n = std::min<size_t>(parametros.size(), 2);
    for (size_t i = 0; i < n; ++i) {
        if (minusculas(parametros[i]) == "-firebird")
            l.firebird = true;
        if (parametros[i] == "-compara")
            l.compara = true;
    }
    // n > 0 keeps an empty list from being indexed; {"-compara", "/NF"} sets compara alone.
    l.somenteComprovante = n > 0 && minusculas(parametros[0]) == "/nf";
    return l;
}

LinhaComando LinhaComando::Ler(int argc, const char *const *argv) {
    std::vector<std::string> p;
    for (int i = 1; i < argc; ++i)
        p.emplace_back(argv[i]);
    return Ler(p);
}

} // namespace zv::app
