/*
 * Opens the library at the first lookup, once even across threads; a failed open is not retried,
 * and lookups then return null.
 */
#include "platform/carga/BibliotecaTardia.h"

#include <dlfcn.h>

namespace zv::platform::carga {

void *BibliotecaTardia::Simbolo(const char *nome) {
    std::call_once(aberta_, [this] { handle_ = dlopen(nome_, RTLD_NOW | RTLD_LOCAL); });
    return handle_ ? dlsym(handle_, nome) : nullptr;
}

bool BibliotecaTardia::Carregada() const {
    void *h = dlopen(nome_, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing, but a non-null handle still adds a reference, which has to be
    // given back.
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace zv::platform::carga
