#pragma once

// An NFC-e till at the sale screen, talking to the local SOAP responder: the issuer in EMITENTE matching
// the test certificate's CNPJ, the till's NFC-e row (homologation in SP, folders under the data root),
// the service table pointing at the responder, the schemas and report templates of the program folder,
// the data module's DANFC-e printing into a PDF file, and a test clock.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

// The responder and its certificate store live with the fiscal transport's tests.
#undef ZV_TEST_DATA
#define ZV_TEST_DATA ZV_SOURCE_DIR "/tests/fiscal/dfe/data"
#include "fiscal/dfe/ResponderSoap.h"

#include "app/DANFCe.h"
#include "app/frmmodulo.h"
#include "fiscal/base/datahora.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "printing/FscNFeDANFCEFR.h"
#include "sale/StatusFiscalNFCe.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zv::test {

inline const std::string kNsNFeTeste = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char *kCaminhoStatus = "/ws/NFeStatusServico4.asmx";
inline constexpr const char *kCaminhoAutorizacao = "/ws/NFeAutorizacao4.asmx";
inline constexpr const char *kCaminhoRetorno = "/ws/NFeRetAutorizacao4.asmx";
inline constexpr const char *kCaminhoConsulta = "/ws/NFeConsultaProtocolo4.asmx";

