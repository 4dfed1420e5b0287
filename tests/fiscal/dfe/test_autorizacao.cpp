/*
 * Drives NFC-e authorisation and key consultation against the local HTTPS responder, then checks
 * the note in memory, the files saved and the waits between queries. A test typically signs a
 * note, builds the authority's reply from that note's key and digest, scripts it under a service
 * path, runs the component and reads the responder's log. The order matters: the digest exists
 * only once the note is signed, and loading a new script empties the log, so request counts cover
 * just the latest script. Waits are recorded by a hook rather than slept, which lets the polling
 * tests assert exact delays.
 */
#include "ServicosTeste.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeRecepcao.h"
#include "fiscal/dfe/NFeRetRecepcao.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"

#include <filesystem>

using namespace zv::dfe;
using zv::base::DataHoraAtual;
using zv::test::DataHoraXML;
using zv::test::EnvelopeResposta;
using zv::test::LerArquivo;
using zv::test::MensagemDFe;
using zv::test::RespostaSoap;
using zv::test::ServicosNFe;
using zv::test::ValidoNoSchema;
namespace fs = std::filesystem;

namespace {

// The one receipt number shared by the scripted replies, the expected query bodies and the names
// of the receipt files, so a mismatch between them shows up as a failed assertion.
const std::string kRecibo = "351000000012345";
const std::string kNsAttr = R"(xmlns="http://www.portalfiscal.inf.br/nfe")";

// Fields of a protocol reply; the defaults describe a plain authorisation. Designated initialisers
// must follow the declaration order, so keep new fields in step with the calls below. An empty
// digVal leaves the tag out altogether instead of writing an empty one.
struct Prot {
    std::string chave;
    int cStat = 100;
    std::string xMotivo = "Autorizado o uso da NF-e";
    std::string digVal{};
    bool aspasSimples = false;
};

std::string ProtNFe(const Prot &p) {
    // Only the two elements with attributes use this quote. Single quotes are equally valid XML
    // and let a test check that the component copes with both forms.
    const char q = p.aspasSimples ? '\'' : '"';
    std::string s = std::string("<protNFe versao=") + q + "4.00" + q + "><infProt Id=" + q +
                    "ID135260000000123" + q +
                    "><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" + p.chave +
                    "</chNFe><dhRecbto>" + DataHoraXML(DataHoraAtual()) + "</dhRecbto>";
    // A protocol number is written only for statuses the component itself counts as processed, so
    // a rejection such as 204 is expected to carry its status and motive without an nProt.
    if (zv::dfe::TFscNFe::CstatProcessado(p.cStat))
        s += "<nProt>135260000000123</nProt>";
    if (!p.digVal.empty())
        s += "<digVal>" + p.digVal + "</digVal>";
    return s + "<cStat>" + std::to_string(p.cStat) + "</cStat><xMotivo>" + p.xMotivo +
           "</xMotivo></infProt></protNFe>";
}

// The leading fields shared by the batch and consultation replies. RetConsReci can't use it,
// because there nRec has to sit between verAplic and cStat.
std::string Cabeca(int cStat, const std::string &xMotivo) {
    return "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>";
}

// The batch status and the protocol status are separate: lotecStat 104 says the batch was
// processed, while the note's own result is inside prot. The batch motive stays "Lote processado"
// whatever cStat is passed.
std::string RetEnviSincrono(const std::string &prot, int cStat = 104) {
    return "<retEnviNFe versao=\"4.00\" " + kNsAttr + ">" + Cabeca(cStat, "Lote processado") + "<dhRecbto>" +
           DataHoraXML(DataHoraAtual()) + "</dhRecbto>" + prot + "</retEnviNFe>";
}

// The 103 answer: no protocol, only a receipt to be queried later. The receipt is a parameter so
// that a malformed one can be sent too.
std::string RetEnviAssincrono(const std::string &recibo) {
    return "<retEnviNFe versao=\"4.00\" " + kNsAttr + ">" + Cabeca(103, "Lote recebido com sucesso") +
           "<dhRecbto>" + DataHoraXML(DataHoraAtual()) + "</dhRecbto><infRec><nRec>" + recibo +
           "</nRec><tMed>1</tMed></infRec></retEnviNFe>";
}

// Answer to a receipt query. With the default empty prots it stands for a batch still being
// processed; with a protocol it closes the batch.
std::string RetConsReci(int cStat, const std::string &xMotivo, const std::string &prots = "") {
    return "<retConsReciNFe versao=\"4.00\" " + kNsAttr +
           "><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><nRec>" + kRecibo + "</nRec><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF><dhRecbto>" +
           DataHoraXML(DataHoraAtual()) + "</dhRecbto>" + prots + "</retConsReciNFe>";
}

// resto goes after chNFe, which is where the protocol, the cancellation and the events follow one
// another in the reply.
std::string RetConsSit(int cStat, const std::string &xMotivo, const std::string &chave,
                       const std::string &resto = "") {
    return "<retConsSitNFe versao=\"4.00\" " + kNsAttr + ">" + Cabeca(cStat, xMotivo) + "<dhRecbto>" +
           DataHoraXML(DataHoraAtual()) + "</dhRecbto><chNFe>" + chave + "</chNFe>" + resto +
           "</retConsSitNFe>";
}

// The service name becomes part of the namespace on the result element, so each service needs its
// own envelope.
RespostaSoap SoapAut(const std::string &mensagem) {
    return {.corpo = EnvelopeResposta("NFeAutorizacao4", mensagem)};
}
RespostaSoap SoapRet(const std::string &mensagem) {
    return {.corpo = EnvelopeResposta("NFeRetAutorizacao4", mensagem)};
}

// Script keys. They must equal the paths GravarTabela writes in the service table, or the scripted
// reply would not be matched to the request.
const std::string kAut = "/ws/NFeAutorizacao4.asmx";
const std::string kRet = "/ws/NFeRetAutorizacao4.asmx";
const std::string kSit = "/ws/NFeConsultaProtocolo4.asmx";

} // namespace

