#pragma once

// The exchanges' account of a run, from the till's journal (programa/Trocas.h writes it): the exchanges
// recorded, the vouchers typed into an open coupon and the sales that went out paying with one.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string ResumoTrocas(const std::vector<std::string> &livro) {
    long trocas = 0, digitados = 0, pagos = 0, semJanela = 0;
    for (const auto &l : livro) {
        trocas += l.starts_with("troca ");
        digitados += l.starts_with("voucher ");
        semJanela += l.starts_with("troca_sem_janela ") || l.starts_with("troca_lista ");
        pagos += l.starts_with("g envio ") && l.find(" TROCA=") != std::string::npos;
    }
    return std::to_string(trocas) + " exchanges, " + std::to_string(digitados) + " vouchers typed, " +
           std::to_string(pagos) + " CONFIRMARs paying with one, " + std::to_string(semJanela) +
           " exchanges the window did not take";
}

} // namespace zv::test::livro
