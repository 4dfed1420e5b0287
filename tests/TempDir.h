#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zv::test {

// The secrets sweep of the test run: with ZV_SEGREDOS naming a file of secrets the tests use (one a
// line: passwords, CSC tokens, activation codes, card numbers), every file a test folder holds when it
// goes is searched for them, and each hit is appended to the file ZV_SEGREDOS_ACHADOS, which the test
// script checks at the end. The places made to keep a secret are left out: the settings file, the
// databases and the certificates.
inline void VarrerSegredos(const std::filesystem::path &pasta) {
    namespace fs = std::filesystem;
    const char *lista = std::getenv("ZV_SEGREDOS");
    const char *achados = std::getenv("ZV_SEGREDOS_ACHADOS");
    if (!lista || !achados)
        return;
    std::vector<std::string> segredos, ignorados;
    std::ifstream l(lista);
    for (std::string s; std::getline(l, s);) {
        if (s.empty() || s[0] == '#')
            continue;
        if (s[0] == '!')
            ignorados.push_back(s.substr(1));
        else
            segredos.push_back(s);
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(pasta, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const fs::path &p = it->path();
        std::string ext = p.extension().string();
        for (auto &c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (p.filename() == "zorvana.ini" || ext == ".fdb" || ext == ".pfx" || ext == ".p12" ||
            ext == ".key" || ext == ".pem")
            continue;
        const std::string caminho = p.string();
        if (std::any_of(ignorados.begin(), ignorados.end(),
                        [&](const std::string &fim) { return caminho.ends_with(fim); }))
            continue;
        std::ifstream f(p, std::ios::binary);
        const std::string conteudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (const auto &s : segredos)
            if (conteudo.find(s) != std::string::npos)
                std::ofstream(achados, std::ios::app) << s << " em " << p.string() << "\n";
    }
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string modelo = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
        path_ = mkdtemp(modelo.data());
    }
    ~TempDir() {
        VarrerSegredos(path_);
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