// Fixture for the sending, receipt and consultation services. It adds a recorded sleep and short
// accessors to the base fixture, which supplies the responder and a fresh component.
class Autorizacao : public ServicosNFe {
protected:
    void SetUp() override {
        // The base call comes first because it creates the component; the hook is set on that
        // object and is lost whenever NovoComponente replaces it.
        ServicosNFe::SetUp();
        c->nfe.WebServices().Dormir = [this](uint32_t ms) { sonos.push_back(ms); };
    }
    // A signed two-item NFC-e of the till.
    NotaFiscal &NotaAssinada() {
        // The note belongs to the current component, so the returned reference must not be used
        // after another NovoComponente call.
        NotaFiscal &nota = c->nfe.NotasFiscais().Add();
        zv::test::PreencherNFCe(nota.NFe());
        nota.Assinar();
        return nota;
    }
    // Read after signing, this is the value a protocol must repeat in digVal for the component to
    // accept it.
    std::string Digest(const NotaFiscal &n) const { return n.NFe().signature.DigestValue; }
    TNFeRecepcao &Enviar() { return c->nfe.WebServices().Enviar(); }
    TNFeRetRecepcao &Retorno() { return c->nfe.WebServices().Retorno(); }
    TNFeConsulta &Consulta() { return c->nfe.WebServices().Consulta(); }

    // Requested waits in milliseconds, in call order. GoogleTest builds a new fixture object for
    // each test, so the list starts empty, but it keeps growing across several sends within one
    // test.
    std::vector<uint32_t> sonos;
};

