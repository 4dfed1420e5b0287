/*
 * Repeats write on the unsent rest of a text until none remains.
 */
#include "platform/os/EscritaTotal.h"

#include <cerrno>
#include <unistd.h>

namespace zv::platform::os {

bool EscreverTudo(int fd, const std::string &texto) {
    size_t feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero fails too: retrying without progress could loop forever.
        if (n <= 0)
            return false;
        feito += static_cast<size_t>(n);
    }
    return true;
}

} // namespace zv::platform::os
