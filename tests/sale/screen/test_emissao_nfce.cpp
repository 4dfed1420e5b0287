// The NFC-e of a sale at an NFC-e till, by the cashier's keys, against the local SOAP responder: online
// authorisation, contingency and its periods, a lost answer, denials and rejections, the fiscal status
// label, and a kept contingency note sent later.

#include "CaixaNFCe.h"

#include "platform/report/PdfTools.h"

#include "app/DANFCe.h"
#include "fiscal/base/datahora.h"
#include "fiscal/dfe/WebServices.h"
#include "orders/frmvenda_troca.h"
#include "platform/os/Processo.h"
#include "sale/EmissorNFCe.h"
#include "sale/ModuloPedidos.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QTableWidget>

#include <filesystem>
#include <sys/stat.h>

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string kXsdProc =
    std::string(ZV_RESOURCES_DIR) + "/Schemas/PL_010b_NT2025_002_v1.30/procNFe_v4.00.xsd";

// Signature (xmlsec1 with the test authority) and official schema (xmllint) of a stored note.
void ConfereArquivo(const std::string &arquivo, const std::string &xsd) {
    SCOPED_TRACE(arquivo);
    int status = -1;
    std::string saida = Executar("xmlsec1 --verify --trusted-pem " + Certificado("ac1.pem") +
                                     " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arquivo,
                                 &status);
    EXPECT_EQ(status, 0) << saida;
    saida = Executar("xmllint --noout --nonet --schema " + xsd + " " + arquivo, &status);
    EXPECT_EQ(status, 0) << saida;
}

// The log of a synchronous batch's answer in the till's NFCE_PATHSALVAR.
const std::string kLogRespostaLote = "1-pro-lot.xml";

std::string Digest(const std::string &xml) {
    const auto i = xml.find("<DigestValue>");
    return i == std::string::npos ? "" : xml.substr(i + 13, xml.find("</DigestValue>", i) - i - 13);
}

struct EmissaoNFCe : CaixaNFCe {
    // A sale whose note was issued offline and whose records were then refused, as a stop right after the
    // note leaves them: the note's file (empty when there is not exactly one).
    std::string notaOfflineSemAVenda() {
        R->Roteiro({{kCaminhoStatus, Status(108)}});
        AbrirTela();
        vender();
        t->b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
        t->b.Sql("CREATE TRIGGER T_PARADA FOR CUPOM BEFORE INSERT AS BEGIN EXCEPTION E_PARADA; END");
        confirmar();
        t->b.Sql("DROP TRIGGER T_PARADA");
        EXPECT_EQ(n("select count(*) from CUPOM"), 0);
        const auto emitidas = notas("contingencias");
        EXPECT_EQ(emitidas.size(), 1u);
        return emitidas.size() == 1 ? emitidas[0] : std::string();
    }
};

TEST_F(EmissaoNFCe, OnlineAuthorisationRecordsTheSaleAndFilesTheNote) {
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    t->b.Sql("UPDATE PARAMETROS SET PERGUNTA_DELIVERY = 0");
    t->b.Sql(
        "INSERT INTO CLIENTE (CODIGO, NOME, ENDERECO, END_NUM, BAIRRO, CIDADE) VALUES (1, 'ANA ENTREGA', "
        "'RUA DAS FLORES', '12', 'CENTRO', 'SAO PAULO')");
    AbrirTela();
    EXPECT_EQ(frm->lbModo->text().toStdString(), "SEFAZ ONLINE");
    vender();
    confirmar();

    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(20, 2), "65");
    EXPECT_EQ(chave.substr(25, 9), "000000007");
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);

    for (const char *p : {"transmitidas", "validadas"}) {
        const std::string arquivo = pasta(p) + "/202612/" + chave + "-nfe.xml";
        ASSERT_TRUE(fs::exists(arquivo)) << p;
        EXPECT_NE(LerArquivo(arquivo).find("<nfeProc"), std::string::npos);
        ConfereArquivo(arquivo, kXsdProc);
    }
    // The DANFC-e printed and its PDF in the PDF folder: the consumer's copy, its first item named as the
    // homologation note names it.
    EXPECT_TRUE(fs::exists(impressoraDanfe));
    const std::string impresso = PdfTexto(impressoraDanfe);
    EXPECT_NE(impresso.find("Via Consumidor"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("HOMOLOGACAO"), std::string::npos) << impresso;
    EXPECT_FALSE(notas("pdf").empty());
    EXPECT_EQ(frm->lb_produto->text().toStdString(), "Pago: R$ 20,00            Troco: R$ 11,00");
    // "É Delivery?" answered yes: the delivery slip with the sale's customer.
    const auto &abertas = t->janelas->abertas;
    EXPECT_NE(std::find(abertas.begin(), abertas.end(), "Relatorio delivery.fr3"), abertas.end());
    const auto &v = t->janelas->variaveis;
    EXPECT_NE(std::find(v.begin(), v.end(), std::pair<std::string, std::string>{"nome", "ANA ENTREGA"}),
              v.end());
}

// A scale label's total is what the customer pays: R$ 10,00 of a product at 39,90 a kilo is no whole
// number of grams (0,251 kg gives 10,01). The sale, its rows and the note all come to 10,00; the note's
// line keeps quantity x price and takes the difference as its discount.
TEST_F(EmissaoNFCe, EtiquetaDaBalancaCobradaComoImpressa) {
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    t->b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 39.90 WHERE CODIGO = '123'");
    t->b.v().BalancaDigitos = 6;
    AbrirTela();
    vender("2000123010000", "10,00");
    confirmar();

    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(texto("select VALOR_TOTAL || '|' || VALOR_PAGO || '|' || VALOR_TROCO from CUPOM"),
              "10.00|10.00|0.00");
    EXPECT_EQ(texto("select QTDE || '|' || VALOR_UNITARIO || '|' || VALOR_TOTAL from CUPOM_ITEM"),
              "0.2510|39.900|10.00");
    EXPECT_EQ(n("select count(*) from CUPOM_FORMA where VALOR = 10"), 1);
    const std::string arquivo =
        pasta("transmitidas") + "/202612/" + texto("select CHAVE_NFCE from CUPOM") + "-nfe.xml";
    const std::string xml = LerArquivo(arquivo);
    for (const char *campo : {"<qCom>0.2510</qCom>", "<vUnCom>39.90", "<vProd>10.01</vProd>",
                              "<vDesc>0.01</vDesc>", "<vNF>10.00</vNF>", "<vPag>10.00</vPag>"})
        EXPECT_NE(xml.find(campo), std::string::npos) << campo << "\n" << xml;
    ConfereArquivo(arquivo, kXsdProc);
}

// Started under a file mode mask of 000 (a service manager's default, a badly set kiosk session), the
// program sets its own first thing: the note's files, the logs, the database and the settings are
// writable by nobody but the till.
struct EmissaoSobMascaraAberta : EmissaoNFCe {
    void SetUp() override {
        anterior = ::umask(0);
        platform::os::AjustarProcesso(); // the program's first step
        EmissaoNFCe::SetUp();
    }
    void TearDown() override {
        EmissaoNFCe::TearDown();
        ::umask(anterior);
    }
    mode_t anterior = 0;
};

TEST_F(EmissaoSobMascaraAberta, NadaDoCaixaPodeSerAlteradoPorOutrosUsuarios) {
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const std::string raiz = t->b.pasta();
    for (const std::string &p : {pasta("transmitidas") + "/202612/" + chave + "-nfe.xml",
                                 pasta("validadas") + "/202612/" + chave + "-nfe.xml",
                                 raiz + "/PDV/logPDV.txt", raiz + "/PDV/BD", raiz + "/PDV/cfg/zorvana.ini"})
        EXPECT_TRUE(fs::exists(p)) << p;

    std::string abertos;
    for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
        if (S_ISLNK(st.st_mode)) { // the shipped schemas and templates, linked in by the fixture
            it.disable_recursion_pending();
            continue;
        }
        if (st.st_mode & S_IWOTH)
            abertos += it->path().string() + "\n";
    }
    EXPECT_EQ(abertos, "");
}

