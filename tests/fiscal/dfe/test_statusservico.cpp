#include "ServicosTeste.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeStatusServico.h"
#include "fiscal/dfe/NFeWebService.h"
#include "fiscal/dfe/WebServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace zv::dfe;
using zv::base::DataHoraAtual;
using zv::test::DataHoraXML;
using zv::test::EnvelopeResposta;
using zv::test::MensagemDFe;
using zv::test::RespostaSoap;
using zv::test::ServicosNFe;
using zv::test::ValidoNoSchema;

namespace {

const std::string kTextoStatus =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
const std::string kAcaoStatus = zv::test::kWsdl + "NFeStatusServico4/nfeStatusServicoNF";

struct Status {
    int cStat = 107;
    std::string xMotivo = "Servico em Operacao";
    int cUF = 35;
    zv::base::TDateTime dhRecbto = 0; // 0: now
    int tMed = -1;                    // -1: not sent
    std::string xObs{};
};

std::string RetStatus(const Status &s) {
    std::string m = R"(<retConsStatServ versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe">)"
                    "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>" +
                    std::to_string(s.cStat) + "</cStat><xMotivo>" + s.xMotivo + "</xMotivo><cUF>" +
                    std::to_string(s.cUF) + "</cUF><dhRecbto>" +
                    DataHoraXML(s.dhRecbto == 0 ? DataHoraAtual() : s.dhRecbto) + "</dhRecbto>";
    if (s.tMed >= 0)
        m += "<tMed>" + std::to_string(s.tMed) + "</tMed>";
    if (!s.xObs.empty())
        m += "<xObs>" + s.xObs + "</xObs>";
    return m + "</retConsStatServ>";
}

int portaFechada() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace

class StatusServico : public ServicosNFe {
protected:
    TNFeStatusServico &Status() { return c->nfe.WebServices().StatusServico(); }
    void Responder(const std::string &mensagem, bool ns2 = false, int status = 200) {
        R->Roteiro(
            {{"*", {.status = status, .corpo = EnvelopeResposta("NFeStatusServico4", mensagem, ns2)}}});
    }
};

