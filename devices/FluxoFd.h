#pragma once

#include <cstdint>
#include <string>

namespace zv::devices {

// A byte stream over a non-blocking descriptor (serial port or socket) with the reads the channels
// offer: an exact count, up to a terminator, or what arrives. Bytes read past what a call returns stay
// in an internal buffer for the next read. Reads that see nothing within their time-out raise
// EFscDeviceTimeout; other failures raise EFscDeviceErro. A device that never stops sending cannot hold
// a read: every read ends by its time-out, counted from its start, and never holds more than
// LimiteLeitura bytes.
class FluxoFd {
public:
    FluxoFd() = default;
    virtual ~FluxoFd();
    FluxoFd(const FluxoFd &) = delete;
    FluxoFd &operator=(const FluxoFd &) = delete;

    bool Aberto() const { return fd_ >= 0; }
    int Descritor() const { return fd_; }
    void Fechar();

    // Sends the bytes within the time-out; returns how many went out.
    long Enviar(const std::string &dados, int timeoutMs);
    std::string LerExato(int numBytes, int timeoutMs);
    std::string LerAteTerminador(const std::string &terminador, int timeoutMs);
    // Waits for the first bytes, then keeps collecting while more follow within the gap between bytes,
    // until the time-out or LimiteLeitura bytes.
    std::string LerPacote(int timeoutMs);
    uint8_t LerByte(int timeoutMs);
    // Drops the internal buffer and whatever is waiting on the descriptor.
    virtual void Descartar();
    int BytesAguardando();

    // Bytes per second allowed when sending (0 = no limit).
    int LimiteEnvio = 0;
    // Pause that ends a packet read once bytes stopped arriving.
    int IntervaloEntreBytesMs = 20;
    // Most bytes a read gathers (a counted read of more gathers its count); the rest stays unread.
    size_t LimiteLeitura = 64 * 1024;
    // Name used in error messages.
    std::string Nome;

protected:
    void Adotar(int fd);
    // Reads what the descriptor holds into the buffer, waiting up to ms, until the buffer holds limite
    // bytes; false when nothing came.
    bool encher(int ms, size_t limite);
    [[noreturn]] void erroTimeout() const;
    [[noreturn]] void erroLimite();

    int fd_ = -1;
    bool socket_ = false; // sends with MSG_NOSIGNAL: a closed peer is an error, not a signal
    std::string buffer_;
};

} // namespace zv::devices
