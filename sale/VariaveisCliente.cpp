/*
 * Turns a customer row into name and text pairs by walking a fixed table of report variables and
 * columns.
 */
#include "sale/VariaveisCliente.h"

#include "platform/db/Query.h"

namespace zv::sale {

std::vector<std::pair<std::string, std::string>> VariaveisCliente(const platform::db::Query *cliente) {
    // The left name is what the report gets, the right one the column read; they can differ, as
    // numero comes from END_NUM. The table's order is the order of the result.
    static constexpr std::pair<const char *, const char *> kColunas[] = {{"nome", "NOME"},
                                                                         {"cpf", "CPF"},
                                                                         {"endereco", "ENDERECO"},
                                                                         {"numero", "END_NUM"},
                                                                         {"complemento", "COMPLEMENTO"},
                                                                         {"bairro", "BAIRRO"},
                                                                         {"cidade", "CIDADE"},
                                                                         {"cep", "CEP"},
                                                                         {"telefone1", "TELEFONE1"},
                                                                         {"telefone2", "TELEFONE2"},
                                                                         {"telefone3", "TELEFONE3"}};
    std::vector<std::pair<std::string, std::string>> v;
    // The null test sits inside the loop so that without a customer all eleven names are still
    // returned, each with an empty text.
    for (const auto &[variavel, coluna] : kColunas)
        v.emplace_back(variavel, cliente ? cliente->texto(coluna) : std::string());
    return v;
}

} // namespace zv::sale
