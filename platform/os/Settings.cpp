#include "platform/os/Settings.h"

#include "platform/os/Aparar.h"
#include "platform/os/Paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace zv::platform::os {

namespace {

std::string aparar(std::string_view s) {
    return std::string(ApararBrancos(s));
}

} // namespace

Settings::Settings() : Settings(PastaDoPrograma() + "cfg/zorvana.ini") {}

Settings::Settings(std::string arquivo) : arquivo_(std::move(arquivo)) {
    carregar();
}

void Settings::carregar() {
    std::ifstream in(arquivo_);
    std::string linha;
    std::string secao;
    while (std::getline(in, linha)) {
        linha = aparar(linha);
        if (linha.empty() || linha[0] == ';' || linha[0] == '#')
            continue;
        if (linha.front() == '[' && linha.back() == ']') {
            secao = aparar(linha.substr(1, linha.size() - 2));
            continue;
        }
        const auto igual = linha.find('=');
        if (igual == std::string::npos)
            continue;
        secoes_[secao][aparar(linha.substr(0, igual))] = aparar(linha.substr(igual + 1));
    }
}

void Settings::salvar() const {
    std::filesystem::path caminho(arquivo_);
    std::error_code ec;
    std::filesystem::create_directories(caminho.parent_path(), ec);
    std::ostringstream out;
    for (const auto &[secao, chaves] : secoes_) {
        out << '[' << secao << "]\n";
        for (const auto &[chave, valor] : chaves)
            out << chave << '=' << valor << '\n';
        out << '\n';
    }
    // Written under a temporary name with owner-only rights, then renamed: the file holds secrets and
    // a crash mid-write must not leave it half written.
    const std::string temp = arquivo_ + ".tmp";
    {
        const mode_t antes = umask(077);
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        umask(antes);
        f << out.str();
        if (!f)
            throw std::runtime_error("Não foi possível gravar o arquivo de configurações: " + arquivo_);
    }
    chmod(temp.c_str(), 0600);
    std::filesystem::rename(temp, caminho);
}

std::string Settings::Ler(const std::string &secao, const std::string &chave, const std::string &padrao) {
    std::lock_guard lock(mutex_);
    if (auto it = secoes_[secao].find(chave); it != secoes_[secao].end())
        return it->second;
    // Another holder of the file (a companion program, the demo set-up, another part of this one) may
    // have written since this copy was read: the file is read again, so saving the default keeps what
    // they wrote.
    carregar();
    auto &s = secoes_[secao];
    if (auto it = s.find(chave); it != s.end())
        return it->second;
    s[chave] = padrao;
    try {
        salvar();
    } catch (const std::exception &) {
        // A read-only program folder still runs on the defaults.
    }
    return padrao;
}

int Settings::LerInteiro(const std::string &secao, const std::string &chave, int padrao) {
    const std::string v = Ler(secao, chave, std::to_string(padrao));
    try {
        return std::stoi(v);
    } catch (const std::exception &) {
        return padrao;
    }
}

bool Settings::LerBooleano(const std::string &secao, const std::string &chave, bool padrao) {
    const std::string v = Ler(secao, chave, padrao ? "1" : "0");
    return v == "1" || v == "S" || v == "s" || v == "true" || v == "True" || v == "TRUE";
}

void Settings::Gravar(const std::string &secao, const std::string &chave, const std::string &valor) {
    std::lock_guard lock(mutex_);
    carregar();
    secoes_[secao][chave] = valor;
    salvar();
}

} // namespace zv::platform::os
