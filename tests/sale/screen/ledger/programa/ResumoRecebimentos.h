/*
 * Builds the SQL that sets the receipts' totalizer in CONFIG, and condenses a journal into one
 * sentence of counts. The two functions share no state. The account is a single pass in journal
 * order: a receipt's pending line is held under its number until its settling line says how it
 * ended, so the pending line has to come first.
 */
#pragma once

// The receivables receipts of a run (programa/Recebimentos.h makes them): the till's totalizer of receipts,
// as the test lays it out, and the run's account of them from the till's journal.

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

// The totalizer the till's receipt rows are kept under, and the store's settings row that names it (an
// empty one: none, as a store without it).
inline constexpr const char *kTotalizadorRecebimento = "RC";
inline std::vector<std::string>
SqlTotalizadorRecebimento(const std::string &totalizador = kTotalizadorRecebimento) {
    const std::string t = totalizador.empty() ? "NULL" : "'" + totalizador + "'";
    const std::string nome = totalizador.empty() ? "NULL" : "'RECEBIMENTO'";
    // The INSERT adds a row only when none has a null PARNOM; with no GROUP BY, its aggregate
    // still yields a row over an empty CONFIG, where CODIGO becomes 0 + 1 = 1.
    return {"UPDATE CONFIG SET TOTALIZADOR_NF_RECEBIMENTO = " + t +
                ", NOME_TOTALIZADOR_NF_RECEBIMENTO = " + nome + " WHERE PARNOM IS NULL",
            "INSERT INTO CONFIG (CODIGO, TOTALIZADOR_NF_RECEBIMENTO, NOME_TOTALIZADOR_NF_RECEBIMENTO) SELECT "
            "COALESCE(MAX(CODIGO), 0) + 1, " +
                t + ", " + nome +
                " FROM CONFIG HAVING COUNT(CASE WHEN PARNOM IS "
                "NULL THEN 1 END) = 0"};
}

inline std::string ResumoRecebimentos(const std::vector<std::string> &livro) {
    long titulos = 0, gravados = 0, ausentes = 0, varios = 0, dinheiro = 0, cartao = 0, quedas = 0, troco = 0,
         credito = 0, usaCredito = 0, semTotalizador = 0;
    std::map<std::string, std::string> pendentes;
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string tipo, n;
        e >> tipo >> n;
        titulos += tipo == "titulo";
        quedas += tipo == "receb_queda";
        // A later pending line with the same number replaces the earlier one.
        if (tipo == "receb_pendente")
            pendentes[n] = l;
        if (tipo != "receb_acerto")
            continue;
        const bool gravado = l.ends_with(" gravado");
        gravados += gravado;
        ausentes += !gravado;
        if (!gravado)
            continue;
        // With no pending line held, the text is empty: the amounts stay 0 and the receipt counts
        // as recorded, with no detail.
        std::istringstream p(pendentes[n]);
        std::string x, y, operador, quando, partes;
        long long emDinheiro = 0, emCartao = 0;
        p >> x >> y >> operador >> quando >> emDinheiro >> emCartao >> partes;
        dinheiro += emDinheiro > 0;
        cartao += emCartao > 0;
        // Two commas are needed: "a,b," counts as several, "a," does not.
        varios += std::count(partes.begin(), partes.end(), ',') > 1;
        troco += pendentes[n].find(" troco=") != std::string::npos;
        credito += pendentes[n].find(" credito=") != std::string::npos;
        // A negative amount among the parts marks a credit taken; searching only this word keeps "
        // totalizador=-" from matching.
        usaCredito += partes.find("=-") != std::string::npos;
        semTotalizador += pendentes[n].ends_with(" totalizador=-");
    }
    return std::to_string(titulos) + " titles laid out, " + std::to_string(gravados) +
           " receipts recorded (" + std::to_string(dinheiro) + " with cash, " + std::to_string(cartao) +
           " with a card, " + std::to_string(varios) + " of several titles, " + std::to_string(troco) +
           " with change, " + std::to_string(credito) + " leaving a credit, " + std::to_string(usaCredito) +
           " taking one, " + std::to_string(semTotalizador) + " without a totalizer), " +
           std::to_string(ausentes) + " not recorded, " + std::to_string(quedas) + " kills inside";
}

} // namespace zv::test::livro
