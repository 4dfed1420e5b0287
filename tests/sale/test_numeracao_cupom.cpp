/*
 * Checks how coupon numbers are continued and repaired, using rows in a test database. Each case
 * stores numbers, asks CouponNumbering for the next one, then reads the table back, because that
 * one call both returns the next number and pads the short ones to six digits. The repair SQL is
 * checked as text only, with no database opened.
 */
#include "app/BancoTeste.h"

#include "platform/db/Query.h"
#include "sale/CouponNumbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zv::platform::db::Dialeto;
using zv::platform::db::Query;
using zv::sale::CouponNumbering;

namespace {

void LimparCupons(zv::test::BancoTeste &b) {
    b.Sql("DELETE FROM CUPOM");
    b.Sql("DELETE FROM SEQUENCIA");
}

// The key keeps the number as first stored, so a repair that rewrites NUMERO leaves the row order
// of Numeros unchanged.
void InserirCupom(zv::test::BancoTeste &b, const std::string &numero) {
    Query(*b.conexao, "INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES (:COD, :NUM, 0, 1)")
        .bind(":COD", "K" + numero)
        .bind(":NUM", numero)
        .exec();
}

std::vector<std::string> Numeros(zv::test::BancoTeste &b) {
    Query q(*b.conexao, "SELECT NUMERO FROM CUPOM ORDER BY CODIGO");
    q.exec();
    std::vector<std::string> r;
    while (q.next())
        r.push_back(q.texto("NUMERO"));
    return r;
}

} // namespace

TEST(NumeracaoCupom, ProximoNumeroERepararNumerosCurtos) {
    zv::test::BancoTeste b;
    struct Case {
        const char *nome;
        std::vector<std::string> gravados;
        const char *proximo;
        std::vector<std::string> depois; // in key order ("K" + the number as first stored)
    };
    // In "mistos" the key K1000000 sorts before K99999, so the longer number is read back first.
    // The next number follows the numeric maximum: 1000000 gives 1000001.
    const Case cases[] = {
        {"tabela vazia", {}, "000001", {}},
        {"000999", {"000998", "000999"}, "001000", {"000998", "000999"}},
        {"cinco dígitos", {"00121", "00122"}, "000123", {"000121", "000122"}},
        {"um dígito", {"7", "8", "9"}, "000010", {"000007", "000008", "000009"}},
        // Repairing the short ones leaves a longer number whole.
        {"mistos", {"99999", "1000000"}, "1000001", {"1000000", "099999"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        LimparCupons(b);
        for (const auto &n : c.gravados)
            InserirCupom(b, n);
        CouponNumbering numeracao(*b.conexao);
        EXPECT_EQ(numeracao.ProximoCOO(), c.proximo);
        EXPECT_EQ(Numeros(b), c.depois);
    }

    // The receipt routines' counter follows.
    Query q(*b.conexao, "SELECT NUMERO FROM SEQUENCIA");
    // LimparCupons emptied SEQUENCIA at the start of the last case, so a row found here appeared
    // during that case.
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.texto("NUMERO").empty());
}

TEST(NumeracaoCupom, NumeroQueNaoENumero) {
    zv::test::BancoTeste b;
    // Six characters long, so the text is refused for its letters and not for its length.
    InserirCupom(b, "ABC123");
    CouponNumbering numeracao(*b.conexao);
    EXPECT_THROW(numeracao.ProximoCOO(), zv::sale::ENumeroCupomInvalido);
}

TEST(NumeracaoCupom, ReparoDeCadaDialetoCompletaDeUmaVez) {
    // SQL Server pads every short number at once, like Firebird, and touches no number of six or more.
    const std::string sqlServer = CouponNumbering::SqlReparo(Dialeto::SqlServer);
    EXPECT_NE(sqlServer.find("right(:number + numero, 6)"), std::string::npos);
    EXPECT_NE(sqlServer.find("where len(numero) < 6"), std::string::npos);
    EXPECT_NE(std::string(CouponNumbering::SqlReparo(Dialeto::Firebird)).find("char_length(numero) < 6"),
              std::string::npos);
}