// The order module waits for a note: a refused sending forces contingency and the note goes offline.
TEST_F(EmissaoNFCe, OrderModuleForcesContingencyAfterAFailure) {
    R->Roteiro({{kCaminhoStatus, Status(107)},
                {kCaminhoAutorizacao, Rejeicao(999, "Rejeicao: Erro nao catalogado")}});
    t->b.v().ModuloAtivo = true;
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 1);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
    auto &e = frm->sessao().emissao;
    EXPECT_TRUE(e.ForcaContingencia);
    EXPECT_EQ(e.ContingenciaAte, t->relogio->agora.addSecs(5 * 60));
    EXPECT_EQ(e.MinutosContingencia, 10);
    EXPECT_NE(t->b.Log().find("999 - Rejeicao: Erro nao catalogado"), std::string::npos);
    for (const auto &d : dialogos())
        EXPECT_EQ(d.find("Essa Ação gerou erros!"), std::string::npos);
}

TEST_F(EmissaoNFCe, ContingencyPeriodsThenTheMenuForcesItForGood) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    AbrirTela();
    EXPECT_EQ(frm->lbModo->text().toStdString(), "SEFAZ OFFLINE");
    auto &relogio = *t->relogio;
    auto vendaOffline = [&](int numero, size_t statusEsperados) {
        SCOPED_TRACE(numero);
        R->Roteiro({{kCaminhoStatus, Status(108)}});
        vender();
        confirmar();
        EXPECT_EQ(pedidos(kCaminhoStatus), statusEsperados);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        EXPECT_EQ(n("select count(*) from CUPOM where OFFLINE = 1 and NFCE_NUM = " + std::to_string(numero)),
                  1);
        const std::string arquivo =
            texto("select CHAVE_NFCE_OFF from CUPOM where NFCE_NUM = " + std::to_string(numero));
        EXPECT_TRUE(fs::exists(arquivo)) << arquivo;
        EXPECT_NE(LerArquivo(arquivo).find("<tpEmis>9</tpEmis>"), std::string::npos);
        EXPECT_EQ(
            texto("select CHAVE_NFCE from CUPOM where NFCE_NUM = " + std::to_string(numero)).substr(34, 1),
            "9");
        EXPECT_EQ(frm->lbModo->text().toStdString(), "MODO CONTINGENCIA");
    };
    vendaOffline(7, 1); // the status answers 108: 5 minutes offline
    ConfereArquivo(texto("select CHAVE_NFCE_OFF from CUPOM where NFCE_NUM = 7"),
                   std::string(ZV_RESOURCES_DIR) + "/Schemas/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd");
    relogio.agora = relogio.agora.addSecs(4 * 60);
    vendaOffline(8, 0); // within the period: nothing asked
    relogio.agora = relogio.agora.addSecs(61);
    vendaOffline(9, 1); // period over: asked again, 10 minutes now
    relogio.agora = relogio.agora.addSecs(9 * 60 + 50);
    vendaOffline(10, 0);
    relogio.agora = relogio.agora.addSecs(11);
    vendaOffline(11, 1); // then 15
    relogio.agora = relogio.agora.addSecs(14 * 60 + 50);
    vendaOffline(12, 0);

    // The menu: every later sale offline without asking, however long after.
    frm->sessao().btnmodocontingenciaClick();
    EXPECT_EQ(frm->lbModo->text().toStdString(), "EM CONTINGENCIA");
    relogio.agora = relogio.agora.addDays(20);
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    vender();
    confirmar();
    EXPECT_EQ(pedidos(kCaminhoStatus), 0u);
    EXPECT_EQ(n("select OFFLINE from CUPOM where NFCE_NUM = 13"), 1);
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 14);
}

// A time-out, a refused channel: contingency alike.
TEST_F(EmissaoNFCe, UnreachableStatusServiceIssuesOffline) {
    R->Roteiro({{kCaminhoStatus, Silencio()}});
    AbrirTela();
    EXPECT_EQ(frm->lbModo->text().toStdString(), "SEFAZ OFFLINE");
    vender();
    confirmar();
    EXPECT_EQ(n("select OFFLINE from CUPOM where NFCE_NUM = 7"), 1);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
}

// A contingency folder as long as its setting holds: the note's path, longer than the folder, is kept on
// the open coupon and then on the sale's row.
TEST_F(EmissaoNFCe, OfflineNoteInALongFolderIsRecordedWithItsPath) {
    const std::string prefixo = pasta("");
    ASSERT_LT(prefixo.size(), 200u);
    const std::string nome = "contingencias-" + std::string(240 - prefixo.size() - 14, 'x');
    ASSERT_EQ(pasta(nome).size(), 240u);
    t->b.Sql("UPDATE PARAMETROS SET NFCE_PASTA_CONTINGENCIAS = '" + pasta(nome) + "'");
    R->Roteiro({{kCaminhoStatus, Silencio()}});
    AbrirTela();
    vender();
    confirmar();
    const auto emitidas = notas(nome);
    ASSERT_EQ(emitidas.size(), 1u);
    EXPECT_GT(emitidas[0].size(), 290u);
    EXPECT_EQ(texto("select CHAVE_NFCE_OFF from CUPOM where NFCE_NUM = 7"), emitidas[0]);
    EXPECT_EQ(n("select OFFLINE from CUPOM where NFCE_NUM = 7"), 1);
    EXPECT_EQ(n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_FALSE(frm->sessao().cupom.Aberto());
}

// An offline note the schema refuses is no note: nothing is filed, so a second CONFIRMAR builds the note
// again and fails the same way, instead of taking the refused file as the sale's note.
TEST_F(EmissaoNFCe, OfflineNoteTheSchemaRefusesIsNeverTheSalesNote) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    t->b.Sql("UPDATE ESTOQUE SET NCM = '123'");
    AbrirTela();
    vender();
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        QApplication::setActiveWindow(frm.get());
        p->bt_confirmar_fechamento->setFocus();
        confirmar();
        EXPECT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_TRUE(frm->sessao().cupom.Aberto());
        EXPECT_TRUE(notas("contingencias").empty());
        EXPECT_EQ(n("select count(*) from CUPOM_TEMP where DOC_TIPO is not null"), 0);
        const auto vistos = dialogos();
        ASSERT_FALSE(vistos.empty());
        EXPECT_TRUE(vistos.back().starts_with("Não foi possível gerar o XML em contingencia"))
            << vistos.back();
    }
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 7);
}

TEST_F(EmissaoNFCe, DenialAndRejectionLeaveTheCouponOpen) {
    struct Caso {
        const char *nome;
        RespostaSoap resposta;
        int numeroDepois; // a denial uses the number up
        size_t transmitidas;
        const char *motivo;
    };
    const Caso casos[] = {
        {"denial", Autorizacao(301, "Uso Denegado: Irregularidade fiscal do emitente"), 8, 1,
         "301 - Uso Denegado"},
        {"rejection", Rejeicao(225, "Rejeicao: Falha no Schema XML do lote de NFe"), 7, 0, "225 - Rejeicao"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, c.resposta}});
        AbrirTela();
        vender();
        confirmar();
        EXPECT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_TRUE(frm->sessao().cupom.Aberto());
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), c.numeroDepois);
        EXPECT_EQ(notas("transmitidas").size(), c.transmitidas);
        const auto vistos = dialogos();
        ASSERT_FALSE(vistos.empty());
        EXPECT_TRUE(vistos.back().starts_with("Essa Ação gerou erros!\r\n")) << vistos.back();
        EXPECT_NE(vistos.back().find(c.motivo), std::string::npos) << vistos.back();
        EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 0);
        // Settled: the recovery row no longer binds the coupon to that note.
        EXPECT_EQ(n("select count(*) from CUPOM_TEMP"), 1);
        EXPECT_EQ(n("select count(*) from CUPOM_TEMP where DOC_TIPO is not null"), 0);
        TearDown();
    }
}

