#include "platform/os/ArquivoEntregue.h"

#include "platform/os/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::platform::os {

namespace fs = std::filesystem;

namespace {

TipoEntrada tipoDoModo(mode_t modo) {
    if (S_ISREG(modo))
        return TipoEntrada::Comum;
    if (S_ISLNK(modo))
        return TipoEntrada::Link;
    if (S_ISDIR(modo))
        return TipoEntrada::Pasta;
    if (S_ISFIFO(modo))
        return TipoEntrada::Pipe;
    return TipoEntrada::Especial;
}

} // namespace

TipoEntrada TipoDaEntrada(const std::string &caminho) {
    struct stat st {};
    if (::lstat(caminho.c_str(), &st) != 0)
        return TipoEntrada::Ausente;
    return tipoDoModo(st.st_mode);
}

const char *DescricaoEntrada(TipoEntrada tipo) {
    switch (tipo) {
    case TipoEntrada::Link:
        return "um link";
    case TipoEntrada::Pasta:
        return "uma pasta";
    case TipoEntrada::Pipe:
        return "um pipe";
    case TipoEntrada::Comum:
        return "um arquivo comum";
    case TipoEntrada::Ausente:
        return "inexistente";
    default:
        return "um dispositivo ou arquivo especial";
    }
}

ArquivoEntregue::ArquivoEntregue(const std::string &caminho) {
    struct stat antes {};
    if (::lstat(caminho.c_str(), &antes) != 0)
        return;
    tipo_ = tipoDoModo(antes.st_mode);
    if (tipo_ != TipoEntrada::Comum)
        return;
    // O_NONBLOCK: a pipe put in its place meanwhile cannot hang the open; O_NOFOLLOW: nor can a link.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        tipo_ = errno == ELOOP ? TipoEntrada::Link : errno == ENOENT ? TipoEntrada::Ausente : tipo_;
        if (tipo_ == TipoEntrada::Comum)
            throw std::runtime_error("não foi possível abrir " + caminho + ": " + std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != antes.st_ino ||
        st.st_dev != antes.st_dev) {
        tipo_ = ::fstat(fd, &st) == 0 ? tipoDoModo(st.st_mode) : TipoEntrada::Especial;
        if (tipo_ == TipoEntrada::Comum)
            tipo_ = TipoEntrada::Especial; // another file swapped in between the look and the open
        ::close(fd);
        return;
    }
    // Reads from here on wait for data as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    tamanho_ = static_cast<long long>(st.st_size);
}

ArquivoEntregue::~ArquivoEntregue() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// The folder as a real folder: a link planted under its name is removed (never followed), anything else
// that is not a folder refuses it.
void pastaComum(const std::string &pasta) {
    struct stat st {};
    if (::lstat(pasta.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(pasta.c_str());
    if (!CriarPasta(pasta) || ::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("não foi possível criar a pasta " + pasta);
}

} // namespace

std::string AfastarEntrada(const std::string &caminho, const std::string &pasta) {
    pastaComum(pasta);
    const fs::path origem(caminho);
    fs::path destino = fs::path(pasta) / origem.filename();
    // An earlier entry of the same name is kept; this one gets a numbered name beside it.
    for (int n = 1; fs::exists(fs::symlink_status(destino)); ++n)
        destino = fs::path(pasta) /
                  (origem.stem().string() + "_" + std::to_string(n) + origem.extension().string());
    fs::rename(origem, destino);
    return destino.string();
}

void GravarArquivoComum(const std::string &caminho, const std::string &conteudo, bool reservado) {
    const std::string nome = fs::path(caminho).filename().string();
    const auto falha = [&](const std::string &motivo) {
        return std::runtime_error("não foi possível gravar " + nome + ": " + motivo);
    };
    struct stat st {};
    if (::lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw falha("há uma pasta com esse nome");
    // A new file of our own beside it (O_EXCL never opens what stands there), renamed over the name: the
    // rename replaces the entry itself, a link included, and never writes where a link points.
    std::string modelo = caminho + ".XXXXXX";
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        throw falha(std::strerror(errno));
    bool ok = ::fchmod(fd, reservado ? 0600 : 0644) == 0;
    for (size_t escritos = 0; ok && escritos < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.data() + escritos, conteudo.size() - escritos);
        if (n <= 0 && errno != EINTR)
            ok = false;
        else if (n > 0)
            escritos += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int erroEscrita = errno;
    ::close(fd);
    if (!ok || ::rename(modelo.c_str(), caminho.c_str()) != 0) {
        const int erro = ok ? errno : erroEscrita;
        ::unlink(modelo.c_str());
        throw falha(std::strerror(erro));
    }
}

} // namespace zv::platform::os
