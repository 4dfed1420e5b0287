#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zv::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string modelo = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
        path_ = mkdtemp(modelo.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &nome) const { return path_ + "/" + nome; }

private:
    std::string path_;
};

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *nome, const std::string &valor) : nome_(nome) {
        if (const char *v = std::getenv(nome)) {
            tinha_ = true;
            antigo_ = v;
        }
        setenv(nome, valor.c_str(), 1);
    }
    ~ScopedEnv() {
        if (tinha_)
            setenv(nome_, antigo_.c_str(), 1);
        else
            unsetenv(nome_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *nome_;
    bool tinha_ = false;
    std::string antigo_;
};

} // namespace zv::test
