/*
 * Checks when a credit sale goes over the customer's limit. The limit comes from the till's own
 * database and the open receivables from a second one, created here beside it, so the call takes
 * both connections.
 */
#include "sale/LimiteConvenio.h"

#include "app/BancoTeste.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace zv::sale {
namespace {

using platform::db::Conexao;
using platform::db::EBancoDados;

TEST(LimiteConvenio, OpenReceivablesPlusTheSaleAgainstTheLimit) {
    test::BancoTeste b;
    // The same customer is 12 here and '000012' in the receivables, so the padded code passed
    // below has to match both.
    b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, LIMITE) VALUES (12, 'JOSE', 500)");
    b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, LIMITE) VALUES (13, 'ANA', 0)");

    platform::db::ParametrosConexao p = b.conexao->parametros();
    p.banco = b.pasta() + "/retaguarda.fdb";
    p.criarSeFaltar = true;
    Conexao servidor(p);
    servidor.Abrir();
    servidor.Executar(
        "CREATE TABLE C000049 (CODCLIENTE VARCHAR(6), VALOR_ATUAL NUMERIC(15,2), SITUACAO INTEGER)");
    servidor.Executar("INSERT INTO C000049 VALUES ('000012', 300, 1)");
    servidor.Executar("INSERT INTO C000049 VALUES ('000012', 900, 2)"); // paid: not open
    servidor.Fechar();                                                  // opened again when needed

    struct Case {
        const char *cliente;
        double total;
        bool atingido;
    };
    // Reaching the limit is still allowed: 300 + 200 = 500 passes and 500.01 does not. Were the
    // paid 900 counted, the first case would already be over.
    const Case cases[] = {
        {"000012", 200, false},                            // 300 + 200 is the limit itself
        {"000012", 200.01, true}, {"000013", 9999, false}, // limit 0: no limit
        {"000099", 9999, false},                           // no customer row
        {"", 9999, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cliente) + " " + std::to_string(c.total));
        EXPECT_EQ(LimiteConvenioAtingido(*b.conexao, &servidor, c.cliente, c.total), c.atingido);
    }
    // A missing server connection throws, so it can't be mistaken for a customer within the limit.
    EXPECT_THROW(LimiteConvenioAtingido(*b.conexao, nullptr, "12", 1), EBancoDados);
}

} // namespace
} // namespace zv::sale
