#pragma once

// The back-office outages' account of a run, from the till's journal (programa/QuedaRetaguarda.h writes
// it): the outages, the hand-overs and CONFIRMARs the cashier tried while the back office was out, and
// the documents the till's record kept for it until it came back.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string ResumoQuedas(const std::vector<std::string> &livro) {
    long quedas = 0, entregas = 0, confirmar = 0, ate = -1;
    std::set<std::string> pendentes;
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string x, acao;
        long passo = 0;
        e >> x;
        if (x == "retaguarda_fora") {
            ++quedas;
            e >> passo >> ate;
        } else if (x == "retaguarda_volta")
            ate = -1;
        else if (x == "pendente_queda")
            pendentes.insert(l);
        else if (x == "passo" && e >> passo >> acao && passo <= ate) {
            const std::string nome = acao.substr(0, acao.find('+'));
            entregas += nome == "prevenda" || nome == "mesa";
            confirmar += nome == "confirmar";
        }
    }
    return std::to_string(quedas) + " back-office outages (" + std::to_string(entregas) + " hand-overs and " +
           std::to_string(confirmar) + " CONFIRMARs while out, " + std::to_string(pendentes.size()) +
           " documents kept for it by the till's record)";
}

} // namespace zv::test::livro
