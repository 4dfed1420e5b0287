#pragma once

// The exchanges' account of a run, from the till's journal (programa/Trocas.h writes it): the exchanges
// recorded, the vouchers typed into an open coupon (and the kills right after), the spent or unknown ones
// typed, the sales that went out paying with one and TROCA chosen by hand.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string ResumoTrocas(const std::vector<std::string> &livro) {
    long trocas = 0, digitados = 0, quedas = 0, errados = 0, pagos = 0, aMao = 0, semJanela = 0;
    for (const auto &l : livro) {
        trocas += l.starts_with("troca ");
        digitados += l.starts_with("voucher ");
        quedas += l.starts_with("voucher_queda ");
        errados += l.starts_with("voucher_errado ");
        aMao += l.starts_with("troca_a_mao ");
        semJanela += l.starts_with("troca_sem_janela ");
        pagos += l.starts_with("g envio ") && l.find(" TROCA=") != std::string::npos;
    }
    return std::to_string(trocas) + " exchanges, " + std::to_string(digitados) + " vouchers typed (" +
           std::to_string(quedas) + " killed before CONFIRMAR), " + std::to_string(errados) +
           " spent or unknown typed, " + std::to_string(pagos) + " CONFIRMARs paying with one, " +
           std::to_string(aMao) + " TROCA chosen by hand, " + std::to_string(semJanela) +
           " exchanges whose window did not open";
}

} // namespace zv::test::livro
