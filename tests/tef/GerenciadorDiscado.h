/*
 * Plays the answering side of a file exchange from a background thread that looks for a request
 * every 20 ms. Each request uses up one Passo from the queue, or a default Passo when the queue is
 * empty, and that step decides whether the request is taken and which status and response files
 * follow. The queue and the recorded requests are shared with the test under one mutex. The folder
 * passed in is a plain prefix and must end with a separator. Destruction raises a stop flag that
 * the waiting loops check, then joins the thread.
 */
#pragma once

// A far side that plays the dial-up TEF manager program in a folder: it takes each request from REQ,
// answers the status and the response in RESP as scripted, and keeps what it got.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::test::discado {

namespace fs = std::filesystem;

inline std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Writes under a side name and renames it into place, so a reader polling the final name finds
// either no new file or a complete one. An existing file of that name is replaced.
inline void gravar(const std::string &arquivo, const std::string &texto) {
    { std::ofstream(arquivo + ".w", std::ios::binary) << texto; }
    fs::rename(arquivo + ".w", arquivo);
}

inline std::string campo(const std::string &texto, const std::string &codigo) {
    const auto p = texto.find(codigo + " = ");
    if (p == std::string::npos)
        return {};
    const auto fim = texto.find("\r\n", p);
    // The 10 is a seven-character code plus the three of " = ", so "001-000 = 77" yields "77";
    // codes must have that length. Without a closing CRLF the count becomes huge and substr takes
    // the rest of the text.
    return texto.substr(p + 10, fim - p - 10);
}

// One answer of the manager to one request.
struct Passo {
    // When false, the manager also stops answering for the rest of its life.
    bool consome = true;     // takes the request (false: leaves it in REQ)
    bool status = true;      // writes IntPos.Sts
    std::string outroHeader; // a status naming another header
    // An offset added to the request's identification: 1 turns 77 into 78.
    int outraId = 0;         // a status naming another identification
    bool resposta = true;    // answers ADM, CRT, CHQ and CNC
    bool antiga = false;     // an older response first
    // Goes out unchanged as field 009-000 of the response.
    std::string situacao = "0";
    bool vias = true;
    int parcelas = 0;
    bool pipe = false; // a pipe under the response's name first, the response once the till removed it
};

class Gerenciador {
public:
    explicit Gerenciador(std::string pasta) : p_(std::move(pasta)) {
        fs::create_directories(p_ + "REQ");
        fs::create_directories(p_ + "RESP");
        ::chmod(p_.c_str(), 0770);
        ::chmod((p_ + "REQ").c_str(), 0770);
        ::chmod((p_ + "RESP").c_str(), 0770);
        // Started in the body, not the initialiser list, because t_ is declared before the flags,
        // mutex and queues that the thread uses.
        t_ = std::thread([this] { laco(); });
    }
    ~Gerenciador() {
        // The flag must be set before the join, or laco would never return.
        fim_ = true;
        t_.join();
    }
    // Replaces the steps still queued instead of adding to them.
    void roteiro(std::deque<Passo> passos) {
        std::lock_guard l(m_);
        passos_ = std::move(passos);
    }
    // Returns a copy of the raw request texts, so the caller can go through it while the thread
    // records more.
    std::vector<std::string> pedidos() {
        std::lock_guard l(m_);
        return pedidos_;
    }
    std::vector<std::string> headers() {
        std::vector<std::string> h;
        for (const auto &p : pedidos())
            h.push_back(campo(p, "000-000"));
        return h;
    }

private:
    void laco() {
        const std::string req = p_ + "REQ/IntPos.001";
        while (!fim_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::error_code ec;
            if (!fs::exists(req, ec) || parado_)
                continue;
            const std::string pedido = ler(req);
            // Keeps its defaults when no step is queued: take the request, write the status and
            // approve with vouchers.
            Passo passo;
            {
                std::lock_guard l(m_);
                if (!passos_.empty()) {
                    passo = passos_.front();
                    passos_.pop_front();
                }
                // Recorded before any answer is written, so a test that has seen the answer also
                // finds the request here.
                pedidos_.push_back(pedido);
            }
            if (!passo.consome) {
                // The request stays in REQ, and without this flag each turn would read and record
                // it again. Nothing clears it.
                parado_ = true;
                continue;
            }
            fs::remove(req, ec);
            const std::string header = campo(pedido, "000-000");
            // Each request taken must carry a number in 001-000, since stoi throws on an empty or
            // non-numeric text.
            const int id = std::stoi(campo(pedido, "001-000"));
            if (passo.status)
                gravar(p_ + "RESP/IntPos.Sts",
                       "000-000 = " + (passo.outroHeader.empty() ? header : passo.outroHeader) +
                           "\r\n001-000 = " + std::to_string(id + passo.outraId) + "\r\n999-999 = 0\r\n");
            // Other headers, such as a confirmation, get a status at most.
            if (!passo.resposta ||
                !(header == "ADM" || header == "CRT" || header == "CHQ" || header == "CNC"))
                continue;
            const std::string resp = p_ + "RESP/IntPos.001";
            if (passo.pipe) {
                ::mkfifo(resp.c_str(), 0660);
                // symlink_status looks at the name without opening the pipe, which could block.
                // The loop ends when the till removes the name or the manager is stopped.
                while (fs::exists(fs::symlink_status(resp, ec)) && !fim_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (passo.antiga) {
                // Carries the previous identification, 76 for request 77. The wait that follows
                // keeps the right response from replacing it before the till has removed it.
                gravar(resp, resposta(header, id - 1, passo, pedido));
                while (fs::exists(resp, ec) && !fim_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            gravar(resp, resposta(header, id, passo, pedido));
        }
    }
    static std::string resposta(const std::string &header, int id, const Passo &passo,
                                const std::string &pedido) {
        std::string r = "000-000 = " + header + "\r\n001-000 = " + std::to_string(id) +
                        "\r\n002-000 = " + campo(pedido, "002-000") +
                        "\r\n003-000 = " + campo(pedido, "003-000") + "\r\n009-000 = " + passo.situacao +
                        "\r\n010-000 = REDECARD\r\n012-000 = 123456\r\n";
        // Each instalment adds a group of three fields with its number as suffix: the second gives
        // 019-002 = 15012022, 020-002 = 617 and 021-002 = 2.
        if (passo.parcelas > 0) {
            r += "018-000 = " + std::to_string(passo.parcelas) + "\r\n";
            for (int i = 1; i <= passo.parcelas; ++i) {
                char linha[96];
                std::snprintf(linha, sizeof linha,
                              "019-%03d = 1501202%d\r\n020-%03d = 617\r\n021-%03d = 2\r\n", i, i, i, i);
                r += linha;
            }
        }
        r += "027-000 = REF1\r\n";
        // Without vouchers the copy count is 0 and the 029 lines are left out.
        if (passo.vias)
            r += "028-000 = 2\r\n029-001 = \"COMPROVANTE REDECARD\"\r\n029-002 = \"VALOR 12,34\"\r\n";
        else
            r += "028-000 = 0\r\n";
        r += "030-000 = TRANSACAO APROVADA\r\n999-999 = 0\r\n";
        return r;
    }

    std::string p_;
    std::thread t_;
    // Atomic because the destructor sets fim_ from another thread while laco polls it.
    std::atomic<bool> fim_{false}, parado_{false};
    std::mutex m_;
    std::deque<Passo> passos_;
    std::vector<std::string> pedidos_;
};

} // namespace zv::test::discado
