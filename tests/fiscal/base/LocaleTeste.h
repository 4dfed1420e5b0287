#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zv::test {

// Switches the C locale to Brazilian Portuguese ("," decimal point), generating the locale into a
// private folder when the machine lacks it; false when it cannot be had. Restores "C" on destruction.
class LocaleBrasileiro {
public:
    LocaleBrasileiro() {
        ativo_ = std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
        if (!ativo_) {
            const std::string pasta = (std::filesystem::temp_directory_path() / "zv-locale").string();
            if (!std::filesystem::exists(pasta + "/pt_BR.UTF-8/LC_NUMERIC")) {
                std::filesystem::create_directories(pasta);
                const std::string cmd =
                    "localedef -i pt_BR -f UTF-8 '" + pasta + "/pt_BR.UTF-8' >/dev/null 2>&1";
                [[maybe_unused]] int rc = std::system(cmd.c_str());
            }
            setenv("LOCPATH", pasta.c_str(), 1);
            ativo_ = std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
        }
    }
    ~LocaleBrasileiro() { std::setlocale(LC_ALL, "C"); }
    LocaleBrasileiro(const LocaleBrasileiro &) = delete;
    LocaleBrasileiro &operator=(const LocaleBrasileiro &) = delete;
    bool ativo() const { return ativo_; }

private:
    bool ativo_ = false;
};

} // namespace zv::test
