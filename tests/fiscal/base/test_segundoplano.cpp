#include "fiscal/base/SegundoPlano.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using zv::base::ResultadoEmSegundoPlano;

// The tasks run away from the caller's thread, in the order handed over, and what one raises comes back
// through its future without stopping those after it.
TEST(SegundoPlano, TarefasEmOrdemComResultadoOuErro) {
    std::vector<int> ordem;
    std::vector<std::future<std::thread::id>> feitas;
    for (int i = 0; i < 5; ++i)
        feitas.push_back(ResultadoEmSegundoPlano<std::thread::id>([i, &ordem] {
            ordem.push_back(i);
            return std::this_thread::get_id();
        }));
    auto erro = ResultadoEmSegundoPlano<int>([]() -> int { throw std::runtime_error("falhou"); });
    auto depois = ResultadoEmSegundoPlano<std::string>([] { return std::string("ainda"); });

    for (auto &f : feitas)
        EXPECT_NE(f.get(), std::this_thread::get_id());
    EXPECT_EQ(ordem, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_THROW(erro.get(), std::runtime_error);
    EXPECT_EQ(depois.get(), "ainda");
}

// A child made by fork has none of the parent's threads: its tasks still run, on a thread of its own.
TEST(SegundoPlano, FilhoDeForkTemSeuProprioTrabalhador) {
    ASSERT_EQ(ResultadoEmSegundoPlano<int>([] { return 1; }).get(), 1);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::alarm(10); // a task never run would hang the child, not the test
        const int r = ResultadoEmSegundoPlano<int>([] { return 42; }).get();
        ::_exit(r == 42 ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado)) << "o filho não terminou sozinho (sinal " << WTERMSIG(estado) << ")";
    EXPECT_EQ(WEXITSTATUS(estado), 0);
}