TEST_F(Autorizacao, SincronaAutorizadaGuardaONfeProcValido) {
    NotaFiscal &nota = NotaAssinada();
    const std::string chave = nota.NumID();
    // The reply is built from the first signature, yet Enviar signs again below. The digests still
    // match because the digest covers infNFe, whose content does not change between the two
    // signatures.
    const std::string ret = RetEnviSincrono(ProtNFe({.chave = chave, .digVal = Digest(nota)}));
    std::string erro;
    ASSERT_TRUE(ValidoNoSchema(ret, "retEnviNFe_v4.00.xsd", &erro)) << erro;
    R->Roteiro({{kAut, SoapAut(ret)}});

    // The component's own sending: signs and validates again, then hands the batch over.
    ASSERT_TRUE(c->nfe.Enviar("1", false, true, false));
    EXPECT_EQ(Enviar().cStat(), 100);
    EXPECT_EQ(Enviar().Protocolo(), "135260000000123");
    EXPECT_EQ(Enviar().Msg(), "Autorizado o uso da NF-e");
    EXPECT_TRUE(nota.Autorizada());
    EXPECT_EQ(nota.NFe().procNFe.nProt, "135260000000123");

    const std::string xml = nota.XMLOriginal();
    ASSERT_TRUE(xml.find("<nfeProc versao=\"4.00\"") != std::string::npos) << xml.substr(0, 200);
    EXPECT_TRUE(ValidoNoSchema(xml, "procNFe_v4.00.xsd", &erro)) << erro;
    const std::string arquivo = nota.CalcularNomeArquivoCompleto();
    EXPECT_NE(arquivo.find("/NFCe/" + zv::base::FormatarDataHora("YYYYMM", DataHoraAtual()) + "/" + chave +
                           "-nfe.xml"),
              std::string::npos)
        << arquivo;
    EXPECT_EQ(LerArquivo(arquivo), xml);
    // Starting at -1 keeps the check from passing if the command's status were not filled in. The
    // --id-attr option tells xmlsec1 that Id on infNFe is an identifier, without which the
    // signature's "#NFe..." reference could not be resolved. Running it on the saved file shows
    // that wrapping the note in nfeProc left the signature intact.
    int status = -1;
    const std::string saida =
        zv::test::Executar("xmlsec1 --verify --trusted-pem " + zv::test::Certificado("ac1.pem") +
                               " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arquivo + " 2>&1",
                           &status);
    EXPECT_EQ(status, 0) << saida;

    const auto pedidos = R->Pedidos();
    // A single request proves that the synchronous answer was enough and no receipt query
    // followed.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].schema, "valido");
    // An envelope carrying a signed note goes out as it was signed, without a declaration put in front.
    EXPECT_TRUE(pedidos[0].corpo.starts_with("<soap12:Envelope ")) << pedidos[0].corpo.substr(0, 80);
    EXPECT_NE(pedidos[0].corpo.find("<idLote>1</idLote><indSinc>1</indSinc><NFe xmlns"), std::string::npos);
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"),
              "\"" + zv::test::kWsdl + "NFeAutorizacao4/nfeAutorizacaoLote\"");
    EXPECT_TRUE(fs::exists(PastaSalvar() + "1-env-lot.xml"));
    EXPECT_TRUE(fs::exists(PastaSalvar() + "1-pro-lot.xml"));
    EXPECT_TRUE(sonos.empty());
}

