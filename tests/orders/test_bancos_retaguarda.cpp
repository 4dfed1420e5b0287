#include "BancosRetaguarda.h"
#include "app/BancoTeste.h"
#include "app/DriverTeste.h"

#include "app/Sequencias.h"
#include "app/frmmodulo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using zv::platform::db::Query;
using zv::test::BancosRetaguarda;
using zv::test::BancoTeste;

class BancosRetaguardaTeste : public zv::test::SuiteRetaguarda {
protected:
    // A till of the model database whose row reaches both databases.
    std::unique_ptr<BancoTeste> Caixa() {
        auto b = std::make_unique<BancoTeste>(std::vector<std::string>{"-firebird"}, false);
        b->CopiarBancoModelo();
        b->Sql("UPDATE PARAMETROS SET BANCO_HOST = '" + bancos_->Host() + "', BANCO_CAMINHO_BASE = '" +
               BancosRetaguarda::kRetaguarda + "', HOST_POSTO = '" + bancos_->Host() + "'");
        EXPECT_TRUE(b->CriarModulo());
        return b;
    }
};

TEST_F(BancosRetaguardaTeste, EsquemasCriadosComNomesSemCaixaEContaDoCaixa) {
    auto b = Caixa();
    auto &servidor = *b->modulo().Conexao_server;
    ASSERT_TRUE(servidor.Aberta()) << b->Log();
    // Every table the order windows name, in either case, as a Windows server finds them.
    for (const char *tabela : {"c000000", "c000001", "C000007", "c000008", "c000025", "c000032", "C000041",
                               "c000042", "c000044", "c000045", "c000049", "c000050", "c000051", "c000053",
                               "c000074", "c000075", "c000100", "r000001", "r000002", "R000003"}) {
        SCOPED_TRACE(tabela);
        EXPECT_NO_THROW(Query(servidor, std::string("SELECT * FROM ") + tabela + " WHERE 1 = 2").exec());
    }
    Query padrao(servidor, "SELECT nome FROM c000007 WHERE codigo = '000001'");
    padrao.exec();
    ASSERT_TRUE(padrao.next());

    // The fuel tables through the till's fuel connection: the listing's unqualified join.
    zv::test::InserirBico(bancos_->posto(), {.bico = 2, .hexa = "0A", .combustivel = "ETANOL"});
    zv::test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0A", .total_r = 50, .ppu = 5});
    zv::test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0A", .ex = 1});
    auto &posto = *b->modulo().conexao_posto;
    posto.Abrir();
    Query q(posto,
            "Select bico, hora, total_Lt, total_r, combustivel, ppu, registro from abastecimentos, bicos "
            "where canal=hexa and ex=0");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("bico"), 2);
    EXPECT_EQ(q.texto("combustivel"), "ETANOL");
    EXPECT_DOUBLE_EQ(q.real("total_Lt"), 10.0);
    EXPECT_EQ(q.inteiro("registro"), 7);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(zv::test::ExAbastecimento(bancos_->posto(), 8), 1);
    EXPECT_EQ(zv::test::ExAbastecimento(bancos_->posto(), 99), -1);
}

// Two tills take codes of one key in turn: each gets the next one, none twice.
TEST_F(BancosRetaguardaTeste, CodificaDeDoisCaixasDaCodigosSeguidos) {
    zv::test::DefinirSequencia(bancos_->retaguarda(), "000044", 41);
    auto a = Caixa();
    auto b = Caixa();
    EXPECT_EQ(zv::app::codifica(*a->contexto, "000044", 8), "00000041");
    EXPECT_EQ(zv::app::codifica(*b->contexto, "000044", 8), "00000042");
    EXPECT_EQ(zv::app::codifica(*a->contexto, "000044", 8), "00000043");
    EXPECT_EQ(zv::app::codifica(*b->contexto, "000049", 6), "000001");
}

// While another till holds the key's row (its own read and increment not yet committed), codifica
// waits for it and then takes the code after the other's, never the same one.
TEST_F(BancosRetaguardaTeste, CodificaEsperaOutroCaixaQueSeguraASequencia) {
    zv::test::DefinirSequencia(bancos_->retaguarda(), "000042", 5);
    auto a = Caixa();
    std::atomic<bool> travado{false};
    std::string codigoOutro;
    std::thread outro([&] {
        // A connection of its own, made and used in this thread only.
        auto c = bancos_->NovaConexao(BancosRetaguarda::kRetaguarda);
        {
            zv::platform::db::Transaction t(*c);
            Query q(*c, "SELECT sequencia FROM c000000 WHERE codigo = '000042' FOR UPDATE");
            q.exec();
            q.next();
            codigoOutro = std::to_string(q.inteiro("sequencia"));
            Query(*c, "UPDATE c000000 SET sequencia = sequencia + 1 WHERE codigo = '000042'").exec();
            travado = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            t.commit();
        }
    });
    while (!travado)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string codigo = zv::app::codifica(*a->contexto, "000042", 6);
    outro.join();
    EXPECT_EQ(codigoOutro, "5");
    EXPECT_EQ(codigo, "000006");
}
