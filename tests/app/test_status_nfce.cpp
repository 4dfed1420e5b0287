/*
 * Steps the NFC-e component through its states by calling SetStatus directly and reads what the
 * operator's status window then shows. One test links the window to the component with
 * LigarStatusNFCe and follows its visibility and caption; the other checks the step texts alone
 * through TextoStatusNFCe. The caption joins the environment line and the step's text.
 */
#include "BancoTeste.h"

#include "app/StatusNFCe.h"
#include "app/frmMsg_Operador.h"
#include "fiscal/dfe/FscNFe.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::app;

TEST(StatusNFCe, CadaPassoComOAmbienteNaJanelaEOciosoEsconde) {
    test::BancoTeste b;
    // NFCE_AMBIENTE 1 comes out as "Homologação" in the captions below.
    b.Sql(test::linhaParametros(1, ", NFCE_AMBIENTE, NFCE_UF", ", 1, 'SP'"));
    ASSERT_TRUE(b.CriarModulo());
    b.modulo().ConfigurarNFCe();
    TfrmStatus frmStatus;
    LigarStatusNFCe(b.modulo(), &frmStatus);
    auto &nfce = *b.modulo().FSCNFCe;

    nfce.SetStatus(nfe::stNFeConsulta);
    EXPECT_TRUE(frmStatus.isVisible());
    EXPECT_EQ(frmStatus.lblStatus->text().toStdString(), "Ambiente de Homologação: \nConsultando NFCe...");

    // A step without a text leaves the window as it was.
    nfce.SetStatus(nfe::stDistDFeInt);
    EXPECT_TRUE(frmStatus.isVisible());
    EXPECT_EQ(frmStatus.lblStatus->text().toStdString(), "Ambiente de Homologação: \nConsultando NFCe...");

    // Idle hides the window, while the step before left it open; both have an empty text, so the
    // text alone cannot decide the hiding.
    nfce.SetStatus(nfe::stIdle);
    EXPECT_FALSE(frmStatus.isVisible());

    // Changed after the window was linked, and the next caption already says "Produção": the
    // environment is read at each step.
    nfce.Configuracoes().WebServices().Ambiente = base::taProducao;
    nfce.SetStatus(nfe::stNFeStatusServico);
    EXPECT_TRUE(frmStatus.isVisible());
    EXPECT_EQ(frmStatus.lblStatus->text().toStdString(),
              "Ambiente de Produção: \nVerificando Status do servico...");

    // A null window undoes the link, so the idle that follows no longer hides frmStatus.
    LigarStatusNFCe(b.modulo(), nullptr);
    nfce.SetStatus(nfe::stIdle);
    EXPECT_TRUE(frmStatus.isVisible());
}

TEST(StatusNFCe, TextosDosPassos) {
    const std::pair<nfe::TStatusFscNFe, const char *> casos[] = {
        {nfe::stIdle, ""},
        {nfe::stNFeStatusServico, "Verificando Status do servico..."},
        {nfe::stNFeRecepcao, "Enviando dados da NFCe..."},
        {nfe::stNFeRetRecepcao, "Recebendo dados da NFCe..."},
        {nfe::stNFeConsulta, "Consultando NFCe..."},
        {nfe::stNFeCancelamento, "Enviando cancelamento de NFCe..."},
        {nfe::stNFeInutilizacao, "Enviando pedido de inutilização..."},
        {nfe::stNFeRecibo, "Consultando recibo de lote..."},
        {nfe::stNFeCadastro, "Consultando cadastro..."},
        {nfe::stNFeEmail, "Enviando nota eletrônica por e-mail..."},
        {nfe::stNFeCCe, "Enviando carta de correção eletrônica..."},
        {nfe::stNFeEvento, "Enviando evento..."},
        {nfe::stConsNFeDest, ""},
        {nfe::stDownloadNFe, ""},
        {nfe::stAdmCSCNFCe, ""},
        {nfe::stDistDFeInt, ""},
        {nfe::stEnvioWebService, ""},
    };
    // The number identifies the failing row, since several steps share the empty text.
    for (const auto &[status, texto] : casos)
        EXPECT_EQ(TextoStatusNFCe(status), texto) << int(status);
}
