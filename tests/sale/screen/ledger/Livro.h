#pragma once

// The sale's ledger checked as a whole: what the test program driving the till (programa/livro_caixa.cpp)
// and the test that starts, kills and restarts it (test_livro.cpp) share on the data root.
//
// The till's journal (livro.txt) holds one line per event: "inicio <passo>" before a step, "passo <passo>"
// after it, "venda <COO> <centavos> <passo>" for each sale recorded with the amount the cashier paid,
// "cancelamento <passo>" for each coupon cancelled, "SANGRIA <centavos> <quando>" / "SUPRIMENTO <centavos>
// <quando>" for the cash movements, "abre <COO> <passo>" when a coupon is first seen open, the cashier's
// account of the open coupon ("m item", "m desc", "m canc", "m envio"; see Modelo.h and the program),
// "violacao <texto>" for the first invariant broken. A step begun and never finished was cut by a kill: the
// restart goes on with the next one.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string Raiz() {
    const char *raiz = std::getenv("ZORVANA_HOME");
    return raiz ? raiz : "";
}
inline std::string ArquivoLivro() {
    return Raiz() + "/livro.txt";
}

inline std::vector<std::string> Linhas(const std::string &arquivo) {
    std::ifstream f(arquivo);
    std::vector<std::string> l;
    for (std::string s; std::getline(f, s);)
        if (!s.empty())
            l.push_back(s);
    return l;
}

inline void Anotar(const std::string &linha) {
    std::ofstream(ArquivoLivro(), std::ios::app) << linha << '\n';
}

// The draws of one step: the same seed and step give the same draws, whatever ran before (a restart
// after a kill draws the next step as the uninterrupted run would have).
inline std::mt19937_64 Sorteio(uint64_t semente, long passo, uint64_t canal = 0) {
    std::seed_seq s{static_cast<uint32_t>(semente), static_cast<uint32_t>(semente >> 32),
                    static_cast<uint32_t>(passo), static_cast<uint32_t>(canal)};
    return std::mt19937_64(s);
}

inline long VariavelInteira(const char *nome, long padrao) {
    const char *v = std::getenv(nome);
    return v && *v ? std::atol(v) : padrao;
}

} // namespace zv::test::livro
