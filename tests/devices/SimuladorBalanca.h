#pragma once

#include "SocatPty.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::test {

// How a scale model is asked for its weight.
enum class Pedido {
    Enq,      // byte 5
    LetraP,   // "P"
    LetraW,   // "W"
    EnqD05,   // byte 5, then "D05"
    Continuo, // no request: the scale sends a frame every 100 ms by itself
};

// Plays a scale on the far end of a pseudo-terminal: answers each request (or streams) with the
// current reply. A list of replies is used in order, one per request, the last one repeating; an
// empty list is a silent scale.
class SimuladorBalanca {
public:
    SimuladorBalanca(const std::string &dispositivo, Pedido pedido);
    ~SimuladorBalanca();

    void Responder(std::vector<std::string> respostas);
    int PedidosRecebidos() const { return pedidos_; }
    // Writes bytes now, unasked.
    void EnviarAgora(const std::string &dados) { extremo_.Escrever(dados); }

private:
    void executar();
    std::string proxima();

    ExtremoPty extremo_;
    Pedido pedido_;
    std::mutex mutex_;
    std::vector<std::string> respostas_;
    size_t indice_ = 0;
    std::atomic<int> pedidos_{0};
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

} // namespace zv::test