TEST_F(StatusServico, EmOperacaoComArquivosCabecalhosEEnvelopeSemHeader) {
    const std::string ret = RetStatus({.tMed = 3, .xObs = "Tudo certo"});
    std::string erro;
    ASSERT_TRUE(ValidoNoSchema(ret, "retConsStatServ_v4.00.xsd", &erro)) << erro;
    Responder(ret);
    std::vector<zv::nfe::TStatusFscNFe> estados;
    c->nfe.OnStatusChange = [&] { estados.push_back(c->nfe.Status()); };
    std::vector<std::string> log;
    c->nfe.OnGerarLog = [&](const std::string &m, bool &) { log.push_back(m); };

    EXPECT_TRUE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(Status().xMotivo(), "Servico em Operacao");
    EXPECT_EQ(Status().cUF(), 35);
    EXPECT_EQ(Status().TMed(), 3);
    EXPECT_EQ(Status().Msg(), "Servico em Operacao\r\nTudo certo");
    EXPECT_EQ(Cfg().WebServices().AguardarConsultaRet, 3000u);
    EXPECT_EQ(estados, (std::vector{zv::nfe::stNFeStatusServico, zv::nfe::stIdle}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Inicio TNFeStatusServico");
    EXPECT_TRUE(
        log[1].starts_with("Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SP_NFCE_PL_009_V400 "
                           "\r\nStatus Código: 107\r\nStatus Descrição: Servico em Operacao\r\nUF: SP\r\n"
                           "Recebimento: "))
        << log[1];
    EXPECT_TRUE(log[1].ends_with("\r\nTempo Médio: 3\r\nRetorno: \r\nObservação: Tudo certo\r\n")) << log[1];

    const auto pedidos = R->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const auto &p = pedidos[0];
    EXPECT_EQ(p.caminho, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(p.schema, "valido");
    EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"" + kAcaoStatus + "\"");
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; charset=utf-8");
    EXPECT_EQ(p.cliente, "LOJA TESTE LTDA:11222333000181");
    const std::string dados = R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                              "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    EXPECT_EQ(p.corpo, R"(<?xml version="1.0" encoding="UTF-8"?><soap12:Envelope )"
                       R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
                       R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
                       R"(xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body>)"
                       R"(<nfeDadosMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">)" +
                           dados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>");

    // The message and the result element, each under its own time stamp; the envelopes are not kept.
    const auto env = Salvos("-ped-sta.xml");
    const auto resp = Salvos("-sta.xml");
    ASSERT_EQ(env.size(), 1u);
    ASSERT_EQ(resp.size(), 1u);
    EXPECT_EQ(env[0].size(), std::string("20261214103000-ped-sta.xml").size());
    const std::string declaracao(zv::base::kDeclaracaoXMLUTF8);
    EXPECT_EQ(zv::test::LerArquivo(PastaSalvar() + env[0]), declaracao + dados);
    EXPECT_EQ(zv::test::LerArquivo(PastaSalvar() + resp[0]), declaracao + ret);
    EXPECT_TRUE(Salvos("-ped-sta-soap.xml").empty());
    EXPECT_TRUE(Salvos("-sta-soap.xml").empty());
}

TEST_F(StatusServico, RespostasLidas) {
    struct Caso {
        const char *nome;
        std::string mensagem;
        bool ns2;
        int statusHttp;
        bool resultado;
        int cStat;
        std::string msg;
    };
    const Caso casos[] = {
        {"108 paralisado", RetStatus({.cStat = 108, .xMotivo = "Servico Paralisado Momentaneamente"}), false,
         200, false, 108, "Servico Paralisado Momentaneamente\r\n"},
        {"sob o prefixo ns2", RetStatus({.xObs = "prefixo"}), true, 200, true, 107,
         "Servico em Operacao\r\nprefixo"},
        {"HTTP 201", RetStatus({}), false, 201, true, 107, "Servico em Operacao\r\n"},
        {"HTTP 202", RetStatus({}), true, 202, true, 107, "Servico em Operacao\r\n"},
        {"resultado sem retConsStatServ", "<outra>nada</outra>", false, 200, false, 0, "\r\n"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        Responder(k.mensagem, k.ns2, k.statusHttp);
        EXPECT_EQ(Status().Executar(), k.resultado);
        EXPECT_EQ(Status().cStat(), k.cStat);
        EXPECT_EQ(Status().Msg(), k.msg);
        EXPECT_EQ(c->nfe.Status(), zv::nfe::stIdle);
    }
}

TEST_F(StatusServico, EsperaDaConsultaDoReciboLimitada) {
    struct Caso {
        int tMed;
        const char *maximo; // [NFCe] AguardarConsultaRetMaximo, seconds; null: not set
        uint32_t esperado;
    };
    const Caso casos[] = {{3, nullptr, 3000}, {9999, nullptr, 10000}, {9999, "2", 2000}, {0, nullptr, 0}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.tMed);
        if (k.maximo)
            zv::platform::os::Settings().Gravar("NFCe", "AguardarConsultaRetMaximo", k.maximo);
        Responder(RetStatus({.tMed = k.tMed}));
        ASSERT_TRUE(Status().Executar());
        EXPECT_EQ(Cfg().WebServices().AguardarConsultaRet, k.esperado);
    }
    // Without the option the wait is left alone.
    Cfg().WebServices().AjustaAguardaConsultaRet = false;
    Cfg().WebServices().AguardarConsultaRet = 1234;
    Responder(RetStatus({.tMed = 5}));
    ASSERT_TRUE(Status().Executar());
    EXPECT_EQ(Cfg().WebServices().AguardarConsultaRet, 1234u);
}

TEST_F(StatusServico, HoraDoSVRSCorrigidaSoAlemDeCinquentaMinutos) {
    struct Caso {
        const char *uf;
        int minutos;
        int corrigidoEm; // minutes taken off
    };
    const Caso casos[] = {{"RS", 61, 60}, {"RS", -61, 60}, {"RS", 50, 0}, {"SP", 61, 0}};
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.uf) + " " + std::to_string(k.minutos));
        Cfg().WebServices().SetUF(k.uf);
        const int cUF = std::string(k.uf) == "RS" ? 43 : 35;
        // Whole seconds, as the reply carries them.
        const auto agora = zv::base::TextoParaDataHora(zv::base::FormatarDataHoraBr(DataHoraAtual()));
        const auto enviado = agora + k.minutos / (24.0 * 60);
        Responder(RetStatus({.cUF = cUF, .dhRecbto = enviado}));
        ASSERT_TRUE(Status().Executar());
        EXPECT_EQ(zv::base::FormatarDataHoraBr(Status().dhRecbto()),
                  zv::base::FormatarDataHoraBr(enviado - k.corrigidoEm / (24.0 * 60)));
        EXPECT_EQ(R->Pedidos().at(0).caminho.find("svrs.rs.gov.br") != std::string::npos,
                  std::string(k.uf) == "RS");
    }
}

