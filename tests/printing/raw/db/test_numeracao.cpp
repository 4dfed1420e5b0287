/*
 * Checks how the next coupon number is worked out and stored, against a real database made for
 * each test. ProximoNumeroCupom takes the largest number in CUPOM, adds one and keeps the result
 * in SEQUENCIA, so the tests look at both the returned value and the stored row.
 */
#include "printing/raw/db/NumeracaoCupom.h"

#include "platform/db/Conexao.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace zv::platform::db;
using zv::printing::ENumeracaoCupom;
using zv::printing::ProximoNumeroCupom;
using zv::test::TempDir;

namespace {

// A till database with the coupon and counter tables as the till has them.
class Numeracao : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir so that it is destroyed first, while the folder holding the database file
    // is still there.
    std::unique_ptr<Conexao> c;

    void SetUp() override {
        // The connection factory takes the database path from these settings, so they are written
        // before it is built.
        zv::platform::os::Settings settings(dir / "zorvana.ini");
        settings.Gravar("BancoLocal", "Arquivo", dir / "BD/TESTE.FDB");
        settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
        c = FabricaConexoes(settings).AbrirLocal(true);
        c->Executar("CREATE TABLE CUPOM (CODIGO VARCHAR(50) NOT NULL PRIMARY KEY, NUMERO VARCHAR(10))");
        c->Executar("CREATE TABLE SEQUENCIA (NUMERO VARCHAR(12) NOT NULL PRIMARY KEY, SANGRIA INTEGER)");
    }
    void cupom(const std::string &codigo, const std::string &numero) {
        Query(*c, "INSERT INTO CUPOM (CODIGO, NUMERO) VALUES (:C, :N)")
            .bind(":C", codigo)
            .bind(":N", numero)
            .exec();
    }
    std::vector<std::string> sequencia() {
        std::vector<std::string> r;
        // Gives one NUMERO/SANGRIA text per row, with a null SANGRIA as nothing after the slash.
        // There is no ORDER BY, so a test with several rows could not rely on their order.
        Query q(*c, "SELECT NUMERO, SANGRIA FROM SEQUENCIA");
        q.exec();
        while (q.next())
            r.push_back(q.texto("NUMERO") + "/" + q.texto("SANGRIA"));
        return r;
    }
};

} // namespace

TEST_F(Numeracao, MaiorNumeroMaisUmGuardadoNaSequencia) {
    // SANGRIA 7 is there to show that the update leaves the other column alone.
    Query(*c, "INSERT INTO SEQUENCIA (NUMERO, SANGRIA) VALUES ('0', 7)").exec();
    EXPECT_EQ(ProximoNumeroCupom(*c), 1);
    EXPECT_EQ(sequencia(), std::vector<std::string>{"1/7"});

    // The largest number is neither the last inserted nor the row count: 41 + 1 = 42, where the
    // last row would give 10 and the count 4.
    cupom("A", "000040");
    cupom("B", "000041");
    cupom("C", "000009");
    EXPECT_EQ(ProximoNumeroCupom(*c), 42);
    EXPECT_EQ(sequencia(), std::vector<std::string>{"42/7"});
}

TEST_F(Numeracao, SemLinhaDeSequenciaCriaUmaEMaiorIlegivelContaComoZero) {
    // A text that is no number counts as 0, so the result is 0 + 1 = 1.
    cupom("A", "abc");
    EXPECT_EQ(ProximoNumeroCupom(*c), 1);
    EXPECT_EQ(sequencia(), std::vector<std::string>{"1/"});
}

TEST_F(Numeracao, ErroDoBancoEhErroENadaMuda) {
    Query(*c, "INSERT INTO SEQUENCIA (NUMERO, SANGRIA) VALUES ('5', 1)").exec();
    // Makes the read of the largest number fail while the counter row is still there to be
    // compared.
    c->Executar("DROP TABLE CUPOM");
    try {
        ProximoNumeroCupom(*c);
        FAIL() << "numerou sem a tabela de cupons";
    } catch (const ENumeracaoCupom &e) {
        // Only the start is compared, since what follows it may vary with the database's own
        // message.
        EXPECT_TRUE(std::string(e.what()).starts_with("Não foi possível obter o próximo número do cupom: "))
            << e.what();
    }
    EXPECT_EQ(sequencia(), std::vector<std::string>{"5/1"});
}
