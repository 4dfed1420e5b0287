/*
 * Opens a TCP connection by resolving the host, trying its addresses one after another with
 * non-blocking connects, and handing the first descriptor that connects to the base class through
 * Adotar. The reason for a failure travels in one string, which becomes the exception when no
 * address is left. Fechar comes first, so a new attempt does not start on top of an old
 * connection.
 */
#include "devices/SocketTCP.h"

#include "devices/DeviceErro.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::devices {

void SocketTCP::Conectar(const std::string &host, const std::string &porta, int timeoutMs) {
    Fechar();
    Nome = host + ":" + porta;
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    const int r = ::getaddrinfo(host.c_str(), porta.c_str(), &dica, &lista);
    if (r != 0)
        throw EFscDeviceErro("Endereço não encontrado: " + Nome + " (" + ::gai_strerror(r) + ")");
    std::string erro = "Conexão recusada por " + Nome;
    // One deadline serves the whole list: with 3000 ms, a first address that uses 2000 leaves 1000
    // for the next.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    for (addrinfo *a = lista; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int ok = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (ok < 0 && errno == EINPROGRESS) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                prazo - std::chrono::steady_clock::now())
                                .count();
            pollfd p{fd, POLLOUT, 0};
            const int pr = ::poll(&p, 1, ms > 0 ? static_cast<int>(ms) : 0);
            if (pr == 0) {
                ::close(fd);
                erro = "Tempo esgotado conectando em " + Nome;
                continue;
            }
            // Writable means that the attempt has ended, not that it worked. SO_ERROR holds the
            // outcome, and errno takes it because the message below reads errno.
            int soerr = 0;
            socklen_t len = sizeof soerr;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
            ok = soerr == 0 ? 0 : -1;
            errno = soerr;
        }
        if (ok == 0) {
            int um = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            ::freeaddrinfo(lista);
            Adotar(fd);
            socket_ = true;
            return;
        }
        // A refusal leaves erro as it was, so it cannot hide an earlier time-out.
        if (errno != ECONNREFUSED)
            erro = "Erro conectando em " + Nome + ": " + std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(lista);
    throw EFscDeviceErro(erro);
}

} // namespace zv::devices