// The authority authorises, then its answer is lost: the next CONFIRMAR consults and records one sale
// with that note; meanwhile the coupon refuses changes.
TEST_F(EmissaoNFCe, LostAnswerIsConsultedAndRecordedOnce) {
    R->RoteiroEmSequencia({{kCaminhoStatus, {Status(107)}},
                           {kCaminhoAutorizacao, {Silencio()}},
                           {kCaminhoConsulta, {Situacao(100, "Autorizado o uso da NF-e")}}});
    AbrirTela();
    vender();
    confirmar();
    EXPECT_EQ(n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
    ASSERT_EQ(notas("transmitidas").size(), 1u);
    // The recovery row names the note sent, so that a stop now leaves the coupon bound to it.
    EXPECT_EQ(texto("select DOC_CHAVE from CUPOM_TEMP"),
              fs::path(notas("transmitidas")[0]).filename().string().substr(0, 44));
    EXPECT_EQ(n("select DOC_NUMERO from CUPOM_TEMP"), 7);

    // Items and payments stay as the note has them.
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(t->DisplayLog().find("DOCUMENTO SENDO EMITIDO!") != std::string::npos, true);
    EXPECT_EQ(foco(), p->bt_confirmar_fechamento);

    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
    EXPECT_EQ(pedidos(kCaminhoConsulta), 1u);
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    ConfereArquivo(pasta("validadas") + "/202612/" + chave + "-nfe.xml", kXsdProc);
}

// An authorisation that fails after its answer was read (the protocol's digest is not the note's, the
// reply's log cannot be written): the note and the coupon's binding to it stay, the coupon refuses
// changes, and the next CONFIRMAR consults and records one sale with that note; the number is not reused.
TEST_F(EmissaoNFCe, AuthorisationFailingAfterItsAnswerKeepsTheNote) {
    struct Caso {
        const char *nome;
        std::string variante;
        bool logQuebrado;
    };
    const Caso casos[] = {
        {"digest mismatch", "digest", false},
        {"reply log not written", "", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(107)},
                    {kCaminhoAutorizacao, {.autoridade = "autorizacao", .variante = c.variante}},
                    {kCaminhoConsulta, {.autoridade = "consulta"}}});
        if (c.logQuebrado)
            fs::create_directories(pasta("salvar") + "/" + kLogRespostaLote);
        AbrirTela();
        vender();
        confirmar();
        EXPECT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
        ASSERT_EQ(notas("transmitidas").size(), 1u) << t->b.Log();
        const std::string chave = fs::path(notas("transmitidas")[0]).filename().string().substr(0, 44);
        EXPECT_EQ(texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
        ASSERT_FALSE(dialogos().empty());
        EXPECT_TRUE(dialogos().back().starts_with("Essa Ação gerou erros!")) << dialogos().back();
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(p->isVisible());
        EXPECT_NE(t->DisplayLog().find("DOCUMENTO SENDO EMITIDO!"), std::string::npos);

        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
        // The one note the authority holds is the sale's, with its protocol.
        const auto autorizadas = R->Autorizadas();
        ASSERT_EQ(autorizadas.size(), 1u);
        EXPECT_EQ(autorizadas[0].chave, chave);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
        EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), autorizadas[0].protocolo);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
        EXPECT_EQ(pedidos(kCaminhoConsulta), 1u);
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
        TearDown();
    }
}

// A note answered 100 whose files could not be written after the answer, then a stop, and the program
// started again while the transmitted folder cannot be read: the authority holds the note, so the coupon
// stays bound to it (No is refused); with the folder back, empty, the next CONFIRMAR consults the note from
// its validated copy and records the sale with it, files it again, and issues no second note.
TEST_F(EmissaoNFCe, AnsweredNoteWhoseFileIsLostIsConsultedAfterAStop) {
    R->Roteiro({{kCaminhoStatus, Status(107)},
                {kCaminhoAutorizacao, {.autoridade = "autorizacao"}},
                {kCaminhoConsulta, {.autoridade = "consulta"}}});
    fs::create_directories(pasta("salvar") + "/" + kLogRespostaLote);
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
    ASSERT_EQ(R->Autorizadas().size(), 1u);
    const std::string chave = R->Autorizadas()[0].chave;
    fs::remove_all(pasta("salvar") + "/" + kLogRespostaLote);

    frm->sessao().cupom.ZerarFlags();
    frm.reset();
    const std::string transmitidas = pasta("transmitidas");
    fs::rename(transmitidas, transmitidas + ".fora");
    std::ofstream(transmitidas) << "";
    // No to the recovery question: refused while the note may be valid.
    t->dialogos->respostas = {false};
    AbrirTela();
    auto &s = frm->sessao();
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
    const auto vistos = dialogos();
    EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [](const std::string &d) {
        return d.starts_with("O documento fiscal deste cupom já foi emitido");
    }));

    fs::remove(transmitidas);
    fs::create_directories(transmitidas);
    tecla(Qt::Key_F3);
    ASSERT_TRUE(p->isVisible());
    tecla(Qt::Key_Return);
    digita("20,00");
    tecla(Qt::Key_Return);
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);
    EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), R->Autorizadas()[0].protocolo);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
    EXPECT_EQ(R->Autorizadas().size(), 1u);
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
    ASSERT_EQ(notas("transmitidas").size(), 1u);
    EXPECT_NE(LerArquivo(notas("transmitidas")[0]).find("<nProt>"), std::string::npos);
}

// A synchronous send answered "received" (103, with a receipt): the receipt is polled and the sale
// recorded with its note; while the batch stays in processing (105) the coupon keeps the note, refuses
// changes, and the next CONFIRMAR consults it.
TEST_F(EmissaoNFCe, ReceivedBatchIsPolledOrKeptUntilConsulted) {
    for (const bool processando : {false, true}) {
        SCOPED_TRACE(processando);
        TearDown();
        SetUp();
        R->Roteiro(
            {{kCaminhoStatus, Status(107)},
             {kCaminhoAutorizacao, {.autoridade = "autorizacao", .variante = "recebido"}},
             {kCaminhoRetorno, {.autoridade = "retorno", .variante = processando ? "processando" : ""}},
             {kCaminhoConsulta, {.autoridade = "consulta"}}});
        AbrirTela();
        t->b.modulo().FSCNFCe->WebServices().Dormir = [](uint32_t) {};
        vender();
        confirmar();
        EXPECT_GE(pedidos(kCaminhoRetorno), 1u);
        if (processando) {
            EXPECT_EQ(n("select count(*) from CUPOM"), 0);
            EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
            ASSERT_EQ(notas("transmitidas").size(), 1u);
            tecla(Qt::Key_Escape);
            EXPECT_TRUE(p->isVisible());
            EXPECT_NE(t->DisplayLog().find("DOCUMENTO SENDO EMITIDO!"), std::string::npos);
            confirmar();
            EXPECT_EQ(pedidos(kCaminhoConsulta), 1u);
        }
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
        const auto autorizadas = R->Autorizadas();
        ASSERT_EQ(autorizadas.size(), 1u);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), autorizadas[0].chave);
        EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), autorizadas[0].protocolo);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
        TearDown();
    }
}

