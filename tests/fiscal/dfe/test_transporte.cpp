#include "CertificadosTeste.h"
#include "ResponderSoap.h"

#include "fiscal/dfe/DFeHttpWinHttp.h"
#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/FscCurlReqResp.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace zv::dfe;
using zv::test::AmbienteCertificado;
using zv::test::LerArquivo;
using zv::test::PedidoSoap;
using zv::test::ResponderSoap;
using zv::test::RespostaSoap;

namespace {

const std::string kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
const std::string kEnvelope =
    R"(<?xml version="1.0" encoding="UTF-8"?><soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope">)"
    R"(<soap12:Body><nfeDadosMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">)"
    R"(<consStatServ versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><tpAmb>2</tpAmb><cUF>43</cUF>)"
    R"(<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>)";
const std::string kRetorno =
    R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">)"
    R"(<soap:Body><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">)"
    R"(<retConsStatServ versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><cStat>107</cStat>)"
    R"(<xMotivo>Servico em Operacao</xMotivo></retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>)";
const std::string kFalha =
    R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body><soap:Fault>)"
    R"(<soap:Reason><soap:Text xml:lang="pt">Servidor indisponivel</soap:Text></soap:Reason></soap:Fault>)"
    R"(</soap:Body></soap:Envelope>)";

template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<nada lançado>";
}

// A local port nobody listens on.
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

// ---- pieces that need no server ----

TEST(TransporteEndereco, DivididoEmProtocoloHostPortaECaminho) {
    struct Caso {
        const char *url, *prot, *host, *porta, *uri;
        int numero;
    };
    const Caso casos[] = {
        {"https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", "https",
         "nfce.svrs.rs.gov.br", "443", "/ws/NfeStatusServico/NfeStatusServico4.asmx", 443},
        {"http://usuario:senha@host:8080/a/b?x=1&y=2", "http", "host", "8080", "/a/b?x=1&y=2", 8080},
        {"https://[::1]:8443/x", "https", "::1", "8443", "/x", 8443},
        {"https://h:abc/", "https", "h", "abc", "/", 443},
        {"exemplo.com.br", "http", "exemplo.com.br", "80", "/", 80},
        {"https://h", "https", "h", "443", "/", 443},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.url);
        TFscWinINetReqResp e;
        e.SetURL(c.url);
        EXPECT_EQ(e.Prot(), c.prot);
        EXPECT_EQ(e.Host(), c.host);
        EXPECT_EQ(e.Port(), c.porta);
        EXPECT_EQ(e.URI(), c.uri);
        EXPECT_EQ(e.PortNumber(), c.numero);
    }
}

TEST(TransporteCabecalho, BlocoDaRequisicao) {
    struct Caso {
        const char *url, *host;
    };
    const Caso casos[] = {{"https://h/ws/x.asmx", "Host: h\r\n"},
                          {"https://h:8443/ws/x.asmx", "Host: h:8443\r\n"},
                          {"http://h:80/x", "Host: h\r\n"},
                          {"http://h:443/x", "Host: h:443\r\n"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.url);
        TFscWinINetReqResp e;
        e.SetURL(c.url);
        e.MimeType = "application/soap+xml; charset=utf-8";
        e.SOAPAction = "acao\"x";
        e.HeaderReq.AddHeader("Authorization", "Basic dGVzdGU=");
        EXPECT_EQ(e.MontarHeaderReq(),
                  std::string(c.host) + "Authorization: Basic dGVzdGU=\r\n"
                                        "Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\n"
                                        "Accept-Charset: utf-8\r\n"
                                        "SOAPAction: \"acao\"\"x\"\r\n");
    }
}

TEST(TransporteCabecalho, MetodoEmMaiusculasEPadroesDoClear) {
    TFscWinHTTPReqResp e;
    e.SetMethod("post");
    EXPECT_EQ(e.Method(), "POST");
    e.MimeType = "x";
    e.TimeOut = 1;
    e.Clear();
    EXPECT_EQ(e.Method(), "GET");
    EXPECT_EQ(e.MimeType, "text/html");
    EXPECT_EQ(e.Charsets, "utf-8");
    EXPECT_EQ(e.TimeOut, 10000);
}

