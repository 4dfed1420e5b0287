/*
 * Answers request files from a background thread. executar polls for the request, removes and
 * parses it, records it and picks a script: the next one queued by Programar, otherwise porPedido
 * if set, otherwise padrao. atender then turns the script into status and response files, with the
 * delays and irregularities it asks for. One mutex guards the queue, the records and the stop
 * flag, and one condition variable serves both tests waiting for requests and the destructor
 * cutting waits short.
 */
#include "GerenciadorTeste.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zv::test {

namespace {

std::string ler(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits each line at its first " = ", so a value may contain that text itself. Lines without it
// are skipped, a last line without CRLF is still read, and a repeated code keeps its last value.
std::map<std::string, std::string> campos(const std::string &texto) {
    std::map<std::string, std::string> r;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = texto.find("\r\n", i);
        if (fim == std::string::npos)
            fim = texto.size();
        const std::string linha = texto.substr(i, fim - i);
        if (const size_t p = linha.find(" = "); p != std::string::npos)
            r[linha.substr(0, p)] = linha.substr(p + 3);
        i = fim + 2;
    }
    return r;
}

// The map's key order puts 000-000 first and the 999-999 trailer last.
std::string texto(const std::map<std::string, std::string> &c) {
    std::string r;
    for (const auto &[k, v] : c)
        r += k + " = " + v + "\r\n";
    return r;
}

} // namespace

// The thread starts inside the initialiser list, so the members it uses must be declared before
// thread_.
GerenciadorTeste::GerenciadorTeste(std::string arqReq, std::string arqSTS, std::string arqResp)
    : arqReq_(std::move(arqReq)), arqSTS_(std::move(arqSTS)), arqResp_(std::move(arqResp)),
      thread_([this] { executar(); }) {}

GerenciadorTeste::~GerenciadorTeste() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a wait just about to begin cannot miss it.
        parar_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// Scripts are used in order, one per request of whatever kind, so an ATV uses one up as well.
void GerenciadorTeste::Programar(Roteiro r) {
    std::lock_guard lock(mutex_);
    roteiros_.push_back(std::move(r));
}

std::vector<GerenciadorTeste::Pedido> GerenciadorTeste::Pedidos() const {
    std::lock_guard lock(mutex_);
    return pedidos_;
}

// Returns false when the limit passes first. True means the requests were received, not yet
// answered, as executar notifies before calling atender.
bool GerenciadorTeste::AguardarPedidos(size_t n, std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limite, [&] { return pedidos_.size() >= n; });
}

void GerenciadorTeste::GravarAtomico(const std::string &nome, const std::string &conteudo) {
    // The inner block closes the stream before the rename, so the final name never shows a partly
    // written file.
    const std::string tmp = nome + ".gp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << conteudo;
    }
    std::filesystem::rename(tmp, nome);
}

// True when the full time went by, false as soon as the manager is being destroyed; callers stop
// on false.
bool GerenciadorTeste::esperar(int ms) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return parar_; });
}

void GerenciadorTeste::executar() {
    while (esperar(5)) {
        std::error_code ec;
        if (!std::filesystem::exists(arqReq_, ec))
            continue;
        // The till renames a finished request into place, so what is there is complete.
        const std::string bytes = ler(arqReq_);
        std::filesystem::remove(arqReq_, ec);
        Pedido p;
        p.campos = campos(bytes);
        // Indexing adds an empty entry when the code is absent, so a recorded request always has
        // 000-000 and 001-000.
        p.header = p.campos["000-000"];
        // A missing or non-numeric identification becomes 0.
        p.id = std::atol(p.campos["001-000"].c_str());
        // Complete means a trailer of exactly 0 and a CRLF as the very last bytes.
        p.completo = p.campos.count("999-999") && p.campos["999-999"] == "0" && bytes.size() >= 2 &&
                     bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
        Roteiro r;
        bool roteirizado = false;
        {
            std::lock_guard lock(mutex_);
            pedidos_.push_back(p);
            if (!roteiros_.empty()) {
                r = std::move(roteiros_.front());
                roteiros_.pop_front();
                roteirizado = true;
            } else {
                r = padrao;
            }
        }
        cv_.notify_all();
        // Called without the mutex held, so the callback can use Pedidos or Programar without
        // blocking itself.
        if (!roteirizado && porPedido)
            r = porPedido(p);
        atender(p, r);
    }
}

void GerenciadorTeste::atender(const Pedido &p, const Roteiro &r) {
    // Leaves the request with no answer at all, even if the script has a response.
    if (r.semStatus)
        return;
    const bool temResposta = !r.semResposta && p.header != "ATV" && p.header != "CNF" && p.header != "NCN";
    std::map<std::string, std::string> resposta = r.campos;
    // These three are set after copying the script's fields and override them, so a script cannot
    // change them in the response.
    resposta["000-000"] = p.header;
    resposta["001-000"] = std::to_string(p.id);
    resposta["999-999"] = "0";
    if (temResposta && r.respostaAntesDoStatus)
        GravarAtomico(arqResp_, texto(resposta));

    // A stop during the delay abandons the answer.
    if (r.atrasoStatusMs && !esperar(r.atrasoStatusMs))
        return;
    // Only the status is altered: with an offset of 1, request 77 gets a status for 78 while the
    // response keeps 77.
    std::map<std::string, std::string> status{
        {"000-000", r.headerStatus.empty() ? p.header : r.headerStatus},
        {"001-000", std::to_string(p.id + r.deslocamentoIdStatus)},
    };
    if (!r.statusSemTrailer)
        status["999-999"] = "0";
    GravarAtomico(arqSTS_, texto(status));

    if (!temResposta || r.respostaAntesDoStatus)
        return;
    // The wait is bounded at 400 turns of 5 ms, about 2 seconds, after which the sequence carries
    // on even if the pipe is still there.
    if (r.pipeAntes) {
        ::mkfifo(arqResp_.c_str(), 0660);
        // Never written to: a till that opened it would wait for ever. Once it is gone the response comes.
        for (int i = 0; i < 400 && std::filesystem::exists(std::filesystem::symlink_status(arqResp_)); ++i)
            if (!esperar(5))
                return;
    }
    if (r.respostaVelhaAntes) {
        auto velha = resposta;
        // One less than the request's identification, so it cannot match: 76 for request 77.
        velha["001-000"] = std::to_string(p.id - 1);
        GravarAtomico(arqResp_, texto(velha));
        // The till reads the stale file and deletes it; only then does the right one come.
        for (int i = 0; i < 400 && std::filesystem::exists(arqResp_); ++i)
            if (!esperar(5))
                return;
    }
    if (r.atrasoRespostaMs && !esperar(r.atrasoRespostaMs))
        return;
    GravarAtomico(arqResp_, texto(resposta));
}

} // namespace zv::test
