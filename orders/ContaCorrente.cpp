/*
 * Reads the bank accounts of c000041, draws numbers from the counters in c000000 and appends
 * credit entries to c000042. Both account lookups go through one column list and one row mapper,
 * so they fill the same fields. An entry first draws its code from the counter and is then
 * inserted under it.
 */
#include "orders/ContaCorrente.h"

#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QVariant>

namespace zv::orders {

using platform::db::Query;

namespace {

// Ends in a space because each query appends its own WHERE or ORDER BY.
const char *const kColunas = "SELECT codigo, conta, banco, agencia, titular FROM c000041 ";

// Values go in by position, so their order must follow the fields of ContaCorrente.
ContaCorrente conta(const Query &q) {
    return {q.texto("codigo"), q.texto("conta"), q.texto("banco"), q.texto("agencia"), q.texto("titular")};
}

} // namespace

std::vector<ContaCorrente> ContasCorrentes(platform::db::Conexao &servidor) {
    Query q(servidor, std::string(kColunas) + "ORDER BY conta");
    q.exec();
    std::vector<ContaCorrente> r;
    while (q.next())
        r.push_back(conta(q));
    return r;
}

std::optional<ContaCorrente> ContaPorNumero(platform::db::Conexao &servidor, const std::string &numero) {
    Query q(servidor, std::string(kColunas) + "WHERE conta = :CONTA ORDER BY conta");
    q.bind(":CONTA", numero).exec();
    if (!q.next())
        return std::nullopt;
    return conta(q);
}

std::string ProximoCodigo(platform::db::Conexao &servidor, const std::string &tabela, int digitos) {
    // The locked read and the update in one transaction: the receipt's when it runs inside one, else its
    // own (on Firebird a lock read in a statement's own transaction makes the update conflict with it).
    platform::db::TransacaoUnidade t(servidor);
    Query q(servidor,
            platform::db::ComBloqueio(servidor, "SELECT sequencia FROM c000000 WHERE codigo = :CODIGO"));
    q.bind(":CODIGO", tabela).exec();
    if (!q.next())
        throw platform::db::EBancoDados("Código de sequência não encontrado na tabela de códigos.");
    long long sequencia = q.inteiro("sequencia");
    // A counter at zero or below starts over: 1 is handed out and 2 is stored.
    if (sequencia <= 0)
        sequencia = 1;
    // The column holds the next code to hand out, not the last one used: 41 with six digits
    // returns "000041" and leaves 42.
    Query(servidor, "UPDATE c000000 SET sequencia = :PROXIMA WHERE codigo = :CODIGO")
        .bind(":PROXIMA", sequencia + 1)
        .bind(":CODIGO", tabela)
        .exec();
    t.commit();
    std::string codigo = std::to_string(sequencia);
    // Pads but does not cut: 1234567 with six digits keeps its seven characters.
    if (static_cast<int>(codigo.size()) < digitos)
        codigo.insert(0, static_cast<size_t>(digitos) - codigo.size(), '0');
    return codigo;
}

std::string GravarLancamentoBanco(platform::db::Conexao &servidor, const LancamentoBanco &l) {
    Query plano(servidor, "SELECT plano_recebto_crediario FROM c000001 ORDER BY codigo");
    plano.exec();
    // Without a configuration row the entry is still written, with an empty account plan.
    const std::string codconta = plano.next() ? plano.texto("plano_recebto_crediario") : std::string();
    const std::string codigo = ProximoCodigo(servidor, "000042", 6);
    // The value leaves cents here: 12345 is stored as 123.45.
    Query(servidor, "INSERT INTO c000042 (codigo, data, codcontacorrente, valor, documento, historico, tipo, "
                    "codconta) VALUES (:CODIGO, :DATA, :CONTA, :VALOR, :DOCUMENTO, :HISTORICO, 'C', :PLANO)")
        .bind(":CODIGO", codigo)
        .bind(":DATA", QVariant(l.data))
        .bind(":CONTA", l.codcontacorrente)
        .bind(":VALOR", static_cast<double>(l.valor) / 100.0)
        .bind(":DOCUMENTO", l.documento)
        .bind(":HISTORICO", l.historico)
        .bind(":PLANO", codconta)
        .exec();
    return codigo;
}

} // namespace zv::orders