inline std::string Envelope(const std::string &servico, const std::string &mensagem) {
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">)"
           "<soap:Body><nfeResultMsg xmlns=\"" +
           kNsNFeTeste + "/wsdl/" + servico + "\">" + mensagem +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

inline std::string CabecaResposta(int cStat, const std::string &xMotivo) {
    return "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>";
}

inline constexpr const char *kDhRecbto = "2026-12-14T10:30:06-03:00";

// The service's status answer.
inline RespostaSoap Status(int cStat) {
    return {.corpo = Envelope("NFeStatusServico4",
                              "<retConsStatServ versao=\"4.00\" xmlns=\"" + kNsNFeTeste + "\">" +
                                  CabecaResposta(cStat, "Status " + std::to_string(cStat)) + "<dhRecbto>" +
                                  kDhRecbto + "</dhRecbto></retConsStatServ>")};
}

// The protocol of the note the request names ("{chave}" and "{digest}" are filled by the responder).
inline std::string Protocolo(int cStat, const std::string &xMotivo) {
    std::string s =
        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
        "<chNFe>{chave}</chNFe><dhRecbto>" +
        std::string(kDhRecbto) + "</dhRecbto>";
    if (cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303)
        s += "<nProt>135260000000777</nProt><digVal>{digest}</digVal>";
    return s + "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo></infProt></protNFe>";
}

// The synchronous authorisation's answer with the note's protocol.
inline RespostaSoap Autorizacao(int cStat, const std::string &xMotivo) {
    return {.corpo = Envelope("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\" xmlns=\"" + kNsNFeTeste +
                                                     "\">" + CabecaResposta(104, "Lote processado") +
                                                     "<dhRecbto>" + kDhRecbto + "</dhRecbto>" +
                                                     Protocolo(cStat, xMotivo) + "</retEnviNFe>")};
}

// A batch refused as a whole (225, 204, 539...): no protocol.
inline RespostaSoap Rejeicao(int cStat, const std::string &xMotivo) {
    return {.corpo = Envelope("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\" xmlns=\"" + kNsNFeTeste +
                                                     "\">" + CabecaResposta(cStat, xMotivo) + "<dhRecbto>" +
                                                     kDhRecbto + "</dhRecbto></retEnviNFe>")};
}

// The asynchronous batch received, and its receipt's answer.
inline RespostaSoap Recebido() {
    return {.corpo =
                Envelope("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\" xmlns=\"" + kNsNFeTeste + "\">" +
                                                CabecaResposta(103, "Lote recebido com sucesso") +
                                                "<dhRecbto>" + kDhRecbto +
                                                "</dhRecbto><infRec><nRec>351000000012345</nRec><tMed>1</"
                                                "tMed></infRec></retEnviNFe>")};
}
inline RespostaSoap RetornoLote(int cStat, const std::string &xMotivo) {
    return {.corpo =
                Envelope("NFeRetAutorizacao4",
                         "<retConsReciNFe versao=\"4.00\" xmlns=\"" + kNsNFeTeste +
                             "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><nRec>"
                             "351000000012345</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                             "<cUF>35</cUF><dhRecbto>" +
                             kDhRecbto + "</dhRecbto>" + Protocolo(cStat, xMotivo) + "</retConsReciNFe>")};
}

// The situation of the consulted key.
inline RespostaSoap Situacao(int cStat, const std::string &xMotivo) {
    std::string corpo = "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNsNFeTeste + "\">" +
                        CabecaResposta(cStat, xMotivo) + "<dhRecbto>" + kDhRecbto +
                        "</dhRecbto><chNFe>{chave}</chNFe>";
    if (cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301)
        corpo += Protocolo(cStat, xMotivo);
    return {.corpo = Envelope("NFeConsultaProtocolo4", corpo + "</retConsSitNFe>")};
}

inline RespostaSoap Silencio() {
    return {.silencio = true};
}

// The fixture: one responder for the test program, a fresh till per test.
class CaixaNFCe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!R)
            R = std::make_unique<ResponderSoap>();
    }

    void SetUp() override;
    void TearDown() override {
        if (frm) {
            frm->sessao().cupom.ZerarFlags();
            frm->close();
        }
        frm.reset();
        if (danfe)
            app::LigarFSCDANFENFCe(t->b.modulo(), nullptr);
        danfe.reset();
        t.reset();
    }

    // The till's screen, once the test set what it needs (the label asks the status service).
    void AbrirTela();

    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    // Item, F3, no discount, cash, the amount, Enter: the focus on CONFIRMAR.
    void vender(const QString &entrada = "2X555", const QString &valor = "20,00") {
        // The offscreen platform leaves no window active after the DANFC-e was painted.
        if (!foco()) {
            QApplication::setActiveWindow(frm.get());
            frm->ed_barra->setFocus();
        }
        digita(entrada);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        digita(valor);
        tecla(Qt::Key_Return);
    }
    void confirmar() {
        ASSERT_EQ(foco(), p->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
    long long n(const std::string &sql) { return t->Inteiro(sql); }
    std::string texto(const std::string &sql) {
        platform::db::Query q(*t->b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : std::string("<nenhum>");
    }
    std::string pasta(const std::string &nome) const { return t->b.pasta() + "/NFCe/" + nome; }
    // Note files of one of the till's folders (any month).
    std::vector<std::string> notas(const std::string &nome) const {
        std::vector<std::string> r;
        if (!std::filesystem::exists(pasta(nome)))
            return r;
        for (const auto &e : std::filesystem::recursive_directory_iterator(pasta(nome)))
            if (e.is_regular_file())
                r.push_back(e.path().string());
        std::sort(r.begin(), r.end());
        return r;
    }
    // Requests to one service path since the last script.
    size_t pedidos(const std::string &caminho) const {
        size_t k = 0;
        for (const auto &p : R->Pedidos("bom"))
            k += p.caminho == caminho;
        return k;
    }
    std::vector<std::string> dialogos() const {
        std::vector<std::string> r;
        for (const auto &d : t->dialogos->vistos)
            r.push_back(d.texto);
        return r;
    }

    static std::unique_ptr<ResponderSoap> R;
    std::unique_ptr<SessaoTeste> t;
    std::unique_ptr<printing::TFscNFeDANFCEFR> danfe;
    std::unique_ptr<sale::TfrmVenda> frm;
    sale::PainelFechamento *p = nullptr;
    std::string impressoraDanfe;
};

inline std::unique_ptr<ResponderSoap> CaixaNFCe::R;

// Built with AddressSanitizer (scripts/fuzz.sh), the till and the responder's requests run several times
// slower: on a loaded machine an answer then came after the till's 2 s and the sale went into contingency.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_NFCE_SOB_SANITIZADORES 1
#endif
#endif

inline void CaixaNFCe::SetUp() {
    namespace fs = std::filesystem;
    R->Roteiro({});
    t = std::make_unique<SessaoTeste>();
    auto &b = t->b;
#ifdef ZV_NFCE_SOB_SANITIZADORES
    b.modulo().FSCNFCe->Configuracoes().WebServices().SetTimeOut(10000);
#endif
    SemearProdutos(*b.conexao);
    b.Sql("UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
          "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
          "'MERCADO TESTE LTDA', 'MERCADO TESTE', '11222333000181', '110042490114', '01310-100', "
          "'(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '1')");
    b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0");
    const std::string raiz = b.pasta() + "/NFCe/";
    b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 0, "
          "NFCE_SAT = 0, PERGUNTAR_NFCE = 1, PDV_ABERTO = 'NAO', LIMITE_PRECO = 1000, NFCE_AMBIENTE = 1, "
          "NFCE_FORMA_EMISSAO = 1, NFCE_UF = 'SP', NFCE_NUMERO_SERIE_CERTIFICADO = 'AB0001', "
          "NFCE_ID_TOKEN = '000001', NFCE_TOKEN = 'CSCTESTE0123456789ABCDEF0123456789', NFCE_NUMERO = 7, "
          "NFCE_SERIE = 1, NFCE_MOSTRAPREVIEW_DANFE = 1, PERGUNTA_IMPRESSAO = 1, PERGUNTA_DELIVERY = 1, "
          "NFCE_GERAR_PDF = 0, NFCE_TIPO_DANFE = 1, CONFERE_CASA_DECIMAL = 0, "
          "NFCE_PATHSALVAR = '" +
          raiz + "salvar', NFCE_PASTA_VALIDADAS = '" + raiz + "validadas', NFCE_PASTA_TRANSMITIDAS = '" +
          raiz + "transmitidas', NFCE_PASTA_CONTINGENCIAS = '" + raiz + "contingencias', NFCE_PASTA_PDF = '" +
          raiz + "pdf'");
    auto &m = b.v();
    m.FormasDinheiro = {"DINHEIRO"};
    m.FormasCheque = {"CHEQUE"};
    b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
    auto &p0 = b.contexto->principal;
    p0.InstanciaFiscal = 0;
    p0.CodOperador = 1;
    p0.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    p0.TipoImpressora = app::TImpressora::NaoFiscal;
    p0.PortaImpressora = b.pasta() + "/impressora.txt";

    // The certificate store, the responder's authority and its service table; schemas and templates.
    // Through the context's own settings, which keep the file's contents and write them back.
    auto &cfg = b.contexto->settings;
    cfg.Gravar("Certificado", "Pasta", PastaCertificados() + "/store");
    cfg.Gravar("Certificado", "Senha", "1234");
    cfg.Gravar("HTTPS", "ArquivoCAExtra", R->CAServidor());
    const std::string programa = platform::os::PastaDoPrograma();
    fs::create_directories(programa);
    const std::string base = R->URL("bom", "");
    GravarArquivo(
        programa + "FscNFeServicos.ini",
        "[NFCe_SP_H]\nNfeStatusServico_4.00=" + base + kCaminhoStatus + "\nNFeAutorizacao_4.00=" + base +
            kCaminhoAutorizacao + "\nNFeRetAutorizacao_4.00=" + base + kCaminhoRetorno +
            "\nNfeConsultaProtocolo_4.00=" + base + kCaminhoConsulta +
            "\nURL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
            "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n");
    for (const char *d : {"Schemas", "Report"})
        if (!fs::exists(programa + d))
            fs::create_directory_symlink(std::string(ZV_RESOURCES_DIR) + "/" + d, programa + d);

    danfe = app::CriarFSCDANFENFCe();
    impressoraDanfe = b.pasta() + "/danfce-impresso.pdf";
    danfe->Dados().ArquivoImpressao = impressoraDanfe;
    app::LigarFSCDANFENFCe(b.modulo(), danfe.get());
}

inline void CaixaNFCe::AbrirTela() {
    auto portas = t->Portas();
    portas.fiscal = std::make_unique<sale::StatusFiscalNFCe>(*t->b.contexto);
    t->fiscal = nullptr;
    frm = std::make_unique<sale::TfrmVenda>(
        *t->b.contexto, std::make_unique<sale::SaleSession>(*t->b.contexto, std::move(portas)));
    auto &s = frm->sessao();
    auto &rotinas = dynamic_cast<sale::ReceiptPrinterRaw &>(s.impressora()).rotinas();
    rotinas.CriaImpressao();
    rotinas.Impressao->Pausa = nullptr;
    p = frm->findChild<sale::PainelFechamento *>("pn_fechamento");
    frm->show();
    QApplication::setActiveWindow(frm.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->ed_barra->setFocus();
    QCoreApplication::processEvents();
}

} // namespace zv::test
