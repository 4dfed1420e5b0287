// The NFC-e emitter on its own, without a sale session or screen: a coupon and settings made here, a port
// that records what the emission showed, asked and bound, and the local SOAP responder as the authority.

#include "CaixaNFCe.h"
#include "PortaEmissaoGravada.h"

#include "sale/AjustesEmissao.h"
#include "sale/EmissorNFCe.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;
using base::Currency;

const std::string kGerando = "          AGUARDE...  GERANDO NFC-E";
const std::string kEnviando = "          AGUARDE...  ENVIANDO NFC-E";

struct EmissorSemSessao : CaixaNFCe {
    // Two sugars at 4,50 paid with 20,00 in cash: 9,00 to pay, 11,00 of change.
    static sale::Cupom Cupom() {
        sale::Cupom c;
        c.numero = "000001";
        sale::ItemCupom i;
        i.numero = 1;
        i.codigo = "5";
        i.descricao = "ACUCAR CRISTAL";
        i.quantidade = 2;
        i.unitario = Currency::FromDouble(4.50);
        i.total = Currency(9);
        i.cst = "000";
        i.unidade = "UN";
        c.itens.push_back(i);
        c.total = c.totalPagar = Currency(9);
        c.quantidadeItens = 1;
        c.pagamentos[0] = {"DINHEIRO", Currency(20), 1};
        c.pago = Currency(20);
        c.troco = Currency(11);
        return c;
    }
    // The till's settings as the confirmation reads them, with the issuer's identity set here and the
    // offline notes sent to a folder of the test's own (not the till's row's).
    sale::AjustesEmissao Ajustes() {
        sale::AjustesEmissao a =
            sale::LerAjustesEmissao(*t->b.contexto->frmmodulo, t->b.v(), t->b.contexto->settings, {});
        a.Nota.Emitente.CNPJ = "11222333000181";
        a.Nota.Emitente.IE = "110042490114";
        a.Nota.Emitente.Nome = "MERCADO TESTE LTDA";
        a.PastaContingencias = pasta("da-venda");
        return a;
    }
    sale::DocumentoEmitido Emitir(const sale::AjustesEmissao &a) {
        sale::EmissorNFCe emissor(*t->b.contexto);
        return emissor.Emitir(Cupom(), a, porta);
    }

    PortaGravada porta;
};

TEST_F(EmissorSemSessao, AuthorisedNoteCarriesTheCouponsAmounts) {
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    const sale::DocumentoEmitido d = Emitir(Ajustes());
    ASSERT_TRUE(d.sucesso) << d.erro << t->b.Log();
    EXPECT_TRUE(d.autorizada);
    EXPECT_EQ(d.numero, 7);
    EXPECT_EQ(d.protocolo, "135260000000777");
    ASSERT_EQ(d.chave.size(), 44u);
    EXPECT_EQ(d.caminho, pasta("transmitidas") + "/202612/" + d.chave + "-nfe.xml");
    const std::string xml = LerArquivo(d.caminho);
    for (const char *trecho :
         {"<nNF>7</nNF>", "<qCom>2.0000</qCom>", "<vUnCom>4.5000000000</vUnCom>", "<vProd>9.00</vProd>",
          "<vNF>9.00</vNF>", "<vPag>20.00</vPag>", "<vTroco>11.00</vTroco>", "<CNPJ>11222333000181</CNPJ>"})
        EXPECT_NE(xml.find(trecho), std::string::npos) << trecho;
    const std::vector<std::string> esperadas = {"Progresso " + kGerando, "Progresso " + kEnviando,
                                                "VinculaNota 7",         "Atualiza",
                                                "AguardaNota 0",         "GuardaContingencia"};
    EXPECT_EQ(porta.chamadas, esperadas);
    ASSERT_TRUE(porta.vinculada);
    EXPECT_EQ(porta.vinculada->chave, d.chave);
    EXPECT_EQ(porta.vinculada->arquivo, d.caminho);
    ASSERT_TRUE(porta.contingencia);
    EXPECT_FALSE(porta.contingencia->ForcaContingencia);
    EXPECT_EQ(porta.contingencia->MinutosContingencia, 5);
}

