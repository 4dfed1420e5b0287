/*
 * Records the till's non-fiscal movements and tells, from a row's ECF and MOTIVO texts, by which
 * means a receivables receipt came in. The insert names every column once and binds every
 * parameter, whether the optional fields are filled or not. The lookup reads no database: it walks
 * a constant table and returns a pointer into it, valid for the whole run.
 */
#include "app/RegistroNaoFiscal.h"

#include "platform/db/Query.h"

#include <utility>

namespace zv::app {

using platform::db::Query;

// Both comparisons are exact. With ECF "NAO FISCAL", a MOTIVO of "BOLETO" gives the entry of type
// 10, while "boleto" or an empty text gives nullptr.
const MeioRecebimento *MeioDoRecebimento(const std::string &ecf, const std::string &motivo) {
    if (ecf != kEcfRecebimento)
        return nullptr;
    for (const auto &meio : kMeiosRecebimento)
        if (motivo == meio.nome)
            return &meio;
    return nullptr;
}

void GravarNaoFiscal(platform::db::Conexao &local, const RegistroNaoFiscal &r) {
    // Opened before the insert, so an exception from exec() leaves without reaching commit().
    platform::db::TransacaoUnidade t(local);
    Query q(local,
            "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, COO, GNF, GRG, "
            "CDC, DENOMINACAO, MOTIVO, EX, COD_SUP, CODVENDEDOR, COD_CAIXA, COD_OPERADOR) VALUES "
            "(:CODIGO, :ECF, :DATA, :HORA, :INDICE, :DESCRICAO, :VALOR, :COO, :GNF, :GRG, :CDC, "
            ":DENOMINACAO, :MOTIVO, :EX, :COD_SUP, :CODVENDEDOR, :COD_CAIXA, :COD_OPERADOR)");
    q.bind(":CODIGO", r.CODIGO)
        .bind(":ECF", r.ECF)
        .bind(":DATA", QVariant(r.DATA))
        .bind(":HORA", QVariant(r.HORA))
        .bind(":INDICE", r.INDICE)
        .bind(":DESCRICAO", r.DESCRICAO)
        .bind(":VALOR", r.VALOR.ToDouble())
        .bind(":DENOMINACAO", r.DENOMINACAO);
    // A new optional column needs its name in both lists of the INSERT and a pair in one of these
    // tables.
    const std::pair<const char *, const std::optional<std::string> *> textos[] = {
        {":COO", &r.COO}, {":GNF", &r.GNF}, {":GRG", &r.GRG}, {":CDC", &r.CDC}, {":MOTIVO", &r.MOTIVO}};
    for (const auto &[nome, valor] : textos)
        *valor ? q.bind(nome, **valor) : q.bindNull(nome);
    const std::pair<const char *, const std::optional<int> *> inteiros[] = {
        {":EX", &r.EX},
        {":COD_SUP", &r.COD_SUP},
        {":CODVENDEDOR", &r.CODVENDEDOR},
        {":COD_CAIXA", &r.COD_CAIXA},
        {":COD_OPERADOR", &r.COD_OPERADOR}};
    // The null carries the int type, so the parameter keeps its type even without a value.
    for (const auto &[nome, valor] : inteiros)
        *valor ? q.bind(nome, **valor) : q.bindNull(nome, QMetaType::Int);
    q.exec();
    t.commit();
}

} // namespace zv::app