TEST(TransporteErros, TextoDeCadaCodigo) {
    TFscWinINetReqResp e;
    EXPECT_EQ(e.GetWinInetError(12029), "Erro: 12029 - Conexão com o Servidor falhou");
    EXPECT_EQ(e.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
    EXPECT_EQ(e.GetWinInetError(12157), "Erro: 12157 - Erro relacionado ao Canal Seguro");
    EXPECT_EQ(e.GetWinInetError(0), "");
    EXPECT_EQ(e.GetWinInetError(4242), "Erro: 4242 - ");
}

TEST(TransporteEscolha, BackEndsQueNaoFazemParteDaVersaoSaoRecusados) {
    TDFeSSL ssl;
    for (TSSLHttpLib lib : {httpOpenSSL, httpIndy}) {
        EXPECT_THROW(ssl.SetSSLHttpLib(lib), EFscDFeException);
        EXPECT_EQ(ssl.SSLHttpLib(), httpNone);
    }
    ssl.SetSSLHttpLib(httpWinHttp);
    EXPECT_STREQ(ssl.SSLHttpClass().NomeClasse(), "TDFeHttpWinHttp");
}

// ---- against the local responder ----

class Transporte : public ::testing::Test {
protected:
    static void SetUpTestSuite() { R = std::make_unique<ResponderSoap>(); }
    static void TearDownTestSuite() { R.reset(); }

    void SetUp() override {
        R->Roteiro({});
        zv::platform::os::Settings cfg;
        cfg.Gravar("HTTPS", "ArquivoCAExtra", R->CAServidor());
    }

    static std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib = httpWinINet, int timeOut = 5000) {
        auto ssl = AmbienteCertificado::NovoDFeSSL();
        ssl->SetSSLHttpLib(lib);
        ssl->TimeOut = timeOut;
        return ssl;
    }

    static std::string Enviar(TDFeSSL &ssl, const std::string &url, const std::string &autorizacao = "") {
        std::string envelope = kEnvelope;
        return ssl.Enviar(envelope, url, kAcao, "", autorizacao);
    }

    // The engine alone, set as the facade sets it.
    static void Preparar(TFscWinReqResp &e, TDFeSSL &ssl, const std::string &url) {
        e.SetURL(url);
        e.SetMethod("POST");
        e.Data = kEnvelope;
        e.ArquivosCA = {R->CAServidor()};
        e.CertContext = ssl.CertContextWinApi();
    }

    static std::unique_ptr<ResponderSoap> R;
    AmbienteCertificado amb_;
};

std::unique_ptr<ResponderSoap> Transporte::R;

TEST_F(Transporte, EnvelopeComCabecalhosCertificadoDoClienteEAgente) {
    struct Caso {
        TSSLHttpLib lib;
        const char *agente;
    };
    for (const Caso c : {Caso{httpWinINet, "WinINet Fsc/1.0"}, Caso{httpWinHttp, "WinHTTP Fsc/1.0"}}) {
        SCOPED_TRACE(c.agente);
        R->Roteiro({{"acao:" + kAcao, {.corpo = kRetorno}}});
        auto ssl = Facade(c.lib);
        EXPECT_EQ(Enviar(*ssl, R->URL("bom", "/ws/NfeStatusServico4.asmx"), "Basic dGVzdGU="), kRetorno);
        EXPECT_EQ(ssl->HTTPResultCode(), 200);
        EXPECT_EQ(ssl->InternalErrorCode(), 0);
        const auto pedidos = R->Pedidos();
        ASSERT_EQ(pedidos.size(), 1u);
        const PedidoSoap &p = pedidos[0];
        EXPECT_EQ(p.ouvinte, "bom");
        EXPECT_EQ(p.metodo, "POST");
        EXPECT_EQ(p.caminho, "/ws/NfeStatusServico4.asmx");
        EXPECT_EQ(p.corpo, kEnvelope);
        EXPECT_EQ(p.cliente, "LOJA TESTE LTDA:11222333000181");
        EXPECT_EQ(p.Cabecalho("Host"), "127.0.0.1:" + std::to_string(R->Porta("bom")));
        EXPECT_EQ(p.Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; charset=utf-8");
        EXPECT_EQ(p.Cabecalho("Accept-Charset"), "utf-8");
        EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"" + kAcao + "\"");
        EXPECT_EQ(p.Cabecalho("Authorization"), "Basic dGVzdGU=");
        EXPECT_EQ(p.Cabecalho("User-Agent"), c.agente);
        EXPECT_EQ(p.Cabecalho("Expect"), "<ausente>");
        EXPECT_EQ(p.Cabecalho("Content-Length"), std::to_string(kEnvelope.size()));
        EXPECT_EQ(ssl->SSLHttpClass().HeaderResp.GetHeaderValue("Content-Type"),
                  "application/soap+xml; charset=utf-8");
    }
}

