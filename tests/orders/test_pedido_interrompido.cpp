// A till killed with SIGKILL while it carries out the order program's sale order (command 99): stopped as
// the order ticket prints (the sale recorded, the order's files still there) or as the drink ticket prints
// (the drink in the open coupon), and started again on its data root, it sells the order once when the
// order program, never answered, sends it again: the order is answered as sold, and the order's coupon
// resumed by the cashier is replayed, never added to.

#include "ModuloTeste.h"
#include "interrupcao/CaixaInterrompido.h"

#include "orders/ModuloComandos.h"
#include "sale/ProdutosTeste.h"

#include <QProcess>

namespace zv::orders {
namespace {

using namespace test::interrupcao;

// The tickets of the restarted till, only counted.
struct TicketsContados : ImpressaoModulo {
    int impressos = 0;
    void Imprimir(const std::string &, const Variaveis &, const std::string &) override { ++impressos; }
};

class PedidoInterrompido : public ::testing::Test {
protected:
    void SetUp() override { preparar(); }
    void TearDown() override {
        modulo.reset();
        tela.reset();
        if (sessao)
            fechar();
    }
    void preparar() {
        sessao = std::make_unique<test::SessaoTeste>();
        auto &b = sessao->b;
        PrepararBanco(b);
        b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 12, MODULO_MIRVENAS_NUMBAT = 0, RESERVA_TIPO = NULL, "
              "RESERVA_CODIGO = NULL, RESERVA_ANTERIOR = NULL, RESERVA_FEITA = NULL");
        test::InserirProduto(*b.conexao, {"101", "CSB001G", "ACAI TIGELA G", "UN", 15});
        pasta = platform::os::JuntarCaminho(platform::os::PastaDoPrograma(),
                                            b.contexto->modulo.PrefixoSistema + "_module/Comandos");
        fechar();
    }
    void recomecar() {
        modulo.reset();
        tela.reset();
        fechar();
        sessao.reset();
        preparar();
    }
    void fechar() {
        sessao->b.contexto->frmmodulo.reset();
        sessao->b.conexao.reset();
    }
    void abrir() {
        if (sessao->b.conexao)
            return;
        sessao->b.conexao = platform::db::FabricaConexoes(sessao->b.contexto->settings).AbrirLocal(true);
        ASSERT_TRUE(sessao->b.CriarModulo());
        PrepararMemoria(*sessao->b.contexto);
    }
    // Order 70 (one 15,00 drink paid 15,00 in cash) and its command, as the order program leaves them.
    void enviar() {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><ZORVANA><cabecalho><imprimir>False</imprimir>"
            "<entrega>False</entrega><fiscal>False</fiscal><desconto>0,00</desconto><acrescimo>0,00"
            "</acrescimo><cliente>-1</cliente><nome>SEMCPF</nome><frete>0,00</frete><ehnome>False</ehnome>"
            "</cabecalho><pagamentos><pagamento><tipo>1</tipo><valor>15,00</valor></pagamento></pagamentos>"
            "<bebida><batido><codigo>CSB001</codigo><tipo>ACAI</tipo></batido><tamanho>G</tamanho><Frutas>"
            "</Frutas><extras></extras></bebida></ZORVANA>";
        std::filesystem::create_directories(pasta);
        int saida = -1;
        test::ProgramaModulo({"arquivo", pasta, "ENV70.xml", xml}, &saida);
        ASSERT_EQ(saida, 0);
        test::ProgramaModulo({"escrever", pasta, "70", "99", "REALIZAR"}, &saida);
        ASSERT_EQ(saida, 0);
    }
    // The till program carries the order out and is killed at that ticket; true when it was.
    bool morto(const char *parada) {
        fechar();
        QProcess p;
        p.start(QStringLiteral(ZV_PEDIDO_INTERROMPIDO), {QStringLiteral("--parar=") + parada});
        if (!p.waitForStarted(30000) || !p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        erros = p.readAllStandardError().toStdString();
        return p.exitStatus() == QProcess::CrashExit;
    }
    // The sale screen started again in order-module mode (the start's question answered; the start
    // empties the command folder), the order program sending order 70 again, and one tick of the module;
    // its answer to order 70.
    std::string reiniciarEProcessar(bool prosseguir) {
        abrir();
        auto &c = *sessao->b.contexto;
        c.modulo.ModuloAtivo = true;
        c.modulo.NumPedModulo = static_cast<int>(sessao->Inteiro("select MODULO_NUMPED from PARAMETROS"));
        tela = std::make_unique<Tela>(c, std::deque<bool>{prosseguir});
        retomado = tela->s().cupom.Aberto();
        enviar();
        modulo = std::make_unique<TModuloComandos>(tela->s());
        modulo->impressao = std::make_unique<TicketsContados>();
        modulo->tmrModuloTimer();
        int saida = -1;
        const std::string r = test::ProgramaModulo({"ler", pasta, "70"}, &saida);
        return saida == 0 ? r : "<sem resposta>";
    }
    long long local(const std::string &sql) {
        abrir();
        return sessao->Inteiro(sql);
    }

    std::unique_ptr<test::SessaoTeste> sessao;
    std::unique_ptr<Tela> tela;
    std::unique_ptr<TModuloComandos> modulo;
    std::string pasta, erros;
    bool retomado = false;
};

TEST_F(PedidoInterrompido, PedidoParadoNoTicketEVendidoUmaVez) {
    struct Caso {
        const char *parada;
        long long vendasNaParada, canceladas;
    };
    const Caso casos[] = {
        {"senha", 1, 0},  // sold: answered as sold
        {"batido", 0, 1}, // the coupon resumed with the drink: given up and the order replayed
    };
    bool primeiro = true;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.parada);
        if (!primeiro)
            recomecar();
        primeiro = false;
        enviar();
        ASSERT_TRUE(morto(c.parada)) << erros;
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0"), c.vendasNaParada);
        EXPECT_TRUE(std::filesystem::exists(pasta + "/ENV70.xml"));
        EXPECT_TRUE(std::filesystem::exists(pasta + "/COMANDO70.xml"));

        EXPECT_EQ(reiniciarEProcessar(true), "99|REALIZADA|12") << sessao->b.Log();
        EXPECT_EQ(retomado, c.vendasNaParada == 0) << "the cashier resumed the order's coupon";
        EXPECT_FALSE(tela->s().cupom.Aberto());
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0"), 1);
        EXPECT_EQ(local("select cast(sum(VALOR_TOTAL) * 100 as integer) from CUPOM where CANCELADO = 0"),
                  1500);
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 1"), c.canceladas);
        EXPECT_FALSE(std::filesystem::exists(pasta + "/ENV70.xml"));
        EXPECT_FALSE(std::filesystem::exists(pasta + "/COMANDO70.xml"));
    }
}

} // namespace
} // namespace zv::orders
