#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/Instancia.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zv::app;
using zv::test::BancoTeste;
using zv::test::DriverTeste;

TEST(Instancia, FiscalSegundaSoComprovanteComLockumEOuRecusada) {
    BancoTeste b;
    b.Sql("INSERT INTO PARAMETROS (NFCE_ID_TOKEN, COD_CAIXA, IMPRESSORA_TIPO, GAVETA_TIPO, BALANCA_MODELO, "
          "BALANCA_TIMEOUT, CAIXA_ALOGIN, BALANCA_NDIGITOS, AUTORIZA_CAN_ITEM, AUTORIZA_CAN_CUPOM, "
          "CADASTRA_CHEQUE, "
          "CADASTRA_CRED, HAB_IMG_PRODUTO, HAB_LOGO, ATIVA_N_FISCAL, IDENTIFICA_VENDEDOR, TIPO_Z, "
          "ATIVA_PRE_VENDA, "
          "BALANCA_VELOCIDADE, LOCKUM_APP, FORMAS_PGTO, HAB_TEF, DANFE_COPIAS, DESC_ACRES, HAB_TOUCH, "
          "MODULO_ATIVADO, MOSTRA_BALAO_PRODUTO, PERGUNTA_IMPRESSAO, MODULO_NUMPED, MODULO_MIRVENAS_NUMBAT, "
          "SOLICITA_ID_CUPOM, TEXTO_RODAPE, TIPODANFENFCE, MODULO_TIPO, EMAIL_OP, HAB_2V_SANGRIA, "
          "AUTORIZA_DESC_ACRES, BLOCK_ESTQ_NEG, QTD_VIAS_FECHAMENTO, AUTORIZA_FECHAMENTO, "
          "FECHAMENTO_AGRUPARVENDEDOR, BALANCA_PUXA_PESO, EXIBE_ESTQ_VENDA, BANCO_HOST) VALUES ('1', 1, 1, "
          "1, 0, 1, "
          "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, '1', 1, 1, '1', 1, 1, 1, 1, 1, 1, 1, 'r', 1, '1', '0', "
          "1, 1, 1, "
          "1, 1, 1, 1, 1, '127.0.0.1:1')");
    ASSERT_TRUE(b.CriarModulo());
    DriverTeste driver;
    driver.respostas = {true, true};

    TInstancia primeira;
    ASSERT_TRUE(primeira.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 1);
    EXPECT_EQ(primeira.Titulo(), "Zorvana - PDV NFC-e");

    // A second start on the same data root while the fiscal one runs: LOCKUM_APP 0 refuses it.
    TInstancia recusada;
    EXPECT_FALSE(recusada.Decidir(*b.contexto));
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].texto, "Já existe uma sessão aberta do Aplicativo.");
    EXPECT_EQ(driver.vistos[0].titulo, "Atenção");

    // LOCKUM_APP 1: the long message, then a receipt-only instance.
    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 1");
    TInstancia segunda;
    ASSERT_TRUE(segunda.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 0);
    EXPECT_EQ(b.contexto->principal.InstanciaCupom, 0); // its coupon's rows are its own
    EXPECT_EQ(segunda.Titulo(), "Zorvana - PDV Comprovante");
    ASSERT_EQ(driver.vistos.size(), 2u);
    EXPECT_EQ(
        driver.vistos[1].texto.rfind("Já existe uma sessão aberta de NFC-e, por questões de segurança", 0),
        0u);
}

TEST(Instancia, BarraNfSempreSoComprovanteEOutraVagaViraFiscal) {
    BancoTeste b({"/NF", "-firebird"}, false);
    TInstancia so;
    ASSERT_TRUE(so.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 0);
    EXPECT_EQ(so.Titulo(), "Zorvana - PDV Comprovante");

    // The receipt-only instance holds no lock: the next start on the same data root is fiscal.
    b.contexto->linha.somenteComprovante = false;
    TInstancia fiscal;
    ASSERT_TRUE(fiscal.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 1);
    EXPECT_EQ(b.contexto->principal.InstanciaCupom, 1);
}

// One instance of each kind on a data root: each kind keeps its open coupon under one key, so a second
// receipt-only instance (by "/nf", or by LOCKUM_APP beside the fiscal one) is refused at its start, and the
// place is free again once the first one ends.
TEST(Instancia, SegundaSoComprovanteRecusada) {
    BancoTeste b({"/nf", "-firebird"});
    ASSERT_TRUE(b.CriarModulo());
    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 1");
    DriverTeste driver;
    driver.respostas = {true, true, true};
    const std::string recusa = "Já existe uma sessão aberta apenas para comprovante não fiscal neste caixa.";
    auto so = std::make_unique<TInstancia>();
    ASSERT_TRUE(so->Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaCupom, 0);

    {
        TInstancia outra;
        EXPECT_FALSE(outra.Decidir(*b.contexto));
        EXPECT_TRUE(b.contexto->Terminar);
        ASSERT_EQ(driver.vistos.size(), 1u);
        EXPECT_EQ(driver.vistos[0].texto, recusa);
        EXPECT_EQ(driver.vistos[0].titulo, "Atenção");
    }

    // The fiscal one beside it, then a start without "/nf": no second receipt-only instance either, and
    // refused before it is told it would be one.
    b.contexto->Terminar = false;
    b.contexto->linha.somenteComprovante = false;
    TInstancia fiscal;
    ASSERT_TRUE(fiscal.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaCupom, 1);
    {
        TInstancia terceira;
        EXPECT_FALSE(terceira.Decidir(*b.contexto));
        EXPECT_TRUE(b.contexto->Terminar);
        ASSERT_EQ(driver.vistos.size(), 2u);
        EXPECT_EQ(driver.vistos[1].texto, recusa);
    }

    // The first receipt-only instance ended: the next start takes its place.
    so.reset();
    b.contexto->Terminar = false;
    TInstancia depois;
    ASSERT_TRUE(depois.Decidir(*b.contexto));
    EXPECT_EQ(b.contexto->principal.InstanciaCupom, 0);
    EXPECT_EQ(depois.Titulo(), "Zorvana - PDV Comprovante");
}