TEST_F(Transporte, StatusDaResposta) {
    struct Caso {
        int status;
        std::string corpo;
        bool sucesso;
    };
    const Caso casos[] = {{201, kRetorno, true},
                          {202, kRetorno, true},
                          {200, "", true},
                          {500, kFalha, false},
                          {404, "nada aqui", false}};
    auto ssl = Facade();
    const std::string url = R->URL("bom", "/ws/x.asmx");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.status);
        R->Roteiro({{"*", {.status = c.status, .corpo = c.corpo}}});
        if (c.sucesso) {
            EXPECT_EQ(Enviar(*ssl, url), c.corpo);
        } else {
            // The facade's text: codes, address, no transport text, then the body as received.
            EXPECT_EQ(mensagemDe([&] { Enviar(*ssl, url); }),
                      "Erro Interno: 0\r\nErro HTTP: " + std::to_string(c.status) + "\r\nURL: " + url +
                          "\r\n\r\n" + c.corpo);
        }
        EXPECT_EQ(ssl->HTTPResultCode(), c.status);
    }
}

TEST_F(Transporte, FalhasDeConexaoECanalSeguro) {
    struct Caso {
        const char *nome;
        std::string url;
        RespostaSoap resposta;
        int codigo;
        const char *texto;
        bool chegaAoServidor;
    };
    const Caso casos[] = {
        {"atraso além do TimeOut",
         R->URL("bom", "/lento"),
         {.corpo = kRetorno, .atrasoMs = 6000},
         12002,
         "TimeOut de Requisição",
         true},
        {"conexão recusada",
         "https://127.0.0.1:" + std::to_string(portaFechada()) + "/x",
         {},
         12029,
         "Conexão com o Servidor falhou",
         false},
        {"servidor só com TLS 1.1",
         R->URL("tls11", "/x"),
         {.corpo = kRetorno},
         12157,
         "Erro relacionado ao Canal Seguro",
         false},
        {"certificado do cliente recusado",
         R->URL("cliente-recusado", "/x"),
         {.corpo = kRetorno},
         12157,
         "Erro relacionado ao Canal Seguro",
         false},
        {"servidor com outro nome",
         R->URL("outro-nome", "/x"),
         {.corpo = kRetorno},
         12175,
         "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor",
         false},
        {"servidor vencido",
         R->URL("vencido", "/x"),
         {.corpo = kRetorno},
         12175,
         "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor",
         false},
        {"autoridade desconhecida",
         R->URL("desconhecida", "/x"),
         {.corpo = kRetorno},
         12045,
         "Certificado raiz não é confiável pelo provedor de confiança",
         false},
    };
    auto ssl = Facade(httpWinINet, 2000);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        R->Roteiro({{"*", c.resposta}});
        const std::string msg = mensagemDe([&] { Enviar(*ssl, c.url); });
        EXPECT_TRUE(msg.starts_with("Erro Interno: " + std::to_string(c.codigo) +
                                    "\r\nErro HTTP: 0\r\nURL: " + c.url +
                                    "\r\nErro: " + std::to_string(c.codigo) + " - " + c.texto))
            << msg;
        EXPECT_EQ(ssl->InternalErrorCode(), c.codigo);
        EXPECT_EQ(R->Pedidos().size(), c.chegaAoServidor ? 1u : 0u);
    }
}

TEST_F(Transporte, TimeOutLimitaCadaSilencioENaoATrocaInteira) {
    // Twenty pieces 100 ms apart take longer than the time-out, but the server is never silent that long.
    const std::string corpo = std::string(2000, 'x');
    R->Roteiro({{"*", {.corpo = corpo, .pedacos = 20, .intervaloMs = 100}}});
    auto ssl = Facade(httpWinINet, 1500);
    EXPECT_EQ(Enviar(*ssl, R->URL("bom", "/aos-poucos")), corpo);
}

