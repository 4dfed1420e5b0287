#pragma once

// The drawer's account of a run, from the till's journal (programa/Gaveta.h writes it): the payments each
// form took at the CONFIRMARs that went out, and the starts of each operator.

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string ResumoGaveta(const std::vector<std::string> &livro) {
    std::map<std::string, long> formas;
    std::map<std::string, long> operadores;
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string tipo;
        e >> tipo;
        if (tipo == "operador") {
            std::string op;
            e >> op;
            ++operadores[op];
        } else if (tipo == "g") {
            std::string qual, coo, op, quando, troco, resto;
            e >> qual >> coo >> op >> quando >> troco;
            std::getline(e >> std::ws, resto);
            std::istringstream f(resto);
            for (std::string par; std::getline(f, par, ';');)
                if (const auto igual = par.rfind('='); igual != std::string::npos)
                    ++formas[par.substr(0, igual)];
        }
    }
    std::string r = "payments typed at CONFIRMAR:";
    for (const auto &[forma, n] : formas)
        r += " " + forma + " " + std::to_string(n) + ",";
    r += " starts by operator:";
    for (const auto &[op, n] : operadores)
        r += " " + op + " " + std::to_string(n) + ",";
    r.pop_back();
    return r;
}

} // namespace zv::test::livro
