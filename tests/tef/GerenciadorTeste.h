#pragma once

// A file-exchange TEF manager for tests: it takes each request the till hands over, answers with a
// status file and, for operations that have one, a response file, as a real manager program does.
// Answers, delays and faults are scripted per request. It is written apart from the till's own field
// file code, so that the two check each other.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::test {

class GerenciadorTeste {
public:
    // What the manager does with one request.
    struct Roteiro {
        bool semStatus = false; // never answers (a manager that is not running)
        int atrasoStatusMs = 0;
        std::string headerStatus;     // a status for another operation
        int deslocamentoIdStatus = 0; // a status for another request number
        bool statusSemTrailer = false;
        bool respostaAntesDoStatus = false; // the response file is already there when the status arrives
        bool semResposta = false;
        int atrasoRespostaMs = 0;
        bool respostaVelhaAntes = false; // a stale response (older number) comes first
        bool pipeAntes = false;          // a pipe under the response's name comes first
        std::map<std::string, std::string> campos{{"009-000", "0"}}; // response fields, key "iii-sss"
    };

    // One request as received.
    struct Pedido {
        std::string header;
        long id = 0;
        std::map<std::string, std::string> campos;
        bool completo = false; // ended with the trailer "999-999 = 0"
    };

    GerenciadorTeste(std::string arqReq, std::string arqSTS, std::string arqResp);
    ~GerenciadorTeste();
    GerenciadorTeste(const GerenciadorTeste &) = delete;
    GerenciadorTeste &operator=(const GerenciadorTeste &) = delete;

    // Scripts for the next requests, in order; once used up every request gets `padrao`.
    void Programar(Roteiro r);
    Roteiro padrao;
    // When set (before the first request), chooses the answer of every request left unscripted; it runs on
    // the manager's thread.
    std::function<Roteiro(const Pedido &)> porPedido;

    std::vector<Pedido> Pedidos() const;
    // Waits (at most `limite`) until `n` requests have arrived.
    bool AguardarPedidos(size_t n, std::chrono::milliseconds limite = std::chrono::seconds(5)) const;

    // Writes a file atomically (temporary name, then rename), as the manager does.
    static void GravarAtomico(const std::string &nome, const std::string &conteudo);

private:
    void executar();
    void atender(const Pedido &p, const Roteiro &r);
    bool esperar(int ms);

    std::string arqReq_, arqSTS_, arqResp_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::deque<Roteiro> roteiros_;
    std::vector<Pedido> pedidos_;
    bool parar_ = false;
    std::thread thread_;
};

} // namespace zv::test
