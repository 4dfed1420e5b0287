#include "app/BancoTeste.h"
#include "sale/RegistrosCupom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The coupon's customer column takes only a code the till's customer table holds; a typed code that
// is no number or is longer than the column's number gives none instead of an error that loses the sale.
TEST(RegistrosCupom, ClienteCadastradoSoComCodigoDaTabela) {
    zv::test::BancoTeste b;
    b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (40, 'ANA')");
    const struct {
        std::string codigo;
        std::optional<long long> esperado;
    } casos[] = {
        {"40", 40},         {"000040", 40},        {"41", std::nullopt},
        {"", std::nullopt}, {"ABC", std::nullopt}, {"1234567890123456789012", std::nullopt},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(zv::sale::ClienteCadastrado(*b.conexao, c.codigo), c.esperado);
    }
}
