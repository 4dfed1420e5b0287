/*
 * Plays the scale's side of a serial line on its own thread. The loop gathers incoming bytes until
 * the trigger of the chosen request style appears, then writes the next reply; the streaming style
 * writes on a clock instead. The test thread swaps the reply list under the same mutex that guards
 * each pick.
 */
#include "SimuladorBalanca.h"

#include <chrono>

namespace zv::test {

SimuladorBalanca::SimuladorBalanca(const std::string &dispositivo, Pedido pedido)
    : extremo_(dispositivo), pedido_(pedido) {
    thread_ = std::thread([this] { executar(); });
}

SimuladorBalanca::~SimuladorBalanca() {
    parar_ = true;
    // The flag is tested once per pass of the loop, so the join waits for the pass in progress.
    thread_.join();
}

void SimuladorBalanca::Responder(std::vector<std::string> respostas) {
    std::lock_guard<std::mutex> trava(mutex_);
    respostas_ = std::move(respostas);
    indice_ = 0;
}

std::string SimuladorBalanca::proxima() {
    std::lock_guard<std::mutex> trava(mutex_);
    if (respostas_.empty())
        return {};
    // The index is held at the last entry: with 3 replies, the fifth call has index 4 and gets
    // entry 2.
    const std::string r = respostas_[std::min(indice_, respostas_.size() - 1)];
    ++indice_;
    return r;
}

void SimuladorBalanca::executar() {
    std::string recebido;
    auto ultimoEnvio = std::chrono::steady_clock::now();
    while (!parar_) {
        if (pedido_ == Pedido::Continuo) {
            recebido += extremo_.Ler(20);
            recebido.clear();
            if (std::chrono::steady_clock::now() - ultimoEnvio >= std::chrono::milliseconds(100)) {
                ultimoEnvio = std::chrono::steady_clock::now();
                const std::string r = proxima();
                if (!r.empty())
                    extremo_.Escrever(r);
            }
            continue;
        }
        recebido += extremo_.Ler(20);
        std::string gatilho;
        switch (pedido_) {
        case Pedido::Enq:
            gatilho = "\x05";
            break;
        case Pedido::LetraP:
            gatilho = "P";
            break;
        case Pedido::LetraW:
            gatilho = "W";
            break;
        // Only the final D05 triggers a reply; the byte 5 before it just waits in recebido.
        default:
            gatilho = "D05";
            break;
        }
        if (recebido.find(gatilho) == std::string::npos)
            continue;
        recebido.clear();
        ++pedidos_;
        const std::string r = proxima();
        if (!r.empty())
            extremo_.Escrever(r);
    }
}

} // namespace zv::test
