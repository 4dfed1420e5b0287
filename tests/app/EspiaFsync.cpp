// Which files the process flushed, in order: the test program's own fsync, in front of the C library's,
// records the path of each descriptor while a test asks for it. Nothing else changes: every call goes on
// to the C library.

#include "EspiaFsync.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>

namespace {

std::atomic<bool> gravando{false};
std::mutex mutex;
std::vector<std::string> &registro() {
    static std::vector<std::string> r;
    return r;
}

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (gravando.load()) {
        char caminho[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), caminho, sizeof caminho);
        std::lock_guard trava(mutex);
        registro().push_back(n > 0 ? std::string(caminho, static_cast<size_t>(n)) : std::string());
    }
    return real(fd);
}

namespace zv::test {

EspiaFsync::EspiaFsync() {
    std::lock_guard trava(mutex);
    registro().clear();
    gravando = true;
}

EspiaFsync::~EspiaFsync() {
    gravando = false;
}

std::vector<std::string> EspiaFsync::Sincronizados() const {
    std::lock_guard trava(mutex);
    return registro();
}

} // namespace zv::test
