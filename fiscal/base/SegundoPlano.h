#pragma once

#include <functional>
#include <future>
#include <memory>

namespace zv::base {

namespace detalhe {
// Hands the task (which raises nothing) to the thread; see ResultadoEmSegundoPlano.
void EntregarEmSegundoPlano(std::function<void()> tarefa);
} // namespace detalhe

// Runs the task on one thread kept for the program's life, for work that runs beside the caller's (a
// note's schema check while its file is flushed to disk): a thread started for each task would cost
// more than some tasks. The thread runs what it is handed one task at a time, in order; the task's result,
// or what it raised, comes through the future. Raises std::system_error when no thread can be started:
// the caller then does the work itself.
template <class R> std::future<R> ResultadoEmSegundoPlano(std::function<R()> tarefa) {
    auto pacote = std::make_shared<std::packaged_task<R()>>(std::move(tarefa));
    std::future<R> resultado = pacote->get_future();
    detalhe::EntregarEmSegundoPlano([pacote] { (*pacote)(); });
    return resultado;
}

} // namespace zv::base
