#include "platform/os/Logs.h"

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace zv::platform::os {

namespace fs = std::filesystem;

namespace {

// The lines of a text, split the way a line list reads them: CR LF, CR and LF each end a line.
std::vector<std::string_view> linhasDoTexto(std::string_view texto) {
    std::vector<std::string_view> linhas;
    size_t inicio = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\r' && texto[i] != '\n')
            continue;
        linhas.push_back(texto.substr(inicio, i - inicio));
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
            ++i;
        inicio = i + 1;
    }
    linhas.push_back(texto.substr(inicio));
    return linhas;
}

// Number of lines of a file as a line list counts them: a last line without a break still counts.
long long contarLinhas(const std::string &arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in)
        throw std::runtime_error("não foi possível ler " + arquivo);
    long long linhas = 0;
    char anterior = '\n';
    char buffer[65536];
    bool algum = false;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n' && anterior != '\r')
                ++linhas;
            else if (c == '\r')
                ++linhas;
            anterior = c;
            algum = true;
        }
    }
    if (algum && anterior != '\n' && anterior != '\r')
        ++linhas;
    return linhas;
}

// False when the file's last line has no line break, so an append must start a line of its own.
bool terminaComQuebra(const std::string &arquivo) {
    std::ifstream in(arquivo, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0)
        return true;
    in.seekg(-1, std::ios::end);
    char c = 0;
    in.get(c);
    return c == '\n' || c == '\r';
}

} // namespace

LogFile::LogFile(std::string arquivo, long long limiteLinhas)
    : arquivo_(std::move(arquivo)), limite_(limiteLinhas),
      relogio_([] { return std::chrono::system_clock::now(); }) {}

std::string LogFile::prefixo() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(relogio_());
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "[%d/%m/%Y %H:%M:%S", &local);
    return std::string(buf) + "] : ";
}

bool LogFile::Escrever(std::string_view texto) {
    std::lock_guard lock(mutex_);
    try {
        return escrever(texto);
    } catch (const std::exception &e) {
        std::cerr << "Falha ao gravar o log " << arquivo_ << ": " << e.what() << '\n';
    }
    return false;
}

bool LogFile::escrever(std::string_view texto) {
    const std::string prefixoAgora = prefixo();
    const std::string completo = prefixoAgora + std::string(texto);
    std::string novas;
    for (auto linha : linhasDoTexto(completo))
        novas += Utf8ParaAnsi(linha) + "\r\n";

    std::error_code ec;
    const bool existe = fs::exists(arquivo_, ec);
    bool limpar = false;
    if (existe) {
        // Each line takes at least its CR LF, so a small file cannot have reached the limit: the
        // file is read only when it might have.
        const auto tamanho = static_cast<long long>(fs::file_size(arquivo_));
        if (tamanho / 2 + 1 >= limite_)
            limpar = contarLinhas(arquivo_) >= limite_;
    } else {
        fs::create_directories(fs::path(arquivo_).parent_path(), ec);
    }

    if (limpar) {
        // Rewritten under a temporary name and renamed, so a crash never leaves a half-written log.
        const std::string temp = arquivo_ + ".tmp";
        {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f << Utf8ParaAnsi(prefixoAgora + kTextoLimite) << "\r\n" << novas;
            if (!f.flush())
                throw std::runtime_error("não foi possível gravar " + temp);
        }
        fs::rename(temp, arquivo_);
        return true;
    }
    if (existe && !terminaComQuebra(arquivo_))
        novas.insert(0, "\r\n");
    std::ofstream f(arquivo_, std::ios::binary | std::ios::app);
    f << novas;
    if (!f.flush())
        throw std::runtime_error("não foi possível gravar " + arquivo_);
    return true;
}

ProgramLogs::ProgramLogs() : ProgramLogs(PastaDoPrograma()) {}

ProgramLogs::ProgramLogs(const std::string &pasta)
    : log_(JuntarCaminho(pasta, "logPDV.txt"), kLimitePadrao),
      display_(JuntarCaminho(pasta, "logDisplay.txt"), kLimiteDisplay),
      notasOffline_(JuntarCaminho(pasta, "logNotasOffline.txt"), kLimitePadrao),
      atualizacao_(JuntarCaminho(pasta, "logUpdate.txt"), kLimitePadrao) {}

} // namespace zv::platform::os
