#include "platform/os/Processo.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

namespace zv::platform::os {

void AjustarProcesso() {
    // A fixed bound also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    umask(027);
    if (getenv("TZ") == nullptr) {
        setenv("TZ", ":/etc/localtime", 0);
        tzset();
    }
}

} // namespace zv::platform::os