TEST_F(Autorizacao, SincronaProcessadaOuRecusada) {
    // aceita separates a denial, which is a final answer stored with the note, from a rejection,
    // which is raised as an error. lotecStat 0 marks the case whose batch id "A1" fails the
    // schema, so the responder answers 225 by itself in place of the scripted reply.
    struct Caso {
        const char *nome;
        std::string lote;
        int lotecStat;
        int cStat;
        std::string xMotivo;
        bool aceita;
    };
    const Caso casos[] = {
        {"negada 110", "1", 104, 110, "Uso Denegado", true},
        {"negada 301", "1", 104, 301, "Uso Denegado: Irregularidade fiscal do emitente", true},
        {"negada 302", "1", 104, 302, "Uso Denegado: Irregularidade fiscal do destinatario", true},
        {"duplicada 204", "1", 104, 204, "Rejeicao: Duplicidade de NF-e", false},
        {"rejeitada 539", "1", 104, 539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso",
         false},
        {"lote fora do schema (225 do servidor)", "A1", 0, 225,
         "Rejeicao: Falha no Schema XML do lote de NFe", false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        NovoComponente();
        // NovoComponente has just replaced the component, so the recording hook has to be
        // installed again before anything is sent.
        c->nfe.WebServices().Dormir = [this](uint32_t ms) { sonos.push_back(ms); };
        NotaFiscal &nota = NotaAssinada();
        const std::string antes = nota.XMLOriginal();
        // Scripted after signing because the reply needs the key and digest. For rejections digVal
        // is passed empty and the tag is left out.
        R->Roteiro(
            {{kAut, SoapAut(RetEnviSincrono(
                        ProtNFe({.chave = nota.NumID(),
                                 .cStat = k.cStat,
                                 .xMotivo = k.xMotivo,
                                 .digVal = zv::dfe::TFscNFe::CstatProcessado(k.cStat) ? Digest(nota) : ""}),
                        k.lotecStat))}});
        // A denied note counts as confirmed without being authorised: Envia returns true and the
        // note is saved with its protocol inside nfeProc, just as an authorised one is.
        if (k.aceita) {
            EXPECT_TRUE(c->nfe.WebServices().Envia(k.lote, true));
            EXPECT_TRUE(nota.Confirmada());
            EXPECT_FALSE(nota.Autorizada());
            EXPECT_EQ(nota.cStat(), k.cStat);
            EXPECT_TRUE(
                nota.XMLOriginal().starts_with(std::string(zv::base::kDeclaracaoXMLUTF8) + "<nfeProc"));
            EXPECT_EQ(LerArquivo(nota.CalcularNomeArquivoCompleto()), nota.XMLOriginal());
        } else {
            // On a rejection the authority's motive becomes the exception text, and the note keeps
            // status 0 and its XML, so it can be corrected and sent again. The status is still
            // readable from the sending service.
            EXPECT_EQ(MensagemDFe([&] { c->nfe.WebServices().Envia(k.lote, true); }), k.xMotivo);
            EXPECT_EQ(nota.cStat(), 0);
            EXPECT_EQ(nota.XMLOriginal(), antes);
        }
        EXPECT_EQ(Enviar().cStat(), k.cStat);
        EXPECT_EQ(R->Pedidos().at(0).schema, k.lotecStat == 0 ? "invalido" : "valido");
    }
}

// Some authorities answer the synchronous batch under the receipt reply's name.
TEST_F(Autorizacao, SincronaComONomeDaRespostaDeRecibo) {
    NotaFiscal &nota = NotaAssinada();
    // A retConsReciNFe body returned by the authorisation service itself. The component has to
    // take the protocol from it directly, with no wait and no receipt query.
    std::string ret =
        RetConsReci(104, "Lote processado", ProtNFe({.chave = nota.NumID(), .digVal = Digest(nota)}));
    R->Roteiro({{kAut, SoapAut(ret)}});
    ASSERT_TRUE(c->nfe.WebServices().Envia("1", true));
    EXPECT_TRUE(nota.Autorizada());
    EXPECT_EQ(Enviar().Recibo(), kRecibo);
    // With a receipt in the reply, the result file takes the receipt's name.
    EXPECT_TRUE(fs::exists(PastaSalvar() + kRecibo + "-pro-rec.xml"));
    EXPECT_TRUE(sonos.empty());
}

TEST_F(Autorizacao, AssincronaConsultaORecibo) {
    NotaFiscal &nota = NotaAssinada();
    const std::string autorizada = ProtNFe({.chave = nota.NumID(), .digVal = Digest(nota)});
    const std::string emProcessamento = RetConsReci(105, "Lote em processamento");
    std::string erro;
    ASSERT_TRUE(
        ValidoNoSchema(RetConsReci(104, "Lote processado", autorizada), "retConsReciNFe_v4.00.xsd", &erro))
        << erro;
    ASSERT_TRUE(ValidoNoSchema(RetEnviAssincrono(kRecibo), "retEnviNFe_v4.00.xsd", &erro)) << erro;
    // Sets the wait before the first receipt query; the following waits are not governed by this
    // value, as the expected list shows.
    Cfg().WebServices().AguardarConsultaRet = 3000;
    R->RoteiroEmSequencia({{kAut, {SoapAut(RetEnviAssincrono(kRecibo))}},
                           {kRet,
                            {SoapRet(emProcessamento), SoapRet(emProcessamento),
                             SoapRet(RetConsReci(104, "Lote processado", autorizada))}}});

    // Trace: wait 3000, query gets 105, wait 1000, query gets 105, wait 1000, query gets 104 with
    // the protocol. With Tentativas at 2 the third query is the last one allowed, so this is the
    // longest run that still succeeds.
    ASSERT_TRUE(c->nfe.WebServices().Envia(int64_t{7}));
    EXPECT_EQ(sonos, (std::vector<uint32_t>{3000, 1000, 1000}));
    const auto consultas = R->Pedidos();
    ASSERT_EQ(consultas.size(), 4u);
    EXPECT_NE(consultas[0].corpo.find("<indSinc>0</indSinc>"), std::string::npos);
    // Index 0 is the batch, so the receipt queries start at 1.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(consultas[i].caminho, kRet);
        EXPECT_EQ(consultas[i].schema, "valido");
        EXPECT_NE(consultas[i].corpo.find("<nRec>" + kRecibo + "</nRec>"), std::string::npos);
    }
    EXPECT_TRUE(nota.Autorizada());
    EXPECT_EQ(Retorno().cStat(), 100);
    EXPECT_EQ(Retorno().Protocolo(), "135260000000123");
    EXPECT_EQ(Retorno().ChaveNFe(), nota.NumID());
    EXPECT_TRUE(ValidoNoSchema(nota.XMLOriginal(), "procNFe_v4.00.xsd", &erro)) << erro;
    EXPECT_TRUE(fs::exists(PastaSalvar() + "7-env-lot.xml"));
    EXPECT_TRUE(fs::exists(PastaSalvar() + "7-rec.xml"));
    EXPECT_TRUE(fs::exists(PastaSalvar() + kRecibo + "-ped-rec.xml"));
    EXPECT_TRUE(fs::exists(PastaSalvar() + kRecibo + "-pro-rec.xml"));
}