TEST_F(StatusServico, FalhasTrazemOTextoDoServicoEACausa) {
    struct Caso {
        const char *nome;
        std::string ouvinte; // empty: a closed port
        RespostaSoap resposta;
        std::string causa; // start of what follows the service's text and CR LF
        bool chegaAoServidor;
    };
    const std::string falha =
        R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body><soap:Fault>)"
        R"(<soap:Reason><soap:Text xml:lang="pt">Servidor indisponivel</soap:Text></soap:Reason></soap:Fault>)"
        R"(</soap:Body></soap:Envelope>)";
    const Caso casos[] = {
        {"atraso além do TimeOut", "bom", {.corpo = "x", .atrasoMs = 3000}, "Erro Interno: 12002", true},
        {"conexão recusada", "", {}, "Erro Interno: 12029", false},
        {"HTTP 500", "bom", {.status = 500, .corpo = falha}, "Erro Interno: 0\r\nErro HTTP: 500", true},
        {"corpo vazio", "bom", {.corpo = ""}, "Erro ao obter resposta do webservice.", true},
        {"sem elemento de resultado",
         "bom",
         {.corpo = "<html>manutencao</html>"},
         "Erro ao obter resposta do webservice.\r\n<html>manutencao</html>",
         true},
        {"só TLS 1.1", "tls11", {}, "Erro Interno: 12157", false},
        {"certificado do cliente recusado", "cliente-recusado", {}, "Erro Interno: 12157", false},
        {"servidor com outro nome", "outro-nome", {}, "Erro Interno: 12175", false},
        {"servidor vencido", "vencido", {}, "Erro Interno: 12175", false},
        {"autoridade desconhecida", "desconhecida", {}, "Erro Interno: 12045", false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        NovoComponente(k.ouvinte.empty() ? "bom" : k.ouvinte);
        Cfg().WebServices().SetTimeOut(1500);
        if (k.ouvinte.empty())
            zv::test::GravarArquivo(std::string(std::getenv("ZORVANA_HOME")) + "/PDV/FscNFeServicos.ini",
                                    "[NFCe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:" +
                                        std::to_string(portaFechada()) + "/ws\n");
        R->Roteiro({{"*", k.resposta}});
        const std::string msg = MensagemDFe([&] { Status().Executar(); });
        EXPECT_TRUE(msg.starts_with(kTextoStatus + "\r\n" + k.causa)) << msg;
        if (std::string(k.nome) == "HTTP 500") {
            EXPECT_TRUE(msg.ends_with(falha)) << msg;
        }
        EXPECT_EQ(R->Pedidos().size(), k.chegaAoServidor ? 1u : 0u);
        EXPECT_EQ(c->nfe.Status(), zv::nfe::stIdle);
        // The request was saved before the post failed.
        EXPECT_EQ(Salvos("-ped-sta.xml").size(), 1u);
    }

    // A reply that could not be read is kept too: its envelope, with the web-service saving on.
    NovoComponente();
    Cfg().WebServices().Salvar = true;
    R->Roteiro({{"*", {.corpo = "<html>manutencao</html>"}}});
    MensagemDFe([&] { Status().Executar(); });
    const auto soap = Salvos("-sta-soap.xml");
    ASSERT_EQ(soap.size(), 1u);
    EXPECT_NE(zv::test::LerArquivo(PastaSalvar() + soap[0]).find("<html>manutencao</html>"),
              std::string::npos);
    EXPECT_EQ(Salvos("-ped-sta-soap.xml").size(), 1u);
}