TEST_F(Transporte, RedirecionamentoSoParaHttpsNoMesmoServidor) {
    struct Caso {
        const char *nome;
        std::string local;
        std::vector<std::string> caminhos; // requests the responder sees, in order
        bool segue;
    };
    const Caso casos[] = {
        {"caminho absoluto", "/destino", {"POST /a/b/redir", "GET /destino"}, true},
        {"caminho relativo", "destino", {"POST /a/b/redir", "GET /a/b/destino"}, true},
        {"endereço completo no mesmo servidor",
         "https://127.0.0.1:{porta:bom}/destino",
         {"POST /a/b/redir", "GET /destino"},
         true},
        {"outro servidor", "https://localhost:{porta:bom}/destino", {"POST /a/b/redir"}, false},
        {"http no mesmo servidor", "http://127.0.0.1:{porta:http}/destino", {"POST /a/b/redir"}, false},
    };
    auto ssl = Facade();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        R->Roteiro({{"/a/b/redir", {.status = 302, .cabecalhos = {{"Location", c.local}}}},
                    {"/destino", {.corpo = "<destino/>"}},
                    {"/a/b/destino", {.corpo = "<destino/>"}}});
        const std::string url = R->URL("bom", "/a/b/redir");
        if (c.segue) {
            EXPECT_EQ(Enviar(*ssl, url), "<destino/>");
        } else {
            const std::string msg = mensagemDe([&] { Enviar(*ssl, url); });
            EXPECT_TRUE(msg.starts_with("Erro Interno: 12156\r\nErro HTTP: 302\r\n")) << msg;
            EXPECT_NE(msg.find("Redirecionamento recusado"), std::string::npos) << msg;
        }
        std::vector<std::string> vistos;
        for (const auto &p : R->Pedidos())
            vistos.push_back(p.metodo + " " + p.caminho);
        EXPECT_EQ(vistos, c.caminhos);
        // The repeat after a 302 carries no body.
        if (vistos.size() == 2) {
            EXPECT_EQ(R->Pedidos()[1].corpo, "");
        }
    }
}

TEST_F(Transporte, DecimoPrimeiroRedirecionamentoNaoESeguido) {
    R->Roteiro({{"/laco", {.status = 302, .cabecalhos = {{"Location", "/laco"}}}}});
    auto ssl = Facade();
    const std::string msg = mensagemDe([&] { Enviar(*ssl, R->URL("bom", "/laco")); });
    EXPECT_TRUE(msg.starts_with("Erro Interno: 0\r\nErro HTTP: 302\r\n")) << msg;
    EXPECT_EQ(R->Pedidos().size(), 11u);
}

TEST_F(Transporte, EnviosDeDuasThreadsNuncaSeSobrepoem) {
    for (const bool porThread : {false, true}) {
        SCOPED_TRACE(porThread ? "TimeOutPorThread" : "direto");
        R->Roteiro({{"*", {.corpo = kRetorno, .atrasoMs = 300}}});
        auto ssl = Facade();
        ssl->TimeOutPorThread = porThread;
        ssl->CarregarCertificado();
        std::string r1, r2;
        std::thread t1([&] { r1 = Enviar(*ssl, R->URL("bom", "/um")); });
        std::thread t2([&] { r2 = Enviar(*ssl, R->URL("bom", "/dois")); });
        t1.join();
        t2.join();
        EXPECT_EQ(r1, kRetorno);
        EXPECT_EQ(r2, kRetorno);
        const auto p = R->Pedidos();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_TRUE(p[0].fim < p[1].inicio || p[1].fim < p[0].inicio)
            << p[0].inicio << "-" << p[0].fim << " " << p[1].inicio << "-" << p[1].fim;
    }
}

TEST_F(Transporte, ThreadDeEnvioEntregaRespostaVaziaEStatusAFacade) {
    auto ssl = Facade();
    const std::string url = R->URL("bom", "/ws/x.asmx");
    // A direct send leaves codes of its own behind first.
    R->Roteiro({{"*", {.status = 404}}});
    EXPECT_THROW(Enviar(*ssl, url), EFscDFeException);
    ASSERT_EQ(ssl->HTTPResultCode(), 404);

    ssl->TimeOutPorThread = true;
    R->Roteiro({{"*", {.status = 200, .corpo = ""}}});
    EXPECT_EQ(Enviar(*ssl, url), "");
    EXPECT_EQ(ssl->HTTPResultCode(), 200);

    R->Roteiro({{"*", {.status = 500, .corpo = kFalha}}});
    const std::string msg = mensagemDe([&] { Enviar(*ssl, url); });
    EXPECT_TRUE(msg.starts_with("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500\r\n")) << msg;
    EXPECT_TRUE(msg.ends_with(kFalha));
    EXPECT_EQ(ssl->HTTPResultCode(), 500);

    std::string vazio;
    EXPECT_EQ(mensagemDe([&] { ssl->Enviar(vazio, url, kAcao); }), "TDFeSendThread, parâmetros inválidos");
}

