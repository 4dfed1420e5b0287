#include "platform/os/Memoria.h"

#include <malloc.h>

namespace zv::platform::os {

void AjustarMemoriaDoProcesso() {
    // A fixed bound also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace zv::platform::os