// The note left on disk by the lost answer, when the authority does not know it (217) or the file cannot
// be read: the file goes (or becomes "-BACKUP.zvbk") and the note is sent again with the same number.
TEST_F(EmissaoNFCe, TransmittedNoteUnknownOrUnreadableIsSentAgain) {
    for (const bool ilegivel : {false, true}) {
        SCOPED_TRACE(ilegivel);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Silencio()}});
        AbrirTela();
        vender();
        confirmar();
        ASSERT_EQ(notas("transmitidas").size(), 1u);
        const std::string arquivo = notas("transmitidas")[0];
        if (ilegivel)
            GravarArquivo(arquivo, "<NFe><infNFe");
        R->Roteiro({{kCaminhoStatus, Status(107)},
                    {kCaminhoConsulta, Situacao(217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ")},
                    {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
        EXPECT_EQ(pedidos(kCaminhoConsulta), ilegivel ? 0u : 1u);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
        EXPECT_EQ(fs::exists(arquivo + "-BACKUP.zvbk"), ilegivel);
        EXPECT_NE(LerArquivo(arquivo).find("<nfeProc"), std::string::npos);
        TearDown();
    }
}

// A till whose certificate expired: no note is signed with it, online nor offline (a contingency note could
// never be sent); the cashier is told what to do and the sale stays open.
TEST_F(EmissaoNFCe, ExpiredCertificateSignsNoNote) {
    t->b.Sql("UPDATE PARAMETROS SET NFCE_NUMERO_SERIE_CERTIFICADO = 'C0FFEE'");
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    AbrirTela();
    vender();
    confirmar();
    EXPECT_EQ(n("select count(*) from CUPOM"), 0);
    EXPECT_TRUE(notas("contingencias").empty());
    EXPECT_TRUE(notas("transmitidas").empty());
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
    const auto vistos = dialogos();
    EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [](const std::string &d) {
        return d.find("Certificado digital vencido em") != std::string::npos &&
               d.find("Instale o certificado renovado") != std::string::npos;
    })) << t->b.Log();
    EXPECT_TRUE(frm->sessao().cupom.Aberto());
}

// The certificate expired on a till whose settings let the operator choose the receipt at each sale
// (PERGUNTAR_NFCE 0, answered "no": the NFC-e): the receipt is offered in its place. Taken, the sale is
// recorded with it and no note is signed; refused, the sale stays open as without the offer.
TEST_F(EmissaoNFCe, ExpiredCertificateOffersTheReceiptTheSettingsAllow) {
    for (const bool aceita : {true, false}) {
        SCOPED_TRACE(aceita ? "comprovante aceito" : "comprovante recusado");
        TearDown();
        SetUp();
        t->b.Sql("UPDATE PARAMETROS SET NFCE_NUMERO_SERIE_CERTIFICADO = 'C0FFEE', PERGUNTAR_NFCE = 0, "
                 "PASTA_XML_COMPROVANTES = '" +
                 t->b.pasta() + "/Comprovantes'");
        R->Roteiro({{kCaminhoStatus, Status(107)}});
        AbrirTela();
        vender();
        // "Cancelar impressão de Nota Fiscal?" no, the certificate's message, the offer.
        t->dialogos->respostas = {false, true, aceita};
        confirmar();
        const auto vistos = dialogos();
        EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [](const std::string &d) {
            return d.find("Emitir o comprovante não fiscal no lugar dela?") != std::string::npos;
        })) << t->b.Log();
        EXPECT_TRUE(notas("contingencias").empty());
        EXPECT_TRUE(notas("transmitidas").empty());
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        if (aceita) {
            ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
            EXPECT_EQ(n("select OFFLINE from CUPOM"), 2);
            EXPECT_FALSE(frm->sessao().cupom.Aberto());
        } else {
            EXPECT_EQ(n("select count(*) from CUPOM"), 0);
            EXPECT_TRUE(frm->sessao().cupom.Aberto());
        }
    }
}

// A sale waiting on a note whose answer was lost (series 1, number 7) while the series is changed and its
// numbering restarted (series 2, number 1): the bound note keeps its own series and number; consulted, it
// is the sale's, recorded under series 1 and number 7, and the new numbering stays where it was.
TEST_F(EmissaoNFCe, BoundNoteKeepsItsSeriesAndNumberAcrossANewNumbering) {
    R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Silencio()}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(notas("transmitidas").size(), 1u) << t->b.Log();
    const std::string chave = fs::path(notas("transmitidas")[0]).filename().string().substr(0, 44);
    ASSERT_EQ(chave.substr(22, 3), "001");
    t->b.Sql("UPDATE PARAMETROS SET NFCE_SERIE = 2, NFCE_NUMERO = 1");
    R->Roteiro({{kCaminhoStatus, Status(107)},
                {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")},
                {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    tecla(Qt::Key_Escape);
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    EXPECT_EQ(n("select NFCE_SERIE from CUPOM"), 1);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 1);
    EXPECT_EQ(n("select NFCE_SERIE from PARAMETROS"), 2);
}

// A consultation answer about another key (217 or 613 naming it) says nothing of the coupon's note: the
// note and its file stay, no other note is built, and the coupon waits on it; the consultation answering
// about the note itself then records the sale with it, sent once.
TEST_F(EmissaoNFCe, ConsultationAnswerAboutAnotherKeyChangesNothing) {
    const std::string outra = "35261211222333000181650010000009991000000019";
    const auto deOutraChave = [&](int cStat, const std::string &motivo) {
        RespostaSoap r = Situacao(cStat, motivo);
        r.corpo.replace(r.corpo.find("{chave}"), 7, outra);
        return r;
    };
    for (const int cStat : {217, 613}) {
        SCOPED_TRACE(cStat);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Silencio()}});
        AbrirTela();
        vender();
        confirmar();
        ASSERT_EQ(notas("transmitidas").size(), 1u) << t->b.Log();
        const std::string arquivo = notas("transmitidas")[0];
        const std::string enviado = LerArquivo(arquivo);
        R->Roteiro({{kCaminhoStatus, Status(107)},
                    {kCaminhoConsulta, deOutraChave(cStat, "Rejeicao: resposta de outra nota")},
                    {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        tecla(Qt::Key_Escape);
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        EXPECT_EQ(notas("transmitidas"), std::vector<std::string>{arquivo});
        EXPECT_EQ(LerArquivo(arquivo), enviado);
        EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 7);

        R->Roteiro(
            {{kCaminhoStatus, Status(107)}, {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
        tecla(Qt::Key_Escape);
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), fs::path(arquivo).filename().string().substr(0, 44));
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
        TearDown();
    }
}

// A note the authority answered about (its batch still being processed) that the consultation does not
// find at first (217 lagging behind the authorisation): asked again, a few times, before the note is given
// up; given up, its number is never built again: the sale takes the next number and the note's file stays.
TEST_F(EmissaoNFCe, NotFoundNoteThatWasReceivedIsConsultedAgainAndItsNumberNeverRebuilt) {
    const RespostaSoap naoConsta = Situacao(217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ");
    for (const bool encontrada : {true, false}) {
        SCOPED_TRACE(encontrada ? "encontrada na terceira consulta" : "nunca encontrada");
        TearDown();
        SetUp();
        R->Roteiro(
            {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Rejeicao(105, "Lote em processamento")}});
        AbrirTela();
        vender();
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 0);
        ASSERT_EQ(notas("transmitidas").size(), 1u) << t->b.Log();
        const std::string arquivo = notas("transmitidas")[0];
        const std::string chave = fs::path(arquivo).filename().string().substr(0, 44);
        R->RoteiroEmSequencia(
            {{kCaminhoStatus, {Status(107)}},
             {kCaminhoConsulta,
              {naoConsta, naoConsta, encontrada ? Situacao(100, "Autorizado o uso da NF-e") : naoConsta}},
             {kCaminhoAutorizacao, {Autorizacao(100, "Autorizado o uso da NF-e")}}});
        tecla(Qt::Key_Escape);
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(pedidos(kCaminhoConsulta), 3u);
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), encontrada ? 7 : 8);
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), encontrada ? 0u : 1u);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM") == chave, encontrada);
        EXPECT_TRUE(fs::exists(arquivo));
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), encontrada ? 8 : 9);
        TearDown();
    }
}