// ---- the exchange's frame, on a service of this test ----

namespace {

// A service that leaves steps to the base, to see its texts and its envelope rules.
class ServicoTeste : public TNFeWebService {
public:
    using TNFeWebService::TNFeWebService;
    const char *NomeClasse() const override { return "TServicoTeste"; }
    bool semURL = false, semServico = false, comDados = false;

protected:
    void DefinirURL() override {
        if (semURL)
            return;
        TNFeWebService::DefinirURL();
    }
    void DefinirServicoEAction() override {
        if (semServico)
            return TDFeWebService::DefinirServicoEAction();
        if (FPServico.empty())
            FPServico = GetUrlWsdl() + "NFeStatusServico4";
        if (comDados)
            FPSoapAction = FPServico + "/nfeStatusServicoNF";
    }
    void DefinirDadosMsg() override {
        if (!comDados)
            return TDFeWebService::DefinirDadosMsg();
        FPDadosMsg =
            R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb>)"
            "<xServ>STATUS</xServ></consStatServ>";
    }
    bool TratarResposta() override { return !DesembrulharResposta({"nfeResultMsg"}).empty(); }
};

} // namespace

TEST_F(StatusServico, PassosQueFaltamETextosDoQuadro) {
    ServicoTeste s(c->nfe);
    s.semURL = true;
    EXPECT_EQ(MensagemDFe([&] { s.Executar(); }), "URL não definida para: TServicoTeste");
    s.semURL = false;
    s.semServico = true;
    EXPECT_EQ(MensagemDFe([&] { s.Executar(); }),
              "DefinirServicoEAction não implementado para: TServicoTeste");
    s.semServico = false;
    // The table gives no action and the service supplies none.
    EXPECT_EQ(MensagemDFe([&] { s.Executar(); }), "SoapAction não definido para: TServicoTeste");
    EXPECT_EQ(c->nfe.Status(), zv::nfe::stIdle);
    EXPECT_TRUE(R->Pedidos().empty());
}

TEST_F(StatusServico, AcaoAsteriscoVaiVaziaEVersaoAntigaLevaCabecalho) {
    GravarTabela("bom", "SoapAction=SOAP_ASTERISCO\n");
    Responder(RetStatus({}));
    ASSERT_TRUE(Status().Executar());
    EXPECT_EQ(R->Pedidos().at(0).Cabecalho("SOAPAction"), "<ausente>");

    // A layout before 4.00 still carries the SOAP header with the state and the data version; what
    // the call changed is put back afterwards.
    NovoComponente();
    Cfg().Geral().VersaoDF = zv::nfe::ve310;
    GravarTabela("bom", "NfeStatusServico=" + R->URL("bom", "/ws/NFeStatusServico4.asmx") + "\n");
    R->Roteiro({{"*", {.corpo = EnvelopeResposta("NFeStatusServico4", RetStatus({}))}}});
    Status().Executar();
    const std::string corpo = R->Pedidos().at(0).corpo;
    EXPECT_NE(corpo.find("<soap12:Header><nfeCabecMsg xmlns=\"" + zv::test::kWsdl +
                         "NFeStatusServico4\"><cUF>35</cUF><versaoDados>"),
              std::string::npos)
        << corpo;
    EXPECT_EQ(Status().HeaderElement(), "nfeCabecMsg");
}

TEST_F(StatusServico, PedidoForaDoSchemaRecebe225) {
    ServicoTeste s(c->nfe);
    s.comDados = true;
    R->Roteiro({{"*", {.corpo = EnvelopeResposta("NFeStatusServico4", RetStatus({}))}}});
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(R->Pedidos().at(0).schema, "invalido");
    EXPECT_NE(s.RetWS().find("<cStat>225</cStat>"), std::string::npos) << s.RetWS();
    std::string erro;
    EXPECT_TRUE(ValidoNoSchema(zv::base::LerConteudoTag(s.RetornoWS(), "nfeResultMsg"),
                               "retConsStatServ_v4.00.xsd", &erro))
        << erro;
}
