/*
 * Builds one SELECT from the requested column names and returns the values under the names the
 * caller used, after checking each name against the local schema.
 */
#include "sale/ParametrosCaixa.h"

#include "app/EsquemaLocal.h"
#include "platform/db/Query.h"

namespace zv::sale {

std::map<std::string, int> LerParametrosCaixa(platform::db::Conexao &conexao,
                                              const std::vector<std::string> &colunas, int codCaixa) {
    const app::TabelaEsquema *tabela = app::TabelaLocal("PARAMETROS");
    const app::ColunaEsquema *chave = tabela ? tabela->coluna("COD_CAIXA") : nullptr;
    if (!tabela || !chave)
        throw platform::db::EBancoDados("Tabela PARAMETROS desconhecida");
    std::string lista;
    for (const auto &nome : colunas) {
        const app::ColunaEsquema *c = tabela->coluna(nome);
        if (!c)
            throw platform::db::EBancoDados("Nome de tabela ou coluna desconhecido: PARAMETROS." + nome);
        // A column name cannot be bound as a parameter, so the schema's own spelling goes into the
        // text; only the till code is bound.
        lista += (lista.empty() ? "" : ", ") + std::string(c->nome);
    }
    std::map<std::string, int> valores;
    // Filled first, so a missing row still returns an entry for each requested name.
    for (const auto &nome : colunas)
        valores[nome] = 0;
    if (colunas.empty())
        return valores;
    platform::db::Query q(conexao,
                          "SELECT " + lista + " FROM " + tabela->nome + " WHERE " + chave->nome + " = :cod");
    q.bind(":cod", codCaixa).exec();
    if (!q.next())
        return valores;
    // Values are read by position, which matches because the select list was built in this same
    // order.
    for (size_t i = 0; i < colunas.size(); ++i) {
        const QVariant v = q.value(static_cast<int>(i));
        valores[colunas[i]] = v.isNull() ? 0 : v.toInt();
    }
    return valores;
}

} // namespace zv::sale
