#pragma once

// The promotions by product the ledger's back office sends in its import file (the till's own import
// reads it from "rcv" before the run): each applies to every whole entry quantity of its product among
// the live items, and the file gives that quantity for one and leaves it out for the other (one unit
// then). Their period starts at the run's first minute and goes on for as long as a run's clock goes,
// written in the till's own zone. Amounts in ten-thousandths of a real, as Modelo.h keeps them.

#include <string>

namespace zv::test::livro {

struct PromocaoImportada {
    const char *id, *produto;
    long long qtEntrada; // in units; 0: the file gives none
    int tipoDesc;        // 0: an amount off each entry; 1: a percentage of the unit price off each entry
    long long desconto;  // in hundredths (of a real or of a percent)
};
inline constexpr PromocaoImportada kPromocoesImportadas[] = {
    {"91", "6", 2, 0, 150}, // CAFE MOIDO: 1,50 off every two
    // ARROZ TIPO 1 5KG: 2,00 off each one. An amount, not a percentage: a document's prices have any cents,
    // and a percentage of them falls between cents, where the till's binary sum may go either way.
    {"92", "1", 0, 0, 200},
};

// The import file's promotions section, its period from `inicio` to `fim` (ISO 8601 with the offset).
inline std::string SecaoPromocoesImportadas(const std::string &inicio, const std::string &fim) {
    std::string r;
    for (const auto &p : kPromocoesImportadas) {
        const std::string desconto =
            std::to_string(p.desconto / 100) + "." + std::to_string(100 + p.desconto % 100).substr(1);
        r += std::string("<p><id>") + p.id + "</id><descricao>PROMOCAO " + p.id +
             "</descricao><tipo>1</tipo><tipo_entrada>0</tipo_entrada><entrada>" + p.produto +
             "</entrada><tipo_desconto>" + std::to_string(p.tipoDesc) + "</tipo_desconto><desconto>" +
             desconto + "</desconto>" +
             (p.qtEntrada > 0 ? "<qt_entrada>" + std::to_string(p.qtEntrada) + "</qt_entrada>" : "") +
             "<data_inicio>" + inicio + "</data_inicio><data_fim>" + fim +
             "</data_fim><data_indeterminada>false</data_indeterminada></p>";
    }
    return r;
}

// Their discount over the live items (a map of item models by number, each with `codigo`, `milesimos`,
// `preco` in cents and `cancelado`): for each, the whole entries among its product's items, each taking
// its amount off, or its percentage of the last such item's price.
template <class Itens> long long DescontoPromocoesImportadas(const Itens &itens) {
    long long soma = 0;
    for (const auto &p : kPromocoesImportadas) {
        long long q = 0, preco = 0;
        for (const auto &[n, i] : itens)
            if (!i.cancelado && i.codigo == p.produto) {
                q += i.milesimos;
                preco = i.preco;
            }
        const long long entradas = q / (1000 * (p.qtEntrada > 0 ? p.qtEntrada : 1));
        soma += entradas * (p.tipoDesc == 0 ? p.desconto * 100 : preco * 100 * p.desconto / 10000);
    }
    return soma;
}

} // namespace zv::test::livro