// A synchronous batch answered "received" (103, with a receipt) is not refused: its receipt is polled.
TEST_F(Autorizacao, SincronaRecebidaConsultaORecibo) {
    NotaFiscal &nota = NotaAssinada();
    const std::string autorizada = ProtNFe({.chave = nota.NumID(), .digVal = Digest(nota)});
    R->RoteiroEmSequencia({{kAut, {SoapAut(RetEnviAssincrono(kRecibo))}},
                           {kRet,
                            {SoapRet(RetConsReci(105, "Lote em processamento")),
                             SoapRet(RetConsReci(104, "Lote processado", autorizada))}}});
    ASSERT_TRUE(c->nfe.WebServices().Envia("1", true));
    const auto pedidos = R->Pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_NE(pedidos[0].corpo.find("<indSinc>1</indSinc>"), std::string::npos);
    EXPECT_NE(pedidos[2].corpo.find("<nRec>" + kRecibo + "</nRec>"), std::string::npos);
    // The two services keep separate results: the sending stays at 103 with its receipt, while the
    // final 100 belongs to the receipt query.
    EXPECT_EQ(Enviar().cStat(), 103);
    EXPECT_EQ(Enviar().Recibo(), kRecibo);
    EXPECT_TRUE(nota.Autorizada());
    EXPECT_EQ(Retorno().cStat(), 100);
}

