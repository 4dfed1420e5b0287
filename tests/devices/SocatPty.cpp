/*
 * Starts socat to make two linked pseudo-terminals and gives raw, non-blocking access to one end.
 * The device paths are filled in only after both links exist, so an empty path means the pair is
 * not usable. Reads and writes wait in poll for short steps, which lets their loops look at a
 * deadline or a stop flag in between.
 */
#include "SocatPty.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace zv::test {

SocatPty::SocatPty(const std::string &pasta) {
    const std::string a = pasta + "/ttyPrograma";
    const std::string b = pasta + "/ttyTeste";
    std::vector<std::string> args = {"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b};
    // These pointers refer to the strings in args, which must stay unchanged until the spawn has
    // returned.
    std::vector<char *> argv;
    for (auto &s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "socat", &acoes, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&acoes);
    if (pid_ < 0)
        return;
    // socat makes the links once it is running.
    std::error_code ec;
    // Up to 500 waits of 10 ms, about 5 seconds; after that the paths stay empty and Pronto() is
    // false.
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
            portaPrograma_ = std::filesystem::canonical(a, ec).string();
            portaTeste_ = std::filesystem::canonical(b, ec).string();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SocatPty::~SocatPty() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
}

ExtremoPty::ExtremoPty(const std::string &dispositivo) {
    fd_ = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd_, TCSANOW, &t);
}

ExtremoPty::~ExtremoPty() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ExtremoPty::Escrever(const std::string &dados, const std::atomic<bool> *parar) {
    size_t feito = 0;
    while (feito < dados.size() && !(parar && *parar)) {
        const ssize_t n = ::write(fd_, dados.data() + feito, dados.size() - feito);
        if (n > 0)
            feito += static_cast<size_t>(n);
        else {
            // Nothing was written, for instance because the line is full: wait up to 50 ms, then
            // look at parar and try again.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}

std::string ExtremoPty::Ler(int timeoutMs) {
    std::string r;
    int espera = timeoutMs;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, espera) <= 0)
            return r;
        char buf[1024];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0)
            return r;
        r.append(buf, static_cast<size_t>(n));
        // The caller's time-out covers only the first bytes; from here each gap may last 50 ms, so
        // Ler(20) runs longer while data keeps coming.
        espera = 50;
    }
}

std::string ExtremoPty::LerAte(size_t n, int timeoutMs) {
    std::string r;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The deadline is tested between reads, and a read takes whatever is there, so the result can
    // be longer than n.
    while (r.size() < n && std::chrono::steady_clock::now() < prazo)
        r += Ler(20);
    return r;
}

} // namespace zv::test