// A note sent without a final answer (a lost answer, or 204: the key already at the authority) that the
// next CONFIRMAR cannot consult (the status service down, the consultation unanswered or answering that the
// service is paused, contingency forced from the menu): no offline note is issued for the sale, the
// coupon stays bound to its note and the cashier is told why and how to go on. Once the consultation
// answers, even with the status service still down, the sale is recorded with that note.
TEST_F(EmissaoNFCe, PendingNoteKeepsTheCouponUntilItIsConsulted) {
    struct Caso {
        const char *nome;
        RespostaSoap envio;
        int status;
        bool menu;
        RespostaSoap consulta;
    };
    const Caso casos[] = {
        {"lost answer, status service down", Silencio(), 108, false, Silencio()},
        {"204, consultation unanswered", Rejeicao(204, "Rejeicao: Duplicidade de NF-e"), 107, false,
         Silencio()},
        {"lost answer, service paused", Silencio(), 107, false,
         Situacao(108, "Servico Paralisado Momentaneamente")},
        {"lost answer, contingency from the menu", Silencio(), 107, true, Silencio()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, c.envio}});
        AbrirTela();
        vender();
        confirmar();
        ASSERT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
        ASSERT_EQ(notas("transmitidas").size(), 1u);
        const std::string chave = fs::path(notas("transmitidas")[0]).filename().string().substr(0, 44);

        if (c.menu)
            frm->sessao().btnmodocontingenciaClick();
        R->Roteiro({{kCaminhoStatus, Status(c.status)}, {kCaminhoConsulta, c.consulta}});
        QApplication::setActiveWindow(frm.get());
        p->bt_confirmar_fechamento->setFocus();
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_TRUE(notas("contingencias").empty());
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        EXPECT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
        EXPECT_EQ(texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 7);
        ASSERT_FALSE(dialogos().empty());
        EXPECT_NE(
            dialogos().back().find("A NFC-e 7 desta venda foi enviada à SEFAZ e ainda não tem resposta"),
            std::string::npos)
            << dialogos().back();
        EXPECT_NE(dialogos().back().find("pressione CONFIRMAR de novo"), std::string::npos);
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(p->isVisible());
        EXPECT_NE(t->DisplayLog().find("DOCUMENTO SENDO EMITIDO!"), std::string::npos);

        R->Roteiro({{kCaminhoStatus, Status(c.status)},
                    {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
        QApplication::setActiveWindow(frm.get());
        p->bt_confirmar_fechamento->setFocus();
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
        EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
        EXPECT_TRUE(notas("contingencias").empty());
        TearDown();
    }
}

// The authority's answer to a note's cancellation event: the lot's status and, when `cStatEvento`, one item
// about the note the request names.
RespostaSoap RetEnvEvento(int cStatLote, int cStatEvento, const std::string &xMotivo) {
    std::string itens;
    if (cStatEvento)
        itens = "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000888\"><tpAmb>2</tpAmb><verAplic>"
                "SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
                std::to_string(cStatEvento) + "</cStat><xMotivo>" + xMotivo +
                "</xMotivo><chNFe>{chave}</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento "
                "registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-14T10:40:00-03:00"
                "</dhRegEvento><nProt>135260000000888</nProt></infEvento></retEvento>";
    return {.corpo = Envelope(
                "NFeRecepcaoEvento4",
                "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNsNFeTeste +
                    "\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                    "<cOrgao>35</cOrgao><cStat>" +
                    std::to_string(cStatLote) + "</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
                    itens + "</retEnvEvento>")};
}

// A finished sale's cancellation registered by the authority (135) whose record is refused: the note has
// gone to the cancelled folder. The screen started again (as after a restart), F4 finds the note there and
// settles it by consulting it: nothing is sent again and the sale is recorded cancelled, as the till told
// the cashier it would be.
TEST_F(EmissaoNFCe, CancellationRegisteredAndNotRecordedIsRecordedByF4AfterARestart) {
    constexpr const char *kCaminhoEvento = "/ws/NFeRecepcaoEvento4.asmx";
    std::ofstream(platform::os::PastaDoPrograma() + "FscNFeServicos.ini", std::ios::app)
        << "RecepcaoEvento_1.00=" << R->URL("bom", kCaminhoEvento) << "\n";
    t->b.Sql("UPDATE PARAMETROS SET NFCE_PASTA_CANCELADAS = '" + pasta("canceladas") + "'");
    R->Roteiro(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM where CANCELADO = 0"), 1) << t->b.Log();
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    t->b.Sql("CREATE EXCEPTION E_GRAVA 'gravacao recusada'");
    t->b.Sql("CREATE TRIGGER T_GRAVA FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_GRAVA; END");
    R->Roteiro({{kCaminhoEvento, RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    t->dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
    QApplication::setActiveWindow(frm.get());
    frm->ed_barra->setFocus();
    tecla(Qt::Key_F4);
    ASSERT_EQ(pedidos(kCaminhoEvento), 1u);
    ASSERT_EQ(n("select CANCELADO from CUPOM"), 0);
    const auto canceladas = notas("canceladas");
    ASSERT_TRUE(std::any_of(canceladas.begin(), canceladas.end(), [&](const std::string &a) {
        return a.ends_with(chave + "-nfe.xml");
    })) << t->b.Log();
    t->b.Sql("DROP TRIGGER T_GRAVA");
    frm->sessao().cupom.ZerarFlags();
    frm.reset();

    R->Roteiro({{kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    t->dialogos->vistos.clear();
    AbrirTela();
    t->dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
    tecla(Qt::Key_F4);
    EXPECT_EQ(pedidos(kCaminhoEvento), 0u);
    EXPECT_EQ(pedidos(kCaminhoConsulta), 1u);
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), "S");
    EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    for (const auto &d : dialogos())
        EXPECT_EQ(d.find("Erro ao enviar Evento"), std::string::npos) << d;
}

// The same cancellation registered and not recorded, then no F4: the next start, or the next customer's
// sale, finds the note in the cancelled folder, consults it and records the first sale cancelled, telling
// the cashier; the next sale is recorded live with a note of its own.
TEST_F(EmissaoNFCe, CancellationRegisteredAndNotRecordedIsSettledAtTheNextStartOrSale) {
    constexpr const char *kCaminhoEvento = "/ws/NFeRecepcaoEvento4.asmx";
    for (const bool reinicio : {true, false}) {
        SCOPED_TRACE(reinicio ? "novo início" : "próxima venda");
        TearDown();
        SetUp();
        std::ofstream(platform::os::PastaDoPrograma() + "FscNFeServicos.ini", std::ios::app)
            << "RecepcaoEvento_1.00=" << R->URL("bom", kCaminhoEvento) << "\n";
        t->b.Sql("UPDATE PARAMETROS SET NFCE_PASTA_CANCELADAS = '" + pasta("canceladas") + "'");
        t->b.Sql("CREATE EXCEPTION E_GRAVA 'gravacao recusada'");
        R->Roteiro({{kCaminhoStatus, Status(107)},
                    {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        AbrirTela();
        vender();
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM where CANCELADO = 0"), 1) << t->b.Log();
        const std::string chave = texto("select CHAVE_NFCE from CUPOM");
        t->b.Sql("CREATE TRIGGER T_GRAVA FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_GRAVA; END");
        R->Roteiro({{kCaminhoEvento, RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")},
                    {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
        t->dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        QApplication::setActiveWindow(frm.get());
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F4);
        ASSERT_EQ(n("select CANCELADO from CUPOM"), 0);
        t->b.Sql("DROP TRIGGER T_GRAVA");
        t->dialogos->vistos.clear();
        R->Roteiro({{kCaminhoStatus, Status(107)},
                    {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")},
                    {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        if (reinicio) {
            frm->sessao().cupom.ZerarFlags();
            frm.reset();
            AbrirTela();
            EXPECT_EQ(n("select CANCELADO from CUPOM"), 1) << t->b.Log();
        }
        QApplication::setActiveWindow(frm.get());
        frm->ed_barra->setFocus();
        vender();
        confirmar();
        EXPECT_EQ(pedidos(kCaminhoEvento), 0u);
        EXPECT_EQ(pedidos(kCaminhoConsulta), 1u);
        ASSERT_EQ(n("select count(*) from CUPOM"), 2) << t->b.Log();
        EXPECT_EQ(
            n("select count(*) from CUPOM where CANCELADO = 1 and NFCE_CANCELADA = 'S' and CHAVE_NFCE = '" +
              chave + "'"),
            1);
        EXPECT_EQ(n("select count(*) from CUPOM where CANCELADO = 0 and CHAVE_NFCE <> '" + chave + "'"), 1);
        const auto vistos = dialogos();
        EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [](const std::string &d) {
            return d.find("registrado na SEFAZ e não gravado no caixa, foi gravado agora") !=
                   std::string::npos;
        }));
        TearDown();
    }
}

// A note is bound to the coupon's recovery row before it is signed, filed or sent: when the row cannot
// name it (here a trigger refuses), the note is neither filed nor sent, online or offline, and the coupon
// stays open. So a stop never leaves a note the row does not know: one the authority may hold while the
// coupon is given up, or one in the contingency folder the next sale of that number would take as its own.
TEST_F(EmissaoNFCe, NoteTheRecoveryRowCannotNameIsNeitherFiledNorSent) {
    for (const int status : {107, 108}) {
        SCOPED_TRACE(status);
        TearDown();
        SetUp();
        R->Roteiro({{kCaminhoStatus, Status(status)},
                    {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        t->b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
        t->b.Sql("CREATE TRIGGER T_PARADA FOR CUPOM_TEMP BEFORE UPDATE AS BEGIN IF (NEW.DOC_AUTORIZADA = -1) "
                 "THEN EXCEPTION E_PARADA; END");
        AbrirTela();
        vender();
        confirmar();
        EXPECT_EQ(n("select count(*) from CUPOM"), 0);
        EXPECT_TRUE(frm->sessao().cupom.Aberto());
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
        for (const char *pasta : {"validadas", "transmitidas", "contingencias"})
            EXPECT_TRUE(notas(pasta).empty()) << pasta;
        TearDown();
    }
}

// A note sent with the coupon's discount or surcharge and no answer, then the program stopped: the coupon
// resumed pays what that note holds, and the sale is recorded with the note's total.
TEST_F(EmissaoNFCe, ResumedCouponKeepsTheDiscountOrSurchargeItsNoteWentWith) {
    struct Caso {
        const char *nome;
        int f6; // from "Desconto %"
        const char *valor;
        double desconto, acrescimo, total;
    };
    const Caso casos[] = {
        {"discount", 1, "1,00", 1.00, 0, 8.00},
        {"surcharge", 3, "2,50", 0, 2.50, 11.50},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        R->RoteiroEmSequencia({{kCaminhoStatus, {Status(107)}},
                               {kCaminhoAutorizacao, {{.silencio = true, .autoridade = "autorizacao"}}},
                               {kCaminhoConsulta, {{.autoridade = "consulta"}}}});
        t->b.v().DescAcres = "1111";
        AbrirTela();
        digita("2X555"); // 9,00
        tecla(Qt::Key_Return);
        tecla(Qt::Key_F3);
        ASSERT_EQ(foco(), static_cast<QWidget *>(p->ED_DESC_ACRE));
        for (int i = 0; i < c.f6; ++i)
            tecla(Qt::Key_F6);
        digita(c.valor);
        tecla(Qt::Key_Return);
        ASSERT_EQ(frm->sessao().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(c.total));
        tecla(Qt::Key_Return); // form 1: DINHEIRO
        digita("20,00");
        tecla(Qt::Key_Return);
        confirmar();
        ASSERT_EQ(frm->sessao().notaPendente.NFCePendente, 7);
        ASSERT_EQ(notas("transmitidas").size(), 1u);
        const std::string nota = LerArquivo(notas("transmitidas")[0]);

        // The program stops; started again, the coupon is resumed.
        frm->sessao().cupom.ZerarFlags();
        frm.reset();
        // The new session's question on the coupon left open: "Sim".
        t->dialogos->respostas = {true};
        AbrirTela();
        auto &s = frm->sessao();
        ASSERT_TRUE(s.cupom.Aberto());
        tecla(Qt::Key_F3);
        ASSERT_TRUE(p->isVisible());
        EXPECT_EQ(s.fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(c.total));
        EXPECT_EQ(foco(), static_cast<QWidget *>(p->cb_forma[0]));
        tecla(Qt::Key_Return);
        digita("20,00");
        tecla(Qt::Key_Return);
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(pedidos(kCaminhoAutorizacao), 1u);
        const auto autorizadas = R->Autorizadas();
        ASSERT_EQ(autorizadas.size(), 1u);
        EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), autorizadas[0].chave);
        {
            // Gone before the till's connection goes at TearDown.
            platform::db::Query q(
                *t->b.conexao, "select VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, VALOR_TROCO from CUPOM");
            q.exec();
            ASSERT_TRUE(q.next());
            EXPECT_DOUBLE_EQ(q.real("VALOR_DESCONTO"), c.desconto);
            EXPECT_DOUBLE_EQ(q.real("VALOR_ACRESCIMO"), c.acrescimo);
            EXPECT_DOUBLE_EQ(q.real("VALOR_TOTAL"), c.total);
            EXPECT_DOUBLE_EQ(q.real("VALOR_TROCO"), 20.00 - c.total);
        }
        char vNF[32];
        std::snprintf(vNF, sizeof vNF, "<vNF>%.2f</vNF>", c.total);
        EXPECT_NE(nota.find(vNF), std::string::npos) << nota;
        TearDown();
    }
}

// A sale interrupted after its note was issued offline rebuilds the same number and key and takes that
// note instead of issuing another.
TEST_F(EmissaoNFCe, NoteLeftByAnInterruptedSaleIsTaken) {
    const std::string arquivo = notaOfflineSemAVenda();
    ASSERT_FALSE(arquivo.empty());
    const std::string nota = LerArquivo(arquivo);
    // The program stopped there: what it held in memory is gone, the coupon comes back as it was.
    auto &s = frm->sessao();
    s.cupomAberto.documento.reset();
    s.emissao = {};
    t->relogio->agora = t->relogio->agora.addSecs(90);
    R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado")}});
    QApplication::setActiveWindow(frm.get());
    p->bt_confirmar_fechamento->setFocus();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 1);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    EXPECT_EQ(texto("select CHAVE_NFCE_OFF from CUPOM"), arquivo);
    EXPECT_EQ(notas("contingencias"), std::vector<std::string>{arquivo});
    EXPECT_EQ(LerArquivo(arquivo), nota);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
}

// A stop between the offline note and the sale's records: at the restart the coupon cannot be given up (No
// is refused), and its confirmation records the sale with that note, issuing none.
TEST_F(EmissaoNFCe, OfflineNoteLeftByAStopKeepsItsCouponAcrossARestart) {
    const std::string arquivo = notaOfflineSemAVenda();
    ASSERT_FALSE(arquivo.empty());
    const std::string nota = LerArquivo(arquivo);
    // The program stops there and starts again.
    frm->sessao().cupom.ZerarFlags();
    frm.reset();
    t->dialogos->vistos.clear();
    t->dialogos->respostas = {false};
    AbrirTela();
    auto &s = frm->sessao();
    const auto vistos = dialogos();
    ASSERT_GE(vistos.size(), 2u);
    EXPECT_TRUE(vistos[0].starts_with("Existe um cupom que não foi finalizado!"));
    EXPECT_TRUE(vistos[1].starts_with("O documento fiscal deste cupom já foi emitido")) << vistos[1];
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(s.cupomAberto.quantidadeItens, 1);
    QApplication::setActiveWindow(frm.get());
    frm->ed_barra->setFocus();
    // Bound to its note, the coupon keeps the discount the note went out with: the panel opens on the
    // payment form.
    tecla(Qt::Key_F3);
    ASSERT_EQ(foco()->objectName(), "cb_forma1");
    tecla(Qt::Key_Return);
    digita("20,00");
    tecla(Qt::Key_Return);
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 1);
    EXPECT_EQ(texto("select CHAVE_NFCE_OFF from CUPOM"), arquivo);
    EXPECT_EQ(notas("contingencias"), std::vector<std::string>{arquivo});
    EXPECT_EQ(LerArquivo(arquivo), nota);
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
    EXPECT_EQ(n("select count(*) from CUPOM_TEMP"), 0);
}

// An offline note issued, the sale's records refused, the program stopped; at the restart the cashier
// answers Yes, then F4: the coupon is recorded cancelled with its note, so that the note goes to the
// authority with the notes pending and is cancelled there in turn, and its number is used up. The next
// sale issues a note of its own with the next number and leaves the cancelled sale's file as it was.
TEST_F(EmissaoNFCe, OfflineNoteOfACouponCancelledAtF4StaysWithThatCoupon) {
    const std::string arquivo = notaOfflineSemAVenda();
    ASSERT_FALSE(arquivo.empty());
    const std::string nota = LerArquivo(arquivo);
    const std::string chave = fs::path(arquivo).filename().string().substr(0, 44);
    frm->sessao().cupom.ZerarFlags();
    frm.reset();
    t->dialogos->respostas = {true};
    AbrirTela();
    ASSERT_TRUE(frm->sessao().cupom.Aberto());
    frm->ed_barra->setFocus();
    tecla(Qt::Key_F4);

    ASSERT_FALSE(frm->sessao().cupom.Aberto());
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(n("select count(*) from CUPOM where CANCELADO = 1 and OFFLINE = 1 and NFCE_NUM = 7 and "
                "NFCE_SERIE = 1 and VALOR_TOTAL = 9"),
              1);
    EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
    EXPECT_EQ(texto("select CHAVE_NFCE_OFF from CUPOM"), arquivo);
    EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 1);
    EXPECT_EQ(n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 8);
    const auto vistos = dialogos();
    EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [](const std::string &d) {
        return d.starts_with("NFC-e em contingência cancelada no caixa.");
    }));
    const auto &abertas = t->janelas->abertas;
    EXPECT_NE(std::find(abertas.begin(), abertas.end(), "Relatorio ImpCancelamento.fr3"), abertas.end());

    // The next sale, still in contingency: a note of its own.
    vender("555", "10,00");
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM where CANCELADO = 0"), 1) << t->b.Log();
    EXPECT_EQ(n("select NFCE_NUM from CUPOM where CANCELADO = 0"), 8);
    EXPECT_EQ(n("select OFFLINE from CUPOM where CANCELADO = 0"), 1);
    EXPECT_NE(texto("select CHAVE_NFCE_OFF from CUPOM where CANCELADO = 0"), arquivo);
    EXPECT_NE(texto("select CHAVE_NFCE from CUPOM where CANCELADO = 0"), chave);
    EXPECT_EQ(LerArquivo(arquivo), nota);
    EXPECT_EQ(notas("contingencias").size(), 2u);
}

// A note file the coupon's recovery row does not name (left by a coupon given up without it: issued
// offline, or authorised by the authority with an answer the till could not take) is never the sale's note,
// though it carries the number the sale is given: that file stays as it is, the number is used up and the
// sale takes a note of its own with the next one.
TEST_F(EmissaoNFCe, NoteFileOfAnotherCouponIsNeverTheSalesNote) {
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "transmitted");
        TearDown();
        SetUp();
        std::string arquivo;
        if (offline) {
            arquivo = notaOfflineSemAVenda();
        } else {
            // One script for both sales: the authority keeps the first note when the second comes.
            R->RoteiroEmSequencia(
                {{kCaminhoStatus, {Status(107)}},
                 {kCaminhoAutorizacao,
                  {{.autoridade = "autorizacao", .variante = "digest"}, {.autoridade = "autorizacao"}}},
                 {kCaminhoConsulta, {{.autoridade = "consulta"}}}});
            AbrirTela();
            vender();
            confirmar();
            ASSERT_EQ(notas("transmitidas").size(), 1u);
            arquivo = notas("transmitidas")[0];
        }
        ASSERT_FALSE(arquivo.empty());
        const std::string nota = LerArquivo(arquivo);
        const std::string chave = fs::path(arquivo).filename().string().substr(0, 44);
        // That coupon given up with its recovery rows, its note left behind.
        frm->sessao().cupom.ZerarFlags();
        frm.reset();
        t->b.Sql("DELETE FROM CUPOM_TEMP");
        t->b.Sql("DELETE FROM CUPOM_ITEM_TEMP");
        t->b.Sql("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO'");
        AbrirTela();
        ASSERT_FALSE(frm->sessao().cupom.Aberto());
        vender("555", "10,00");
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 8);
        EXPECT_EQ(n("select OFFLINE from CUPOM"), offline ? 1 : 0);
        EXPECT_NE(texto("select CHAVE_NFCE from CUPOM"), chave);
        EXPECT_EQ(n("select count(*) from CUPOM where VALOR_TOTAL = 4.5"), 1);
        // Still that coupon's note (the consultation may have added its protocol to it).
        if (offline) {
            EXPECT_EQ(LerArquivo(arquivo), nota);
        }
        EXPECT_NE(LerArquivo(arquivo).find("<vNF>9.00</vNF>"), std::string::npos);
        EXPECT_EQ(n("select NFCE_NUMERO from PARAMETROS"), 9);
        EXPECT_NE(t->b.Log().find(offline ? "NFC-e 7 em contingência de outro cupom"
                                          : "NFC-e 7 transmitida de outro cupom"),
                  std::string::npos)
            << t->b.Log();
        TearDown();
    }
}

TEST_F(EmissaoNFCe, LabelFollowsTheStatusService) {
    struct Caso {
        const char *nome;
        std::optional<RespostaSoap> status;
        int ativaNFiscal;
        const char *texto;
        size_t pedidosStatus;
    };
    const Caso casos[] = {
        {"107", Status(107), 0, "SEFAZ ONLINE", 1},
        {"108", Status(108), 0, "SEFAZ OFFLINE", 1},
        {"no service", std::nullopt, 0, "SEFAZ OFFLINE", 0},
        {"receipt-only instance", Status(107), 1, "", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        if (c.status)
            R->Roteiro({{kCaminhoStatus, *c.status}});
        else
            GravarArquivo(platform::os::PastaDoPrograma() + "FscNFeServicos.ini",
                          "[NFCe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:1/ws\n");
        t->b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = " + std::to_string(c.ativaNFiscal));
        AbrirTela();
        EXPECT_EQ(frm->lbModo->text().toStdString(), c.texto);
        EXPECT_EQ(pedidos(kCaminhoStatus), c.pedidosStatus);
        TearDown();
    }
}

// A kept contingency note sent later: as it was stored (same key, same digest), authorised, OFFLINE 3.
TEST_F(EmissaoNFCe, KeptContingencyNoteSentLater) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 1);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const std::string arquivo = texto("select CHAVE_NFCE_OFF from CUPOM");
    const std::string guardada = LerArquivo(arquivo);

    R->Roteiro({{kCaminhoAutorizacao, Recebido()},
                {kCaminhoRetorno, RetornoLote(100, "Autorizado o uso da NF-e")},
                {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
    const auto r = sale::EnviarNFCeContingencia(t->b.modulo(), *t->b.conexao, t->b.v().CodCaixa,
                                                texto("select CODIGO from CUPOM"));
    EXPECT_TRUE(r.enviada) << r.mensagem;
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 3);
    EXPECT_EQ(texto("select CHAVE_NFCE from CUPOM"), chave);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    const auto enviados = R->Pedidos("bom");
    ASSERT_FALSE(enviados.empty());
    EXPECT_EQ(enviados[0].caminho, kCaminhoAutorizacao);
    EXPECT_NE(enviados[0].corpo.find("<DigestValue>" + Digest(guardada) + "</DigestValue>"),
              std::string::npos);
    EXPECT_NE(enviados[0].corpo.find("<indSinc>0</indSinc>"), std::string::npos);
    ConfereArquivo(pasta("validadas") + "/202612/" + chave + "-nfe.xml", kXsdProc);
}

// A contingency sale exchanged before its note went out keeps its note: sent later, the note is authorised
// and the authority is never asked to cancel it (the customer keeps the other goods).
TEST_F(EmissaoNFCe, AnExchangedContingencySaleKeepsItsNote) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 1);
    {
        orders::Tfrmvenda_troca troca(frm->sessao());
        troca.Destino = [](const platform::report::Report &) {};
        troca.Carregar(texto("select NUMERO from CUPOM"));
        ASSERT_EQ(troca.grid_venda->rowCount(), 1);
        troca.Marcar(0, true);
        troca.Finalizar1Click();
        ASSERT_FALSE(troca.Voucher().empty());
    }
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);

    R->Roteiro({{kCaminhoAutorizacao, Recebido()},
                {kCaminhoRetorno, RetornoLote(100, "Autorizado o uso da NF-e")},
                {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
    const auto r = sale::EnviarNFCeContingencia(t->b.modulo(), *t->b.conexao, t->b.v().CodCaixa,
                                                texto("select CODIGO from CUPOM"));
    EXPECT_TRUE(r.enviada) << r.mensagem;
    EXPECT_FALSE(r.cancelamentoPendente) << r.mensagem;
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 3);
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);
    EXPECT_EQ(texto("select COALESCE(NFCE_CANCELADA, 'N') from CUPOM"), "N");
    EXPECT_EQ(r.mensagem, "Nota Fiscal: OK");
}

} // namespace
} // namespace zv::test

namespace zv::test {
namespace {

// A cash sale on a receipt-only till prints its receipt through the receipt template; without a printer
// for reports the sale still closes, the log telling why nothing was printed.
TEST_F(EmissaoNFCe, ReceiptOnlyTillPrintsItsReceiptOrClosesWithoutPrinter) {
    for (const bool impressora : {true, false}) {
        SCOPED_TRACE(impressora);
        TearDown();
        SetUp();
        const std::string comprovantes = t->b.pasta() + "/Comprovantes";
        t->b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, NFCE_GERAR_PDF = 1, PASTA_XML_COMPROVANTES = '" +
                 comprovantes + "'");
        if (!impressora)
            danfe->Dados().ArquivoImpressao.clear();
        AbrirTela();
        EXPECT_EQ(frm->lbModo->text().toStdString(), "");
        vender();
        confirmar();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
        EXPECT_EQ(n("select OFFLINE from CUPOM"), 2);
        EXPECT_EQ(pedidos(kCaminhoStatus), 0u);
        if (impressora) {
            const std::string texto = PdfTexto(impressoraDanfe);
            EXPECT_NE(texto.find("COMPROVANTE DE VENDA"), std::string::npos) << texto;
        } else if (QPrinterInfo::defaultPrinter().isNull()) {
            EXPECT_NE(t->b.Log().find("não impresso: nenhuma impressora padrão configurada."),
                      std::string::npos);
            // Kept as a PDF in the program's PDF folder, though the till asks for none (NFCE_GERAR_PDF 1).
            std::vector<std::string> pdfs;
            std::error_code erro;
            for (const auto &f : std::filesystem::directory_iterator(app::PastaPDF(), erro))
                pdfs.push_back(f.path().string());
            ASSERT_EQ(pdfs.size(), 1u);
            const std::string texto = PdfTexto(pdfs[0]);
            EXPECT_NE(texto.find("COMPROVANTE DE VENDA"), std::string::npos) << texto;
        }
    }
}

// The customer chosen with Ctrl+I for an open coupon, then a stop: the resumed coupon's note names the
// whole customer (document and address), not only what the screen shows of it.
TEST_F(EmissaoNFCe, CustomerChosenBeforeAStopReachesTheResumedCouponsNote) {
    R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, {.autoridade = "autorizacao"}}});
    AbrirTela();
    digita("2X555");
    tecla(Qt::Key_Return);
    t->janelas->escolheCliente = [](app::ConsumidorDocumento &c) {
        c = {.codigo = "7",
             .nome = "ANA SILVA",
             .cpf = "529.982.247-25",
             .email = "ana@example.com",
             .endereco = "RUA DAS FLORES",
             .numero = "10",
             .complemento = "FUNDOS",
             .bairro = "CENTRO",
             .cidade = "SAO PAULO",
             .codMunicipio = "3550308",
             .uf = "SP",
             .cep = "01001-000"};
    };
    QTest::keyClick(foco(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(frm->sessao().cupom.Aberto());

    // The program stops with the coupon open and starts again.
    frm->sessao().cupom.ZerarFlags();
    frm.reset();
    t->janelas->escolheCliente = nullptr;
    t->dialogos->respostas = {true};
    AbrirTela();
    ASSERT_TRUE(frm->sessao().cupom.Aberto());
    tecla(Qt::Key_F3);
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    digita("20,00");
    tecla(Qt::Key_Return);
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    ASSERT_EQ(notas("transmitidas").size(), 1u);
    const std::string nota = LerArquivo(notas("transmitidas")[0]);
    const size_t inicio = nota.find("<dest>");
    ASSERT_NE(inicio, std::string::npos);
    const std::string dest = nota.substr(inicio, nota.find("</dest>") - inicio);
    for (const char *parte : {"<CPF>52998224725</CPF>", "<xLgr>RUA DAS FLORES</xLgr>", "<nro>10</nro>",
                              "<xCpl>FUNDOS</xCpl>", "<xBairro>CENTRO</xBairro>", "<cMun>3550308</cMun>",
                              "<xMun>SAO PAULO</xMun>", "<CEP>01001000</CEP>"})
        EXPECT_NE(dest.find(parte), std::string::npos) << parte << " em " << dest;
    EXPECT_EQ(texto("select ENDERECO from CUPOM_CONSUMIDOR"), "RUA DAS FLORES");
}

// The consumer belongs to one coupon: a CPF given on a sale does not reach the next sale's note.
TEST_F(EmissaoNFCe, ConsumerOfOneSaleDoesNotReachTheNext) {
    R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, {.autoridade = "autorizacao"}}});
    AbrirTela();
    t->janelas->escolheCliente = [](app::ConsumidorDocumento &consumidor) {
        consumidor.nome = "Consumidor Final";
        consumidor.cpf = "52998224725";
    };
    QTest::keyClick(foco(), Qt::Key_I, Qt::ControlModifier);
    vender();
    confirmar();
    vender();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 2) << t->b.Log();
    const auto notas = this->notas("transmitidas");
    ASSERT_EQ(notas.size(), 2u);
    // Name order follows the notes' numbers.
    const std::string primeira = LerArquivo(notas[0]), segunda = LerArquivo(notas[1]);
    EXPECT_NE(primeira.find("<CPF>52998224725</CPF>"), std::string::npos);
    EXPECT_EQ(segunda.find("<dest>"), std::string::npos);
    EXPECT_EQ(texto("select CPF from CUPOM_CONSUMIDOR where CODIGO = (select max(CODIGO) from CUPOM)"), "");
}

