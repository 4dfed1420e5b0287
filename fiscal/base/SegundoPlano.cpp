#include "fiscal/base/SegundoPlano.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace zv::base {

namespace {

class Trabalhador {
public:
    Trabalhador() : thread_([this] { executar(); }) {}

    void Entregar(std::function<void()> tarefa) {
        std::lock_guard trava(mutex_);
        fila_.push_back(std::move(tarefa));
        cv_.notify_one();
    }

private:
    [[noreturn]] void executar() {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock trava(mutex_);
                cv_.wait(trava, [this] { return !fila_.empty(); });
                tarefa = std::move(fila_.front());
                fila_.pop_front();
            }
            tarefa();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> fila_;
    std::thread thread_; // last: it starts once the rest is built
};

} // namespace

void detalhe::EntregarEmSegundoPlano(std::function<void()> tarefa) {
    // Never destroyed: the thread waits on it until the process ends, and whoever handed it a task waits
    // for that task's result before going on. A child process made by fork has no such thread (and may
    // hold the lock as the parent left it): it starts one of its own.
    static std::mutex mutex;
    static Trabalhador *trabalhador = nullptr;
    static pid_t processo = 0;
    Trabalhador *alvo = nullptr;
    {
        std::lock_guard trava(mutex);
        if (!trabalhador || processo != ::getpid()) {
            trabalhador = new Trabalhador;
            processo = ::getpid();
        }
        alvo = trabalhador;
    }
    alvo->Entregar(std::move(tarefa));
}

} // namespace zv::base