// A store of the normal regime selling an item of CST 080, which has no ICMS group in the layout: nothing is
// sent, and the cashier is told which item and what to do instead of being asked to try again.
TEST_F(EmissorSemSessao, ItemDeCstSemGrupoRecusadoSemEnvio) {
    R->Roteiro({{kCaminhoStatus, Status(107)}});
    sale::AjustesEmissao a = Ajustes();
    a.Nota.Emitente.CRT = "3";
    sale::Cupom c = Cupom();
    c.itens[0].cst = "080";
    sale::EmissorNFCe emissor(*t->b.contexto);
    const sale::DocumentoEmitido d = emissor.Emitir(c, a, porta);
    EXPECT_FALSE(d.sucesso);
    EXPECT_TRUE(d.erroGeracao);
    const std::string texto = "Item 1 (5 - ACUCAR CRISTAL): CST 080 não existe na NFC-e.";
    EXPECT_TRUE(d.mensagemNota.starts_with(texto)) << d.mensagemNota;
    EXPECT_NE(std::find(porta.chamadas.begin(), porta.chamadas.end(), "Mensagem NFC-e: " + texto),
              porta.chamadas.end());
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
    EXPECT_FALSE(porta.vinculada);
}

// Offline in the settings' contingency folder: after the status service refused, a period of five minutes
// starts (the input given back first); under a period already in force the service is not asked and the
// period stands.
TEST_F(EmissorSemSessao, OfflineNoteAndTheContingencyPeriodItLeaves) {
    struct Case {
        const char *nome;
        bool emVigor;
        size_t pedidosStatus;
        std::vector<std::string> chamadas;
        int minutos;
        int segundosAte; // from the port's clock
    };
    const Case cases[] = {
        {"status 108",
         false,
         1,
         {"Progresso " + kGerando, "Progresso " + kEnviando, "LiberaEntrada", "VinculaNota 7",
          "Modo MODO CONTINGENCIA", "AguardaNota 0", "GuardaContingencia"},
         10,
         300},
        {"period in force",
         true,
         0,
         {"Progresso " + kGerando, "Progresso " + kEnviando, "VinculaNota 7", "Modo MODO CONTINGENCIA",
          "AguardaNota 0", "GuardaContingencia"},
         15,
         3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        R->Roteiro({{kCaminhoStatus, Status(108)}});
        porta = {};
        sale::AjustesEmissao a = Ajustes();
        if (c.emVigor)
            a.Contingencia = {true, porta.agora.addSecs(3600), 15};
        const sale::DocumentoEmitido d = Emitir(a);
        ASSERT_TRUE(d.sucesso) << d.erro << t->b.Log();
        EXPECT_TRUE(d.contingencia);
        EXPECT_FALSE(d.autorizada);
        EXPECT_EQ(pedidos(kCaminhoStatus), c.pedidosStatus);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        EXPECT_EQ(porta.chamadas, c.chamadas);
        ASSERT_EQ(d.chave.size(), 44u);
        EXPECT_EQ(d.chave[34], '9'); // offline emission
        EXPECT_EQ(d.caminho, pasta("da-venda") + "/202612/" + d.chave + "-nfe.xml");
        EXPECT_TRUE(fs::exists(d.caminho));
        EXPECT_TRUE(notas("contingencias").empty());
        ASSERT_TRUE(porta.vinculada);
        EXPECT_EQ(porta.vinculada->arquivo, d.caminho);
        const std::string xml = LerArquivo(d.caminho);
        EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
        EXPECT_NE(xml.find("<vNF>9.00</vNF>"), std::string::npos);
        ASSERT_TRUE(porta.contingencia);
        EXPECT_TRUE(porta.contingencia->ForcaContingencia);
        EXPECT_EQ(porta.contingencia->MinutosContingencia, c.minutos);
        EXPECT_EQ(porta.contingencia->ContingenciaAte, porta.agora.addSecs(c.segundosAte));
        fs::remove_all(pasta("da-venda"));
    }
}

// An offline note the schema refuses: the coupon is let go of it, the operator told through the port's
// dialog, and no file stays behind.
TEST_F(EmissorSemSessao, RefusedOfflineNoteIsToldThroughThePort) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    t->b.Sql("UPDATE ESTOQUE SET NCM = '123'");
    const sale::DocumentoEmitido d = Emitir(Ajustes());
    EXPECT_FALSE(d.sucesso);
    EXPECT_TRUE(d.erroGeracao);
    const std::vector<std::string> esperadas = {
        "Progresso " + kGerando,
        "Progresso " + kEnviando,
        "LiberaEntrada",
        "VinculaNota 7",
        "DesvinculaNota",
        "LiberaEntrada",
        "Dialogo Zorvanatec: Não foi possível gerar o XML em contingencia: ",
        "GuardaContingencia"};
    EXPECT_EQ(porta.chamadas, esperadas);
    EXPECT_FALSE(porta.vinculada);
    EXPECT_TRUE(notas("da-venda").empty());
    ASSERT_TRUE(porta.contingencia);
    EXPECT_FALSE(porta.contingencia->ForcaContingencia);
}

} // namespace
} // namespace zv::test