TEST_F(Transporte, ThreadDeEnvioDesisteNoPrazoEAbortaAConexao) {
    // TimeOut 0: the exchange itself has no limit and the deadline is the first check, so only the
    // abort can free the worker and its lock.
    R->Roteiro({{"*", {.silencio = true}}});
    auto ssl = Facade(httpWinINet, 0);
    ssl->TimeOutPorThread = true;
    EXPECT_EQ(mensagemDe([&] { Enviar(*ssl, R->URL("bom", "/silencio")); }),
              "Timeout - Não foi possível obter a resposta do servidor");
    EXPECT_EQ(ssl->InternalErrorCode(), 12002);

    // The lock is free again for the next send.
    ssl->TimeOutPorThread = false;
    ssl->TimeOut = 5000;
    R->Roteiro({{"*", {.corpo = kRetorno}}});
    EXPECT_EQ(Enviar(*ssl, R->URL("bom", "/depois")), kRetorno);
}

TEST_F(Transporte, AbortarDeOutraThreadEncerraATroca) {
    R->Roteiro({{"*", {.silencio = true}}});
    auto ssl = Facade();
    TFscWinINetReqResp e;
    Preparar(e, *ssl, R->URL("bom", "/silencio"));
    e.TimeOut = 0;
    std::string msg;
    std::thread t([&] {
        msg = mensagemDe([&] {
            std::string r;
            e.Execute(r);
        });
    });
    // Waits for the request to reach the server (not a time limit on the engine).
    for (int i = 0; i < 200 && R->Pedidos().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(R->Pedidos().size(), 1u);
    e.Abortar();
    t.join();
    EXPECT_EQ(msg, "Conexão foi abortada");
    // The engine serves the next exchange normally.
    R->Roteiro({{"*", {.corpo = kRetorno}}});
    std::string r;
    e.SetURL(R->URL("bom", "/depois"));
    e.Data = kEnvelope;
    e.Execute(r);
    EXPECT_EQ(r, kRetorno);
}

TEST_F(Transporte, ProxyDaConfiguracaoSenaoODoAmbiente) {
    struct Caso {
        const char *nome;
        TSSLHttpLib lib;
        bool configurado;
        const char *host;
        const char *autorizacao; // the proxy's view; nullptr: the proxy was not used
    };
    const Caso casos[] = {
        {"configurado, com usuário", httpWinINet, true, "127.0.0.1", "Basic dXN1YXJpbzpzZW5oYQ=="},
        {"configurado, WinINet também para localhost", httpWinINet, true, "localhost",
         "Basic dXN1YXJpbzpzZW5oYQ=="},
        {"configurado, WinHTTP não para localhost", httpWinHttp, true, "localhost", nullptr},
        {"do ambiente", httpWinINet, false, "127.0.0.1", "<ausente>"},
    };
    zv::test::ScopedEnv ambiente("https_proxy", "http://127.0.0.1:" + std::to_string(R->Porta("proxy")));
    zv::test::ScopedEnv semExcecao("no_proxy", "");
    zv::test::ScopedEnv semExcecao2("NO_PROXY", "");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        R->Roteiro({{"*", {.corpo = kRetorno}}});
        auto ssl = Facade(c.lib);
        if (c.configurado) {
            ssl->ProxyHost = "127.0.0.1";
            ssl->ProxyPort = std::to_string(R->Porta("proxy"));
            ssl->ProxyUser = "usuario";
            ssl->ProxyPass = "senha";
        }
        const std::string destino = std::string(c.host) + ":" + std::to_string(R->Porta("bom"));
        EXPECT_EQ(Enviar(*ssl, "https://" + destino + "/ws/x.asmx"), kRetorno);
        EXPECT_EQ(R->Pedidos("bom").size(), 1u);
        const auto tuneis = R->Pedidos("proxy");
        if (!c.autorizacao) {
            EXPECT_TRUE(tuneis.empty());
            continue;
        }
        ASSERT_EQ(tuneis.size(), 1u);
        EXPECT_EQ(tuneis[0].metodo, "CONNECT");
        EXPECT_EQ(tuneis[0].caminho, destino);
        EXPECT_EQ(tuneis[0].Cabecalho("Proxy-Authorization"), c.autorizacao);
    }
}

