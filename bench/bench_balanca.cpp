// How long a scale reading keeps the till waiting: a silent scale must give up within the configured
// time-out plus the driver's fixed pauses (200 ms after the request, and for the models that keep asking
// one read of at least 1000 ms); an answering scale costs the pause plus the reply.
// The far end is a pseudo-terminal played by a thread of the benchmark.

#include "devices/FscBAL.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace zv::devices;

// A scale on the master side of a pseudo-terminal: answers each ENQ with the frame (none: silent).
class Escala {
public:
    explicit Escala(std::string quadro) : quadro_(std::move(quadro)) {
        char nome[256] = {};
        termios t{};
        cfmakeraw(&t);
        openpty(&mestre_, &escravo_, nome, &t, nullptr);
        porta_ = nome;
        thread_ = std::thread([this] {
            while (!parar_) {
                pollfd p{mestre_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0)
                    continue;
                char buf[256];
                const ssize_t n = read(mestre_, buf, sizeof buf);
                if (n > 0 && std::string(buf, static_cast<size_t>(n)).find('\x05') != std::string::npos &&
                    !quadro_.empty())
                    (void)!write(mestre_, quadro_.data(), quadro_.size());
            }
        });
    }
    ~Escala() {
        parar_ = true;
        thread_.join();
        close(escravo_);
        close(mestre_);
    }
    const std::string &Porta() const { return porta_; }

private:
    std::string quadro_;
    int mestre_ = -1, escravo_ = -1;
    std::string porta_;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

void lerPeso(benchmark::State &state, TFscBALModelo modelo, const std::string &quadro, int timeout) {
    Escala escala(quadro);
    TFscBAL bal;
    bal.SetModelo(modelo);
    bal.SetPorta(escala.Porta());
    bal.Ativar();
    for (auto _ : state)
        benchmark::DoNotOptimize(bal.LePeso(timeout));
    state.counters["timeout_ms"] = timeout;
}

void BM_BalancaMuda_Toledo(benchmark::State &s) {
    lerPeso(s, balToledo, "", 500);
}
void BM_BalancaMuda_Filizola(benchmark::State &s) {
    lerPeso(s, balFilizola, "", 500);
}
void BM_BalancaMuda_Toledo2180(benchmark::State &s) {
    lerPeso(s, balToledo2180, "", 500);
}
void BM_BalancaEstavel_Toledo(benchmark::State &s) {
    lerPeso(s, balToledo,
            "\x02"
            "001234\x03",
            500);
}
void BM_BalancaEstavel_Filizola(benchmark::State &s) {
    lerPeso(s, balFilizola,
            "\x02"
            "01.234\x03",
            500);
}

} // namespace

BENCHMARK(BM_BalancaMuda_Toledo)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BalancaMuda_Filizola)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BalancaMuda_Toledo2180)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BalancaEstavel_Toledo)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_BalancaEstavel_Filizola)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

BENCHMARK_MAIN();
