#pragma once

// The PayGo Web client on the stand-in library, loaded by path from its build folder, with a working
// folder holding the scenario, and a host that answers menus, fields and PIN-pad waits from a script and
// records what it was shown.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "tef/FscTEFPGWebAPI.h"

namespace zv::test {

inline std::string pastaDaBiblioteca(const char *arquivo) {
    return std::filesystem::path(arquivo).parent_path().string();
}

inline std::string lerTexto(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline size_t contar(const std::string &texto, const std::string &trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

// Tasks the idle timer hands to the "main thread", run when the test pumps.
class ExecutorTeste {
public:
    tef::TFscTEFPGWebAPI *api = nullptr;
    base::TFscThreadTimer::TExecutor executor() {
        return [this](const std::function<void()> &tarefa) {
            std::unique_lock lk(m_);
            bool feito = false;
            tarefas_.push_back([&] {
                tarefa();
                feito = true;
            });
            cv_.notify_all();
            cv_.wait(lk, [&] { return feito || parar_; });
        };
    }
    // Runs what arrives during the given time, on this thread.
    void bombear(std::chrono::milliseconds tempo) {
        const auto fim = std::chrono::steady_clock::now() + tempo;
        std::unique_lock lk(m_);
        while (std::chrono::steady_clock::now() < fim) {
            cv_.wait_until(lk, fim, [&] { return !tarefas_.empty(); });
            while (!tarefas_.empty()) {
                auto t = std::move(tarefas_.front());
                tarefas_.pop_front();
                threads.push_back(std::this_thread::get_id());
                lk.unlock();
                t();
                lk.lock();
                cv_.notify_all();
            }
        }
    }
    // Lets a waiting timer thread go, so that the client can be destroyed.
    void liberar() {
        std::lock_guard lk(m_);
        parar_ = true;
        cv_.notify_all();
    }
    std::vector<std::thread::id> threads;

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tarefas_;
    bool parar_ = false;
};

// What the operator and the customer see, and what the test answers.
struct HostPGWeb {
    std::vector<std::string> mensagens; // "tmOperador:texto"
    std::vector<std::string> titulos;   // of the fields asked, in order
    std::vector<std::string> qrcodes;
    std::vector<std::string> log;
    std::deque<int> itensMenu;         // -1 cancels; empty: the initial item
    std::deque<std::string> respostas; // "<ESC>" cancels
    int cancelarPinPadNaVez = 0;       // cancels at that call of OnAguardaPinPad (1 = first)
    int esperasPinPad = 0;

    void ligar(tef::TFscTEFPGWebAPIExibeMenu &menu, tef::TFscTEFPGWebAPIObtemCampo &campo,
               tef::TFscTEFPGWebAPIExibeMensagem &msg, tef::TFscTEFPGWebAPIAguardaPinPad &pinpad) {
        using namespace tef;
        menu = [this](const std::string &titulo, const std::vector<std::string> &, int &item,
                      bool &cancelado) {
            titulos.push_back(titulo);
            if (itensMenu.empty())
                return;
            item = itensMenu.front();
            itensMenu.pop_front();
            cancelado = item < 0;
        };
        campo = [this](const TFscTEFPGWebAPIDefinicaoCampo &def, std::string &resposta, bool &,
                       bool &cancelado) {
            titulos.push_back(def.Titulo);
            if (respostas.empty() || respostas.front() == "<ESC>") {
                cancelado = true;
                if (!respostas.empty())
                    respostas.pop_front();
                return;
            }
            resposta = respostas.front();
            respostas.pop_front();
        };
        msg = [this](const std::string &texto, TFscTEFPGWebAPITerminalMensagem terminal, int) {
            if (!texto.empty())
                mensagens.push_back(std::string(NomeTerminalMensagem(terminal)) + ":" + texto);
        };
        pinpad = [this](TFscTEFPGWebAPIOperacaoPinPad, bool &cancelar) {
            ++esperasPinPad;
            cancelar = esperasPinPad == cancelarPinPadNaVez;
        };
    }

    void ligar(tef::TFscTEFPGWebAPI &api) {
        ligar(api.OnExibeMenu, api.OnObtemCampo, api.OnExibeMensagem, api.OnAguardaPinPad);
        api.OnExibeQRCode = [this](const std::string &dados) { qrcodes.push_back(dados); };
        api.OnGravarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    bool mostrou(const std::string &trecho) const {
        for (const auto &m : mensagens)
            if (m.find(trecho) != std::string::npos)
                return true;
        return false;
    }
    std::string logTexto() const {
        std::string t;
        for (const auto &l : log)
            t += l + "\n";
        return t;
    }
};

// A client on a fresh working folder with the scenario given.
struct CenarioPGWeb {
    TempDir dir;
    ExecutorTeste executor;
    HostPGWeb host;
    std::unique_ptr<tef::TFscTEFPGWebAPI> api;

    explicit CenarioPGWeb(const std::string &cenario, const char *biblioteca = PGWEBLIB_COMPLETA) {
        std::filesystem::create_directories(pasta());
        std::ofstream(pasta() + "/scenario.txt", std::ios::binary) << cenario;
        api = std::make_unique<tef::TFscTEFPGWebAPI>(executor.executor());
        executor.api = api.get();
        host.ligar(*api);
        api->SetPathLib(pastaDaBiblioteca(biblioteca));
        api->SetDiretorioTrabalho(pasta());
    }
    ~CenarioPGWeb() {
        executor.liberar();
        api.reset();
    }

    std::string pasta() const { return dir / "pgweb"; }
    std::string diario() const { return lerTexto(pasta() + "/journal.txt"); }
};

} // namespace zv::test
