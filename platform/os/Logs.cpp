#include "platform/os/Logs.h"

#include "platform/os/CodePage.h"
#include "platform/os/EscritaTotal.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The UTF-8 character at the start of `t`: its length and code point, or length 1 and -1 for a byte
// that starts no valid character (a stray continuation byte, or a lead byte whose followers are not
// continuation bytes: they must not be swallowed with it, a line break among them least of all).
std::pair<size_t, long> caractereUtf8(std::string_view t) {
    const auto c = static_cast<unsigned char>(t[0]);
    if (c < 0x80)
        return {1, c};
    size_t n = 0;
    long cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return {1, -1};
    }
    if (t.size() < n)
        return {1, -1};
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        if ((b & 0xC0) != 0x80)
            return {1, -1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {n, cp};
}

// Characters that would break or reorder a line as a reader sees it: the C1 controls (U+0085 is a line
// break to some viewers), the line and paragraph separators and the bidirectional overrides.
bool invisivelPerigoso(long cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

std::string TextoDeUmaLinha(std::string_view texto, size_t limite) {
    std::string r;
    size_t caracteres = 0, total = 0;
    for (size_t i = 0; i < texto.size();) {
        const auto [n, cp] = caractereUtf8(texto.substr(i));
        const std::string_view ch = texto.substr(i, n);
        i += n;
        ++total;
        if (caracteres >= limite)
            continue;
        char b[24]; // "\\u" and up to 16 hex digits: the width the compiler allows an unsigned long
        if (cp == '\r')
            r += "\\r";
        else if (cp == '\n')
            r += "\\n";
        else if (cp == '\t')
            r += "\\t";
        else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned char>(ch[0]));
            r += b;
        } else if (invisivelPerigoso(cp)) {
            std::snprintf(b, sizeof b, "\\u%04lX", cp);
            r += b;
        } else {
            r += ch;
        }
        ++caracteres;
    }
    if (total > limite)
        r += "... (" + std::to_string(total) + " caracteres)";
    return r;
}

LogFile::LogFile(std::string arquivo, long long limiteLinhas)
    : arquivo_(std::move(arquivo)), limite_(limiteLinhas),
      relogio_([] { return std::chrono::system_clock::now(); }) {}

LogFile::~LogFile() {
    fechar();
}

void LogFile::fechar() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void LogFile::acrescentar(const std::string &texto, const struct stat *atual) {
    // The file kept open is the one the name still gives: one renamed over it (a log emptied by another
    // instance) or removed is opened again, so no line goes to a file nobody reads.
    if (fd_ >= 0 && (!atual || atual->st_dev != dev_ || atual->st_ino != ino_))
        fechar();
    if (fd_ < 0) {
        fd_ = ::open(arquivo_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        struct stat aberto {};
        if (fd_ < 0 || ::fstat(fd_, &aberto) != 0) {
            fechar();
            throw std::runtime_error("não foi possível gravar " + arquivo_);
        }
        dev_ = aberto.st_dev;
        ino_ = aberto.st_ino;
    }
    if (!EscreverTudo(fd_, texto)) {
        fechar();
        throw std::runtime_error("não foi possível gravar " + arquivo_);
    }
}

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

    // One look at the name gives whether the file is there, its size and which file it is.
    struct stat atual {};
    const bool existe = ::stat(arquivo_.c_str(), &atual) == 0;
    if (existe && !S_ISREG(atual.st_mode))
        throw std::runtime_error(arquivo_ + " não é um arquivo");
    bool limpar = false;
    long long tamanho = 0;
    if (existe) {
        // Each line takes at least its CR LF, so a small file cannot have reached the limit: the
        // file is read only when it might have.
        tamanho = static_cast<long long>(atual.st_size);
        if (tamanho / 2 + 1 >= limite_) {
            if (tamanho != tamanhoContado_)
                linhasContadas_ = contarLinhas(arquivo_);
            limpar = linhasContadas_ >= limite_;
        } else {
            linhasContadas_ = -1;
        }
    } else {
        std::error_code ec;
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
        fechar();
        tamanhoContado_ = -1;
        tamanhoAposLinha_ = -1;
        return true;
    }
    if (existe && tamanho != tamanhoAposLinha_ && !terminaComQuebra(arquivo_))
        novas.insert(0, "\r\n");
    acrescentar(novas, existe ? &atual : nullptr);
    tamanhoAposLinha_ = tamanho + static_cast<long long>(novas.size());
    // The line written ends the file's last line if it had no break: one line more either way.
    tamanhoContado_ = -1;
    if (linhasContadas_ >= 0) {
        ++linhasContadas_;
        struct stat depois {};
        if (::fstat(fd_, &depois) == 0)
            tamanhoContado_ = static_cast<long long>(depois.st_size);
    }
    return true;
}

ProgramLogs::ProgramLogs() : ProgramLogs(PastaDoPrograma()) {}

ProgramLogs::ProgramLogs(const std::string &pasta)
    : log_(JuntarCaminho(pasta, "logPDV.txt"), kLimitePadrao),
      display_(JuntarCaminho(pasta, "logDisplay.txt"), kLimiteDisplay),
      notasOffline_(JuntarCaminho(pasta, "logNotasOffline.txt"), kLimitePadrao),
      atualizacao_(JuntarCaminho(pasta, "logUpdate.txt"), kLimitePadrao) {}

} // namespace zv::platform::os
