/*
 * Reads and writes a descriptor with poll, under deadlines measured on a steady clock. Every timed
 * read goes through encher, which appends arriving bytes to buffer_; the read then cuts its result
 * from the front and leaves the rest for the next one. Each read fixes its deadline once and
 * passes encher only the time left, so repeated waits do not add up. The descriptor must be
 * non-blocking, because encher and Descartar read until nothing is left.
 */
#include "devices/FluxoFd.h"

#include "devices/DeviceErro.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zv::devices {

namespace {

using Relogio = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as an endless wait.
int restante(Relogio::time_point prazo) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

} // namespace

FluxoFd::~FluxoFd() {
    Fechar();
}

// Takes ownership of fd: the previous descriptor is closed first, and this one is closed by Fechar
// or the destructor.
void FluxoFd::Adotar(int fd) {
    Fechar();
    fd_ = fd;
}

void FluxoFd::Fechar() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Bytes left from the old connection must not be read as an answer from the next one.
    buffer_.clear();
}

void FluxoFd::erroTimeout() const {
    throw EFscDeviceTimeout("Tempo esgotado aguardando dados de " + Nome);
}

void FluxoFd::erroLimite() {
    // Bytes that never formed an answer are dropped, so the next read starts clean.
    const size_t n = buffer_.size();
    buffer_.clear();
    throw EFscDeviceErro("Resposta de " + Nome + " passou de " + std::to_string(n) +
                         " bytes sem o terminador");
}

// False is not an error: it covers a full buffer, a wait without data and an interrupted poll.
// Callers loop and check their own deadline.
bool FluxoFd::encher(int ms, size_t limite) {
    if (fd_ < 0)
        throw EFscDeviceErro("Porta " + Nome + " não está aberta");
    if (buffer_.size() >= limite)
        return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r < 0) {
        if (errno == EINTR)
            return false;
        throw EFscDeviceErro("Erro lendo " + Nome + ": " + std::strerror(errno));
    }
    if (r == 0)
        return false;
    char buf[4096];
    bool leu = false;
    // A device that writes faster than we read never lets the descriptor run dry: stop at the limit.
    while (buffer_.size() < limite) {
        // Asking for no more than the room left keeps the buffer from growing past limite.
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, limite - buffer_.size()));
        if (n > 0) {
            buffer_.append(buf, static_cast<size_t>(n));
            leu = true;
            continue;
        }
        // Zero means the peer closed. If bytes came first in this call they are delivered, and the
        // closure is reported when a later call finds nothing before it. The error case below
        // works the same way.
        if (n == 0) {
            if (!leu)
                throw EFscDeviceErro("Conexão encerrada por " + Nome);
            break;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            break;
        if (leu)
            break;
        throw EFscDeviceErro("Erro lendo " + Nome + ": " + std::strerror(errno));
    }
    return leu;
}

// The count returned can be less than dados.size(), on a time-out or a write error, and no
// exception tells of it; callers must compare.
long FluxoFd::Enviar(const std::string &dados, int timeoutMs) {
    if (fd_ < 0)
        throw EFscDeviceErro("Porta " + Nome + " não está aberta");
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    size_t feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = socket_ ? ::send(fd_, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL)
                                  : ::write(fd_, dados.data() + feito, dados.size() - feito);
        if (n > 0) {
            feito += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        // The output queue is full or the call was interrupted: wait for room, but only for the
        // time left.
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, restante(prazo)) <= 0)
            break;
    }
    // The pause follows the send and is not part of timeoutMs: 500 bytes at a limit of 1000 per
    // second sleep 500 ms.
    if (LimiteEnvio > 0 && feito > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(feito) * 1000 / LimiteEnvio));
    return static_cast<long>(feito);
}

// On a time-out the bytes already gathered stay in buffer_ for the next read. A count of zero or
// less returns an empty string at once.
std::string FluxoFd::LerExato(int numBytes, int timeoutMs) {
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const size_t n = static_cast<size_t>(std::max(numBytes, 0));
    while (buffer_.size() < n) {
        encher(restante(prazo), n);
        if (Relogio::now() >= prazo && buffer_.size() < n)
            erroTimeout();
    }
    std::string r = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return r;
}

std::string FluxoFd::LerAteTerminador(const std::string &terminador, int timeoutMs) {
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // The limit must leave room for the terminator itself, or it could never be found.
    const size_t limite = std::max(LimiteLeitura, terminador.size());
    for (;;) {
        // The buffer is searched before the deadline is checked, so an answer already held is
        // returned even with a time-out of 0. The terminator is removed from the stream but not
        // returned.
        const auto pos = buffer_.find(terminador);
        if (pos != std::string::npos) {
            std::string r = buffer_.substr(0, pos);
            buffer_.erase(0, pos + terminador.size());
            return r;
        }
        if (buffer_.size() >= limite)
            erroLimite();
        if (Relogio::now() >= prazo)
            erroTimeout();
        encher(restante(prazo), limite);
    }
}

std::string FluxoFd::LerPacote(int timeoutMs) {
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const size_t limite = std::max<size_t>(LimiteLeitura, 1);
    while (buffer_.empty()) {
        if (!encher(restante(prazo), limite) && Relogio::now() >= prazo)
            erroTimeout();
    }
    // A device writes its answer at its line speed: gather until the bytes stop coming, but a scale
    // that streams without pause ends the read at its time-out or at the limit.
    while (buffer_.size() < limite && Relogio::now() < prazo &&
           encher(std::min(IntervaloEntreBytesMs, restante(prazo)), limite)) {
    }
    std::string r;
    // The buffer can hold more than limite when an earlier counted read asked for a larger number
    // and timed out; the surplus then stays for the next read.
    if (buffer_.size() <= limite) {
        r.swap(buffer_);
    } else {
        r = buffer_.substr(0, limite);
        buffer_.erase(0, limite);
    }
    return r;
}

uint8_t FluxoFd::LerByte(int timeoutMs) {
    // Indexing is valid because LerExato either returns exactly one byte or throws.
    return static_cast<uint8_t>(LerExato(1, timeoutMs)[0]);
}

void FluxoFd::Descartar() {
    buffer_.clear();
    if (fd_ < 0)
        return;
    // What is waiting now, not what a streaming device keeps sending.
    char buf[4096];
    size_t lidos = 0;
    ssize_t n = 0;
    // The loop ends when the non-blocking read finds nothing, or once LimiteLeitura bytes have
    // been dropped.
    while (lidos < LimiteLeitura && (n = ::read(fd_, buf, sizeof buf)) > 0)
        lidos += static_cast<size_t>(n);
}

// Counts the bytes already in the buffer plus those the system still holds; if the system query
// fails, only the buffer counts.
int FluxoFd::BytesAguardando() {
    int n = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) < 0)
        n = 0;
    return static_cast<int>(buffer_.size()) + n;
}

} // namespace zv::devices