TEST_F(Transporte, RastroSemSenhasNemAutorizacao) {
    auto ssl = Facade();
    zv::test::TempDir pasta;
    TFscWinINetReqResp e;
    Preparar(e, *ssl, R->URL("bom", "/x"));
    e.LogFile = pasta / "rastro.log";
    e.ProxyHost = "127.0.0.1";
    e.ProxyPort = std::to_string(portaFechada());
    e.ProxyUser = "usuario-proxy";
    e.ProxyPass = "senha-do-proxy";
    e.HeaderReq.AddHeader("Authorization", "Basic c2VncmVkbw==");
    e.TimeOut = 2000;
    std::string r;
    const std::string msg = mensagemDe([&] { e.Execute(r); });
    EXPECT_TRUE(msg.starts_with("Falha Enviando a Requisição. Erro: 12029 - Conexão com o Servidor falhou"))
        << msg;
    const std::string rastro = LerArquivo(e.LogFile);
    EXPECT_NE(rastro.find("Authorization: ***"), std::string::npos) << rastro;
    EXPECT_NE(rastro.find("usuario-proxy"), std::string::npos);
    EXPECT_EQ(rastro.find("senha-do-proxy"), std::string::npos);
    EXPECT_EQ(rastro.find("c2VncmVkbw=="), std::string::npos);
}

TEST_F(Transporte, HTTPGetDevolveOCorpoSemOlharOStatus) {
    R->Roteiro({{"/pfx", {.status = 404, .corpo = "sem certificado"}}});
    auto ssl = Facade();
    EXPECT_EQ(ssl->HTTPGet(R->URL("bom", "/pfx")), "sem certificado");
    EXPECT_EQ(ssl->HTTPResultCode(), 404);
    ASSERT_EQ(R->Pedidos().size(), 1u);
    EXPECT_EQ(R->Pedidos()[0].metodo, "GET");
}

TEST_F(Transporte, CertificadoDoClienteSemChavePrivada) {
    auto ssl = Facade();
    TFscWinINetReqResp e;
    Preparar(e, *ssl, R->URL("bom", "/x"));
    const TCertContexto semChave{ssl->CertContextWinApi()->Certificado, nullptr, nullptr};
    e.CertContext = &semChave;
    std::string r;
    const std::string msg = mensagemDe([&] { e.Execute(r); });
    EXPECT_TRUE(
        msg.starts_with("Falha Enviando a Requisição. Erro: 12185 - O contexto para o certificado de cliente "
                        "SSL não tem uma chave privada associada a ele."))
        << msg;
    EXPECT_TRUE(R->Pedidos().empty());
}

TEST_F(Transporte, AutoridadesDoSistemaDaCadeiaICPBrasilEDoArquivoExtra) {
    const std::string icp = amb_.Raiz() + "/PDV/certs/icp-brasil-ca-bundle.pem";
    std::filesystem::create_directories(amb_.Raiz() + "/PDV/certs");
    std::filesystem::copy_file(ZV_RESOURCES_DIR "/certs/icp-brasil-ca-bundle.pem", icp);
    const auto arquivos = TDFeHttpWinHttp::ArquivosCA();
    ASSERT_EQ(arquivos.size(), 3u);
    EXPECT_EQ(LerArquivo(arquivos[0]), LerArquivo(X509_get_default_cert_file()));
    EXPECT_EQ(arquivos[1], icp);
    EXPECT_EQ(arquivos[2], R->CAServidor());
}

TEST_F(Transporte, ArquivoCAExtraAusenteEhUmErroClaro) {
    zv::platform::os::Settings cfg;
    cfg.Gravar("HTTPS", "ArquivoCAExtra", "/nao/existe/ca.pem");
    auto ssl = Facade();
    const std::string msg = mensagemDe([&] { Enviar(*ssl, R->URL("bom", "/x")); });
    EXPECT_NE(msg.find("Arquivo de autoridades certificadoras não encontrado: /nao/existe/ca.pem"),
              std::string::npos)
        << msg;
    EXPECT_TRUE(R->Pedidos().empty());
}