TEST_F(Autorizacao, ReciboQueNaoSaiDoProcessamentoOuNaoConfirma) {
    NotaFiscal &nota = NotaAssinada();
    // One scripted reply is enough because the last of a sequence repeats, so the batch stays at
    // 105 until the attempts run out and its motive is raised.
    R->RoteiroEmSequencia({{kAut, {SoapAut(RetEnviAssincrono(kRecibo))}},
                           {kRet, {SoapRet(RetConsReci(105, "Lote em processamento"))}}});
    EXPECT_EQ(MensagemDFe([&] { c->nfe.WebServices().Envia(int64_t{1}); }), "Lote em processamento");
    EXPECT_EQ(R->Pedidos().size(), 4u); // the batch, then Tentativas + 1 queries
    // The first wait is 0 because AguardarConsultaRet is not set here, unlike the test that
    // expects 3000.
    EXPECT_EQ(sonos, (std::vector<uint32_t>{0, 1000, 1000}));

    R->RoteiroEmSequencia({{kAut, {SoapAut(RetEnviAssincrono(kRecibo))}},
                           {kRet,
                            {SoapRet(RetConsReci(104, "Lote processado",
                                                 ProtNFe({.chave = nota.NumID(),
                                                          .cStat = 204,
                                                          .xMotivo = "Rejeicao: Duplicidade de NF-e"})))}}});
    EXPECT_EQ(MensagemDFe([&] { c->nfe.WebServices().Envia(int64_t{1}); }),
              "Nota(s) não confirmadas:\r\n123->204-Rejeicao: Duplicidade de NF-e\r\n");
    // Unlike a synchronous rejection, one that arrives through the receipt does leave its status
    // on the note, though the XML is still not wrapped in nfeProc.
    EXPECT_EQ(nota.cStat(), 204);
    EXPECT_EQ(nota.XMLOriginal().find("nfeProc"), std::string::npos);
}

