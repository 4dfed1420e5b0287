/*
 * Starts the context from the command line and routes errors: a handler, once set, replaces the
 * log and standard error entirely.
 */
#include "app/Contexto.h"

#include <iostream>

namespace zv::app {

TContexto::TContexto(LinhaComando l) : linha(l) {}

TContexto::~TContexto() = default;

void TContexto::ExibirErro(const std::string &texto, const std::string &titulo) {
    if (exibirErro) {
        exibirErro(texto, titulo);
        return;
    }
    logs.Log(titulo + ": " + texto);
    std::cerr << titulo << ": " << texto << "\n";
}

} // namespace zv::app
