#pragma once

#include <string>
#include <vector>

namespace zv::app {

// The program's switches; only the first two parameters are looked at.
struct LinhaComando {
    bool somenteComprovante = false; // "/nf", first parameter only, any case
    bool firebird = false;           // "-firebird", first or second parameter, any case
    bool compara = false;            // "-compara", first or second parameter, exact case

    static LinhaComando Ler(const std::vector<std::string> &parametros);
    static LinhaComando Ler(int argc, const char *const *argv);
};

} // namespace zv::app
