/*
 * Tells whether a sale would take a customer past the credit limit, using the limit in the till's
 * database and the open debt on the server. The local checks run first, so a code without digits,
 * a missing row or a limit of 0 ends the test without needing the server.
 */
#include "sale/LimiteConvenio.h"

#include "app/Utilitarios.h"
#include "platform/db/Query.h"

namespace zv::sale {

using platform::db::Query;

bool LimiteConvenioAtingido(platform::db::Conexao &local, platform::db::Conexao *servidor,
                            const std::string &destCodigo, double totalCupom) {
    const std::string digitos = app::SomenteNumeros(destCodigo);
    if (digitos.empty())
        return false;
    Query cliente(local, "select limite from cliente where codigo = :codigo");
    cliente.bind(":codigo", std::stoll(digitos)).exec();
    if (!cliente.next())
        return false;
    const double limite = cliente.real("limite");
    if (!(limite > 0))
        return false;

    if (!servidor)
        throw platform::db::EBancoDados("Sem conexão com o banco de dados do servidor.");
    // A connection dropped since start-up is opened afresh.
    if (!servidor->Aberta())
        servidor->Abrir();
    Query aberto(*servidor, "select sum(valor_atual) as Total from c000049 where codcliente = :codcli "
                            "AND SITUACAO = 1");
    aberto.bind(":codcli", app::CompletaZeros(digitos, 6)).exec();
    // SUM over no rows still returns one row holding NULL, which counts as 0 open debt.
    const double total = aberto.next() && !aberto.isNull("Total") ? aberto.real("Total") : 0;
    // Reaching the limit exactly is allowed: 60 open plus a sale of 40 against a limit of 100
    // gives false.
    return total + totalCupom > limite;
}

} // namespace zv::sale
