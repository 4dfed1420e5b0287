#pragma once

#include <string>
#include <vector>

namespace zv::test {

// While alive, records the path of every file or folder the process flushes with fsync, in order.
class EspiaFsync {
public:
    EspiaFsync();
    ~EspiaFsync();
    EspiaFsync(const EspiaFsync &) = delete;
    EspiaFsync &operator=(const EspiaFsync &) = delete;

    std::vector<std::string> Sincronizados() const;
};

} // namespace zv::test
