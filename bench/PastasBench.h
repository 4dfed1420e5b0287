#pragma once

// Folders of a benchmark run: temporary data roots, and the embedded Firebird engine's lock folder that
// every database of the run shares, as the run command sets it (the engine reads it once, at its first
// attach, so it must outlive each case's data root).

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace zv::bench {

// A new empty folder under the system's temporary folder.
inline std::string PastaTemporaria() {
    std::string modelo = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
    if (!mkdtemp(modelo.data()))
        throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    return modelo;
}

// The run's own lock folder, set in FIREBIRD_LOCK before any database opens and removed at the end.
class BloqueioFirebird {
public:
    BloqueioFirebird() : pasta_(PastaTemporaria()) { setenv("FIREBIRD_LOCK", pasta_.c_str(), 1); }
    ~BloqueioFirebird() {
        std::error_code ec;
        std::filesystem::remove_all(pasta_, ec);
    }
    BloqueioFirebird(const BloqueioFirebird &) = delete;
    BloqueioFirebird &operator=(const BloqueioFirebird &) = delete;
    const std::string &pasta() const { return pasta_; }

private:
    std::string pasta_;
};

} // namespace zv::bench
