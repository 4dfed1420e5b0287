#pragma once

#include <atomic>
#include <string>

namespace zv::test {

// A pair of linked pseudo-terminals made by socat, for the far end of a serial device. The process is
// started with an argument vector and always stopped by its id.
class SocatPty {
public:
    explicit SocatPty(const std::string &pasta);
    ~SocatPty();
    SocatPty(const SocatPty &) = delete;
    SocatPty &operator=(const SocatPty &) = delete;

    bool Pronto() const { return !portaPrograma_.empty(); }
    // The device the program opens ("/dev/pts/N") and the one the test plays.
    const std::string &PortaPrograma() const { return portaPrograma_; }
    const std::string &PortaTeste() const { return portaTeste_; }

private:
    int pid_ = -1;
    std::string portaPrograma_;
    std::string portaTeste_;
};

// The test's end of the line: raw mode, writes in one piece, reads with a time-out.
class ExtremoPty {
public:
    explicit ExtremoPty(const std::string &dispositivo);
    ~ExtremoPty();
    ExtremoPty(const ExtremoPty &) = delete;
    ExtremoPty &operator=(const ExtremoPty &) = delete;

    bool Aberto() const { return fd_ >= 0; }
    // Writes all of `dados`, waiting while the other side does not read; a raised `parar` ends the wait.
    void Escrever(const std::string &dados, const std::atomic<bool> *parar = nullptr);
    // What arrives within the time-out (stops once bytes stop coming for 50 ms).
    std::string Ler(int timeoutMs);
    // Reads until at least n bytes came or the time-out passed.
    std::string LerAte(size_t n, int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace zv::test
