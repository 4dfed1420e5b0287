#include "devices/FluxoFd.h"

#include "devices/DeviceErro.h"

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

int restante(Relogio::time_point prazo) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

} // namespace

FluxoFd::~FluxoFd() {
    Fechar();
}

void FluxoFd::Adotar(int fd) {
    Fechar();
    fd_ = fd;
}

void FluxoFd::Fechar() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

void FluxoFd::erroTimeout() const {
    throw EFscDeviceTimeout("Tempo esgotado aguardando dados de " + Nome);
}

bool FluxoFd::encher(int ms) {
    if (fd_ < 0)
        throw EFscDeviceErro("Porta " + Nome + " não está aberta");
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
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            buffer_.append(buf, static_cast<size_t>(n));
            leu = true;
            continue;
        }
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
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, restante(prazo)) <= 0)
            break;
    }
    if (LimiteEnvio > 0 && feito > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(feito) * 1000 / LimiteEnvio));
    return static_cast<long>(feito);
}

std::string FluxoFd::LerExato(int numBytes, int timeoutMs) {
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (buffer_.size() < static_cast<size_t>(numBytes)) {
        const int ms = restante(prazo);
        if (!encher(ms) && ms == 0)
            erroTimeout();
        if (Relogio::now() >= prazo && buffer_.size() < static_cast<size_t>(numBytes))
            erroTimeout();
    }
    std::string r = buffer_.substr(0, static_cast<size_t>(numBytes));
    buffer_.erase(0, static_cast<size_t>(numBytes));
    return r;
}

std::string FluxoFd::LerAteTerminador(const std::string &terminador, int timeoutMs) {
    const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto pos = buffer_.find(terminador);
        if (pos != std::string::npos) {
            std::string r = buffer_.substr(0, pos);
            buffer_.erase(0, pos + terminador.size());
            return r;
        }
        const int ms = restante(prazo);
        if (!encher(ms) && ms == 0)
            erroTimeout();
        if (Relogio::now() >= prazo && buffer_.find(terminador) == std::string::npos)
            erroTimeout();
    }
}

std::string FluxoFd::LerPacote(int timeoutMs) {
    if (buffer_.empty()) {
        const auto prazo = Relogio::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        while (buffer_.empty()) {
            const int ms = restante(prazo);
            if (!encher(ms) && Relogio::now() >= prazo)
                erroTimeout();
        }
    }
    // A device writes its answer at its line speed: gather until the bytes stop coming.
    while (encher(IntervaloEntreBytesMs)) {
    }
    std::string r;
    r.swap(buffer_);
    return r;
}

uint8_t FluxoFd::LerByte(int timeoutMs) {
    return static_cast<uint8_t>(LerExato(1, timeoutMs)[0]);
}

void FluxoFd::Descartar() {
    buffer_.clear();
    if (fd_ < 0)
        return;
    char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
}

int FluxoFd::BytesAguardando() {
    int n = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) < 0)
        n = 0;
    return static_cast<int>(buffer_.size()) + n;
}

} // namespace zv::devices
