/*
 * Checks how a scale reading becomes the status text and weight kept for the sale, first from bare
 * numbers and then from frames sent over a pseudo-terminal. BalancaFsc takes model, port and speed
 * from TVariaveisModulo; what LePeso returns goes through BalancaLePeso, which sets StatusBalanca
 * and PesoBalanca. Negative readings are condition codes, so they end as weight 0.
 */
#include "sale/Balanca.h"

#include "app/VariaveisModulo.h"
#include "devices/FscBAL.h"

#include "TempDir.h"
#include "devices/SimuladorBalanca.h"
#include "devices/SocatPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zv::sale;

TEST(BalancaVenda, StatusDaLeitura) {
    struct Case {
        double peso, ultimo;
        const char *status;
        double pesoBalanca;
    };
    const Case cases[] = {
        {0.35, 0.35, kPesoEstavel, 0.35},
        {-1, -1, kPesoInstavel, 0},
        {-2, -2, kPesoNegativo, 0},
        {-10, -10, kPesoSobrepeso, 0},
        {0, 0, kPesoColoqueProduto, 0},
        {-9, -9, "anterior", 0}, // a failed read keeps the previous text
        // Up to the scale's capacity (30 kg unless set); a reading past it is refused, not charged.
        {30, 30, kPesoEstavel, 30},
        {30.001, 30.001, "Peso acima da capacidade da balança (30 kg)!", 0},
        {1250, 1250, "Peso acima da capacidade da balança (30 kg)!", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        zv::app::TVariaveisModulo v;
        // Neither start value is neutral: no case expects 5, so a 0 proves that the weight was
        // written. After -9 the text stays but the weight still drops to 0.
        v.StatusBalanca = "anterior";
        v.PesoBalanca = 5;
        BalancaLePeso(v, c.peso, c.ultimo);
        EXPECT_EQ(v.StatusBalanca, c.status);
        EXPECT_DOUBLE_EQ(v.PesoBalanca, c.pesoBalanca);
    }
}

// The till's scale configured from the settings, reading a Toledo on a pseudo-terminal.
TEST(BalancaVenda, LeDaBalancaConfigurada) {
    zv::test::TempDir tmp;
    zv::test::SocatPty pty(tmp.path());
    ASSERT_TRUE(pty.Pronto());
    zv::test::SimuladorBalanca sim(pty.PortaTeste(), zv::test::Pedido::Enq);
    zv::app::TVariaveisModulo v;
    v.BalancaModelo = zv::devices::balToledo;
    v.BalancaPorta = pty.PortaPrograma();
    v.BalancaVelocidade = 9600;
    BalancaFsc bal(v);
    EXPECT_TRUE(bal.TemModelo());
    // The literal is split because a hex escape swallows the hex digits that follow it. The six
    // digits count thousandths: 000350 reads as 0.35.
    sim.Responder({"\x02"
                   "000350"
                   "\x03"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 0.35);
    sim.Responder({"\x02"
                   "IIIIII"
                   "\x03"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double peso = bal.LePeso(1000);
    BalancaLePeso(v, peso, bal.UltimoPesoLido());
    EXPECT_EQ(v.StatusBalanca, kPesoInstavel);
    bal.Desativar();

    zv::app::TVariaveisModulo semBalanca;
    EXPECT_FALSE(BalancaFsc(semBalanca).TemModelo());
}