// The vehicle typed at the closing goes out with the note; a stop before the sale's records: the resumed
// sale records the vehicle its note carries (the question is not asked again of a coupon whose note was
// issued), and the next sale carries none.
TEST_F(EmissaoNFCe, VehicleOfANoteIssuedBeforeAStopIsRecordedWithTheResumedSale) {
    R->Roteiro({{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, {.autoridade = "autorizacao"}}});
    t->b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 0");
    int janelas = 0;
    // The window is the program's: unregistered whatever way the test ends.
    const std::shared_ptr<void> desregistra(nullptr, [](void *) { sale::JanelaPlacaRegistrada() = {}; });
    sale::JanelaPlacaRegistrada() = [&](sale::VeiculoCupom &v) {
        ++janelas;
        v.Placa = "ABC1D23";
        v.Km = "120500";
        v.Motorista = "JOSE";
    };
    AbrirTela();
    t->b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
    t->b.Sql("CREATE TRIGGER T_PARADA FOR CUPOM BEFORE INSERT AS BEGIN EXCEPTION E_PARADA; END");
    vender(); // "Deseja Informar Placa?": yes
    confirmar();
    t->b.Sql("DROP TRIGGER T_PARADA");
    ASSERT_EQ(janelas, 1);
    ASSERT_EQ(n("select count(*) from CUPOM"), 0);
    ASSERT_EQ(notas("transmitidas").size(), 1u) << t->b.Log();
    const std::string veiculo = "Placa do Veiculo: ABC1D23;Km Atual: 120500;Motorista Atual: JOSE";
    const std::string nota = LerArquivo(notas("transmitidas")[0]);
    ASSERT_NE(nota.find(veiculo), std::string::npos) << nota;

    // The program stops and starts again; the coupon is resumed.
    frm->sessao().cupom.ZerarFlags();
    frm.reset();
    t->dialogos->respostas = {true, false};
    AbrirTela();
    ASSERT_TRUE(frm->sessao().cupom.Aberto());
    QApplication::setActiveWindow(frm.get());
    frm->ed_barra->setFocus();
    tecla(Qt::Key_F3);
    tecla(Qt::Key_Return);
    digita("20,00");
    tecla(Qt::Key_Return);
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1) << t->b.Log();
    EXPECT_EQ(texto("select PLACA from CUPOM_CONSUMIDOR"), "ABC1D23");
    EXPECT_EQ(texto("select KM from CUPOM_CONSUMIDOR"), "120500");
    EXPECT_EQ(janelas, 1);

    // The next sale, the question answered no: no vehicle on its note nor in its records.
    t->dialogos->respostas = {false};
    vender();
    confirmar();
    ASSERT_EQ(n("select count(*) from CUPOM"), 2) << t->b.Log();
    const auto notas = this->notas("transmitidas");
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(LerArquivo(notas[1]).find("Placa do Veiculo"), std::string::npos);
    EXPECT_EQ(texto("select PLACA from CUPOM_CONSUMIDOR where CODIGO = (select max(CODIGO) from CUPOM)"), "");
}

} // namespace
} // namespace zv::test