// A failure below the SOAP level must leave the note as it was signed, keep the batch file already
// written, and return the component to idle.
TEST_F(Autorizacao, FalhasDeTransporteNaoMexemNaNota) {
    struct Caso {
        const char *nome;
        std::string ouvinte;
        RespostaSoap resposta;
        std::string causa;
        // False for the TLS cases: the handshake fails before a request is read, so the responder
        // logs nothing.
        bool chegaAoServidor;
    };
    const Caso casos[] = {
        {"atraso além do TimeOut", "bom", {.corpo = "x", .atrasoMs = 2500}, "Erro Interno: 12002", true},
        {"servidor só com TLS 1.1", "tls11", {}, "Erro Interno: 12157", false},
        {"servidor com outro nome", "outro-nome", {}, "Erro Interno: 12175", false},
        {"autoridade desconhecida", "desconhecida", {}, "Erro Interno: 12045", false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        NovoComponente(k.ouvinte);
        // Needed for the delay case: 2500 ms exceeds 1500 but would fit within the fixture's 3000.
        // It comes after NovoComponente, which resets the setting.
        Cfg().WebServices().SetTimeOut(1500);
        NotaFiscal &nota = NotaAssinada();
        const std::string antes = nota.XMLOriginal();
        R->Roteiro({{"*", k.resposta}});
        const std::string msg = MensagemDFe([&] { c->nfe.WebServices().Envia("1", true); });
        // The authorisation has no text of its own: a line break, then the cause.
        EXPECT_TRUE(msg.starts_with("\r\n" + k.causa)) << msg;
        EXPECT_EQ(nota.XMLOriginal(), antes);
        EXPECT_EQ(nota.cStat(), 0);
        EXPECT_TRUE(fs::exists(PastaSalvar() + "1-env-lot.xml"));
        EXPECT_EQ(R->Pedidos().size(), k.chegaAoServidor ? 1u : 0u);
        EXPECT_EQ(c->nfe.Status(), zv::nfe::stIdle);
    }
}

TEST_F(Autorizacao, RespostasQueNaoSeAceitam) {
    NotaFiscal &nota = NotaAssinada();
    const std::string antes = nota.XMLOriginal();

    // A protocol for another digest than the one signed.
    std::string outro = Digest(nota);
    // Swaps the first character so that the digest surely differs yet keeps its length and a
    // Base64 alphabet: "A" becomes "a", anything else becomes "A".
    outro[0] = outro[0] == 'A' ? 'a' : 'A';
    R->Roteiro({{kAut, SoapAut(RetEnviSincrono(ProtNFe({.chave = nota.NumID(), .digVal = outro})))}});
    EXPECT_EQ(MensagemDFe([&] { c->nfe.WebServices().Envia("1", true); }),
              "\r\nDigestValue do documento " + nota.NumID() + " não confere.");
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(nota.XMLOriginal(), antes);

    // A receipt that is no receipt never names a file nor reaches the receipt service.
    R->Roteiro({{kAut, SoapAut(RetEnviAssincrono("../../etc/passwd"))}});
    const std::string msg = MensagemDFe([&] { c->nfe.WebServices().Envia("1"); });
    EXPECT_NE(msg.find("Número de recibo inválido"), std::string::npos) << msg;
    // Only the batch went out; the bad receipt stopped the flow before a query.
    EXPECT_EQ(R->Pedidos().size(), 1u);

    // A note of another environment is refused before anything is sent.
    nota.NFe().Ide.tpAmb = zv::base::taProducao;
    // Loading an empty script clears the log, which is what makes the check for no requests below
    // meaningful.
    R->Roteiro({});
    EXPECT_EQ(MensagemDFe([&] { c->nfe.WebServices().Envia("1", true); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    EXPECT_TRUE(R->Pedidos().empty());
}

TEST_F(Autorizacao, LoteAcimaDoLimite) {
    NotaFiscal &nota = NotaAssinada();
    const std::string assinado = nota.XMLAssinado();
    // Integer division rounds down, so one more copy is added to pass the limit. With a limit of
    // 1000 and a note of 300, 1000 / 300 + 1 gives 4 copies, or 1200, even before counting the
    // original note.
    const size_t copias = zv::dfe::TNFeRecepcao::kTamanhoMaximoDados / assinado.size() + 1;
    for (size_t i = 0; i < copias; ++i)
        c->nfe.NotasFiscais().LoadFromString(assinado);
    const std::string msg = MensagemDFe([&] { c->nfe.WebServices().Envia("1", true); });
    EXPECT_TRUE(msg.starts_with("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ")) << msg;
    EXPECT_TRUE(msg.ends_with(" Kbytes")) << msg;
    EXPECT_TRUE(R->Pedidos().empty());
}

// ---- consult ----

TEST_F(Autorizacao, ConsultaTrazOProtocoloParaANotaCarregada) {
    NotaFiscal &nota = NotaAssinada();
    const std::string chave = nota.NumID();
    nota.SetNomeArq(nota.CalcularNomeArquivoCompleto());
    // Signing has already saved the file. It must exist beforehand so that the later read shows
    // the consultation rewrote it with the protocol.
    ASSERT_TRUE(fs::exists(nota.NomeArq()));
    // Single-quoted attributes and an apostrophe in a text value.
    const std::string motivo = "Autorizado o uso da NF-e d'agua";
    // The reply mixes single-quoted attributes with an apostrophe in the text. The saved protocol
    // must have double quotes on its attributes while "d'agua" stays as it is, so swapping quotes
    // blindly would fail here.
    const std::string ret = RetConsSit(
        100, motivo, chave,
        ProtNFe({.chave = chave, .xMotivo = motivo, .digVal = Digest(nota), .aspasSimples = true}));
    std::string erro;
    ASSERT_TRUE(ValidoNoSchema(ret, "retConsSitNFe_v4.00.xsd", &erro)) << erro;
    R->Roteiro({{kSit, {.corpo = EnvelopeResposta("NFeConsultaProtocolo4", ret)}}});

    Consulta().SetNFeChave(chave);
    ASSERT_TRUE(Consulta().Executar());
    EXPECT_EQ(Consulta().cStat(), 100);
    EXPECT_EQ(Consulta().Protocolo(), "135260000000123");
    EXPECT_EQ(R->Pedidos().at(0).schema, "valido");
    const std::string salvo = LerArquivo(nota.NomeArq());
    EXPECT_EQ(salvo, nota.XMLOriginal());
    EXPECT_TRUE(ValidoNoSchema(salvo, "procNFe_v4.00.xsd", &erro)) << erro;
    EXPECT_NE(salvo.find("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000123\">"), std::string::npos);
    EXPECT_NE(salvo.find("<xMotivo>" + motivo + "</xMotivo>"), std::string::npos);
    EXPECT_TRUE(fs::exists(PastaSalvar() + chave + "-ped-sit.xml"));
    EXPECT_TRUE(fs::exists(PastaSalvar() + chave + "-sit.xml"));
}

TEST_F(Autorizacao, ConsultaCanceladaDesconhecidaEChaveInvalida) {
    NotaFiscal &nota = NotaAssinada();
    const std::string chave = nota.NumID();
    nota.SetNomeArq(nota.CalcularNomeArquivoCompleto());

    // Unknown to the authority: false, nothing written.
    const auto modificado = fs::last_write_time(nota.NomeArq());
    R->Roteiro({{kSit,
                 {.corpo = EnvelopeResposta(
                      "NFeConsultaProtocolo4",
                      RetConsSit(217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ", chave))}}});
    Consulta().SetNFeChave(chave);
    // An unknown key is reported as false with the status available, not as an exception.
    EXPECT_FALSE(Consulta().Executar());
    EXPECT_EQ(Consulta().cStat(), 217);
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(fs::last_write_time(nota.NomeArq()), modificado);

    // Cancelled: the cancellation's protocol settles the situation and the note takes the status.
    const std::string cancelamento =
        "<retCancNFe versao=\"4.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
        "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>" +
        chave + "</chNFe><dhRecbto>" + DataHoraXML(DataHoraAtual()) +
        "</dhRecbto><nProt>135260000000999</nProt></infCanc></retCancNFe>";
    // The reply holds two protocol numbers, the authorisation's ending in 123 and the
    // cancellation's ending in 999; the checks below require the second to win. The key set
    // earlier is still in force, so it isn't assigned again.
    const std::string ret = RetConsSit(101, "Cancelamento de NF-e homologado", chave,
                                       ProtNFe({.chave = chave, .digVal = Digest(nota)}) + cancelamento);
    std::string erro;
    ASSERT_TRUE(ValidoNoSchema(ret, "retConsSitNFe_v4.00.xsd", &erro)) << erro;
    R->Roteiro({{kSit, {.corpo = EnvelopeResposta("NFeConsultaProtocolo4", ret)}}});
    EXPECT_TRUE(Consulta().Executar());
    EXPECT_EQ(Consulta().Protocolo(), "135260000000999");
    EXPECT_EQ(nota.cStat(), 101);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "135260000000999");

    // An invalid key fails at assignment and keeps the previous one.
    EXPECT_EQ(MensagemDFe([&] { Consulta().SetNFeChave("35261211222333000181650010000001231405178935"); }),
              "Chave \"35261211222333000181650010000001231405178935\" inválida.");
    EXPECT_EQ(Consulta().NFeChave(), chave);
}

// The reply's events travel with the note in one combined document named after the key.
TEST_F(Autorizacao, ConsultaComEventosGuardaODocumentoCombinado) {
    NotaFiscal &nota = NotaAssinada();
    const std::string chave = nota.NumID();
    // A skeleton event, enough to follow it through the component; for that reason this reply is
    // not checked against the schema as others are.
    const std::string evento =
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
        "01\"><tpEvento>110111</tpEvento></infEvento></evento></procEventoNFe>";
    R->Roteiro({{kSit,
                 {.corpo = EnvelopeResposta(
                      "NFeConsultaProtocolo4",
                      RetConsSit(100, "Autorizado o uso da NF-e", chave,
                                 ProtNFe({.chave = chave, .digVal = Digest(nota)}) + evento))}}});
    Consulta().SetNFeChave(chave);
    ASSERT_TRUE(Consulta().Executar());
    const std::string combinado = Consulta().RetNFeDFe();
    EXPECT_TRUE(combinado.starts_with(std::string(zv::base::kDeclaracaoXMLUTF8) +
                                      "<NFeDFe><procNFe versao=\"4.00\"><NFe xmlns"))
        << combinado.substr(0, 120);
    // The event is kept unchanged, with its own version 1.00, inside an outer procEventoNFe with
    // version 4.00, so that element name appears nested in itself.
    EXPECT_TRUE(combinado.ends_with("</protNFe></procNFe><procEventoNFe versao=\"4.00\">" + evento +
                                    "</procEventoNFe></NFeDFe>"))
        << combinado;
    const std::string arquivo = nota.CalcularNomeArquivoCompleto(chave + "-NFeDFe.xml");
    EXPECT_EQ(LerArquivo(arquivo), combinado);
}
