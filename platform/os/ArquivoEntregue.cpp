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

std::string AfastarEntrada(const std::string &caminho, const std::string &pasta) {
    if (!CriarPasta(pasta))
        throw std::runtime_error("não foi possível criar a pasta " + pasta);
    const fs::path origem(caminho);
    fs::path destino = fs::path(pasta) / origem.filename();
    // An earlier entry of the same name is kept; this one gets a numbered name beside it.
    for (int n = 1; fs::exists(fs::symlink_status(destino)); ++n)
        destino = fs::path(pasta) /
                  (origem.stem().string() + "_" + std::to_string(n) + origem.extension().string());
    fs::rename(origem, destino);
    return destino.string();
}

} // namespace zv::platform::os
