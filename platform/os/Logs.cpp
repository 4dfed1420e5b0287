#include "platform/os/Logs.h"

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace zv::platform::os {

namespace fs = std::filesystem;

namespace {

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

std::string TextoDeUmaLinha(std::string_view texto, size_t limite) {
    std::string r;
    size_t caracteres = 0, total = 0;
    for (size_t i = 0; i < texto.size();) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // One UTF-8 character: its lead byte and continuation bytes.
        size_t n = 1;
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        n = std::min(n, texto.size() - i);
        const std::string_view ch = texto.substr(i, n);
        i += n;
        ++total;
        if (caracteres >= limite)
            continue;
        std::string visto;
        if (c == '\r')
            visto = "\\r";
        else if (c == '\n')
            visto = "\\n";
        else if (c == '\t')
            visto = "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            visto = b;
        } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(ch[1]) == 0x80 &&
                   static_cast<unsigned char>(ch[2]) >= 0xAA && static_cast<unsigned char>(ch[2]) <= 0xAE) {
            visto = "\\u202" + std::string(1, "ABCDE"[static_cast<unsigned char>(ch[2]) - 0xAA]);
        } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(ch[1]) == 0x81 &&
                   static_cast<unsigned char>(ch[2]) >= 0xA6 && static_cast<unsigned char>(ch[2]) <= 0xA9) {
            visto = "\\u206" + std::to_string(static_cast<unsigned char>(ch[2]) - 0xA6 + 6);
        } else {
            visto = std::string(ch);
        }
        r += visto;
        ++caracteres;
    }
    if (total > limite)
        r += "... (" + std::to_string(total) + " caracteres)";
    return r;
}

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
    std::string novas = Utf8ParaAnsi(prefixoAgora + TextoDeUmaLinha(texto)) + "\r\n";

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
