/*
 * Exercises the signing and schema validation of fiscal XML through TDFeSSL, starting from a
 * sample note read from disk. Failures come back in two ways: Validar returns false and fills msg
 * for a bad document or an unusable schema, while a blank or missing schema path raises
 * EFscDFeException, which mensagemDe turns into text that can be compared. Each test creates
 * AmbienteCertificado before its TDFeSSL, and some write temporary files under its directory. The
 * last test aims a document at a local file and at a PortaEscuta listener, then checks that
 * neither the file's text nor a connection turns up.
 */
#include "CertificadosTeste.h"

#include "fiscal/dfe/DFeSSL.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv::dfe;
using zv::test::AmbienteCertificado;
using zv::test::GravarArquivo;
using zv::test::LerArquivo;

namespace {

const std::string kSchemaNFe = ZV_RESOURCES_DIR "/Schemas/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd";

std::string nfce30() {
    return LerArquivo(ZV_TEST_DATA "/nfce-30.xml");
}

// Runs f and returns the text of the EFscDFeException it raises. When nothing is raised, the
// marker text comes back, so a comparison with an expected message fails visibly. An exception of
// another type passes through to the test framework.
template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const EFscDFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

// A local port that records whether anyone connected to it.
class PortaEscuta {
public:
    PortaEscuta() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system to pick a free one, so
        // parallel test runs do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t n = sizeof a;
        // The chosen port is known only after bind, so it is read back here and converted from
        // network byte order.
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
        porta_ = ntohs(a.sin_port);
    }
    ~PortaEscuta() { close(fd_); }
    int Porta() const { return porta_; }
    // A client's connection completes in the listen backlog without accept, and that makes the
    // socket readable. The zero timeout means the call reports what has arrived so far and does
    // not wait.
    bool HouveConexao() const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    int porta_ = 0;
};

} // namespace

TEST(Validacao, NFCeAssinadaValidaNoSchemaOficial) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    std::string msg;

    // The schema demands the signature.
    EXPECT_FALSE(ssl->Validar(nfce30(), kSchemaNFe, msg));
    EXPECT_NE(msg.find("Signature"), std::string::npos) << msg;

    const std::string assinada = ssl->Assinar(nfce30(), "NFe", "infNFe");
    EXPECT_TRUE(ssl->Validar(assinada, kSchemaNFe, msg)) << msg;
    // msg still held the missing-signature text from the first call, so this also shows that
    // success clears it.
    EXPECT_EQ(msg, "");

    // A value out of its pattern: false, with libxml2's code and message.
    std::string ruim = nfce30();
    // The searched text is 17 characters long: 5 for the opening tag, 6 for the number and 6 for
    // the closing tag. The sample must contain exactly this total, or find returns npos and
    // replace throws.
    ruim.replace(ruim.find("<vNF>508.66</vNF>"), 17, "<vNF>508,66</vNF>");
    // The value is changed before signing, so the signature is present and the refusal comes from
    // vNF alone.
    EXPECT_FALSE(ssl->Validar(ssl->Assinar(ruim, "NFe", "infNFe"), kSchemaNFe, msg));
    EXPECT_TRUE(msg.starts_with("1839 - Element '{http://www.portalfiscal.inf.br/nfe}vNF'")) << msg;
    EXPECT_NE(msg.find("508,66"), std::string::npos);
}

// A document without a DOCTYPE is validated as it is read: what it is refused for, and the message, are the
// same as when it is read into a tree first.
TEST(Validacao, NotaLidaAoValidarDaAMesmaResposta) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string assinada = ssl->Assinar(nfce30(), "NFe", "infNFe");
    // Cuts whatever precedes the root element, so the first case really starts without an XML
    // declaration.
    const std::string nota = assinada.substr(assinada.find("<NFe"));
    // Works on a fresh copy, so cases do not affect one another, and changes the first occurrence
    // only. The text in de has to exist in the note, otherwise replace throws.
    auto trocar = [&](const std::string &de, const std::string &para) {
        std::string s = nota;
        s.replace(s.find(de), de.size(), para);
        return s;
    };
    const std::string ilegivel = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
    const struct {
        const char *nome;
        std::string xml;
        std::string mensagem;
    } casos[] = {
        {"válida, sem declaração", nota, ""},
        {"válida, com BOM e comentário", "\xEF\xBB\xBF" + trocar("<ide>", "<!-- c --><ide>"), ""},
        {"cortada ao meio", nota.substr(0, nota.size() / 2), ilegivel},
        {"vazia", "", ilegivel},
        {"entidade não declarada", trocar("<natOp>", "<natOp>&x;"), ilegivel},
        {"fechamento trocado", trocar("</xNome>", "</xNomeX>"), ilegivel},
        {"elemento de fora", trocar("<ide>", "<ide><x/>"),
         "1871 - Element '{http://www.portalfiscal.inf.br/nfe}x': This element is not expected. Expected is "
         "( "
         "{http://www.portalfiscal.inf.br/nfe}cUF )."},
        {"prefixo não declarado", trocar("<ide>", "<ide><p:x/>"),
         "1871 - Element 'p:x': This element is not expected. Expected is ( "
         "{http://www.portalfiscal.inf.br/nfe}cUF )."},
        {"raiz desconhecida", "<a/>",
         "1845 - Element 'a': No matching global declaration available for the validation root."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The old text must be overwritten in both outcomes: by the error on refusal, by an empty
        // string on success.
        std::string msg = "antiga";
        // An empty expected message doubles as the expectation that validation succeeds.
        EXPECT_EQ(ssl->Validar(c.xml, kSchemaNFe, msg), c.mensagem.empty());
        EXPECT_EQ(msg, c.mensagem);
    }
}

TEST(Validacao, DocumentoOuSchemaComProblema) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    std::string msg = "antiga";
    EXPECT_FALSE(ssl->Validar("<NFe><infNFe>", kSchemaNFe, msg));
    EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");

    // A schema path that does not exist raises an exception that quotes the path, unlike a bad
    // document, which gives false and a message.
    const std::string falta = amb.Raiz() + "/nao-existe.xsd";
    EXPECT_EQ(mensagemDe([&] { ssl->Validar(nfce30(), falta, msg); }),
              "Arquivo \r\n" + falta + "\r\nNão encontrado");
    EXPECT_EQ(mensagemDe([&] { ssl->Validar(nfce30(), "", msg); }), "Arquivo de Schema não especificado");

    // This file exists but is not a usable schema, because its xs:element has neither name nor
    // ref. It gets past the file check and is reported through the return value and msg.
    const std::string estragado = amb.Raiz() + "/estragado.xsd";
    GravarArquivo(estragado,
                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
    EXPECT_FALSE(ssl->Validar(nfce30(), estragado, msg));
    EXPECT_EQ(msg, "Erro: Schema inválido");

    // Built directly instead of through NovoDFeSSL, the object refuses the operation with an
    // exception, even though the note and schema path are the same as elsewhere.
    TDFeSSL semValidador;
    EXPECT_EQ(mensagemDe([&] { semValidador.Validar(nfce30(), kSchemaNFe, msg); }),
              "\"Validar\" não suportado em: TDFeSSLXmlSignClass");
}

TEST(Validacao, EntidadesExternasNemExpandidasNemBuscadas) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string segredo = amb.Raiz() + "/segredo.txt";
    GravarArquivo(segredo, "SEGREDO-DO-SERVIDOR");
    // The listener has to exist before the document is built, since its port number goes into the
    // DTD and entity addresses.
    PortaEscuta porta;
    const std::string url = "http://127.0.0.1:" + std::to_string(porta.Porta());
    const std::string schema = amb.Raiz() + "/x.xsd";
    GravarArquivo(schema, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"x\"><xs:complexType><xs:sequence>"
                          "<xs:element name=\"inf\"><xs:complexType mixed=\"true\">"
                          "<xs:attribute name=\"Id\" type=\"xs:ID\"/></xs:complexType></xs:element>"
                          "<xs:any minOccurs=\"0\" processContents=\"skip\" namespace=\"##other\"/>"
                          "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<!DOCTYPE x SYSTEM \"" +
                            url +
                            "/dtd\" ["
                            "<!ENTITY seg SYSTEM \"file://" +
                            segredo +
                            "\">"
                            "<!ENTITY rede SYSTEM \"" +
                            url +
                            "/ent\">]>"
                            "<x><inf Id=\"A1\">&seg;&rede;</inf></x>";

    std::string msg;
    // The result is ignored on purpose: accepted or refused, the message must not carry the file's
    // content.
    ssl->Validar(doc, schema, msg);
    EXPECT_EQ(msg.find("SEGREDO"), std::string::npos) << msg;

    std::string assinado;
    // If Assinar throws, the assignment never happens and assinado stays empty; checking both
    // strings covers either outcome.
    const std::string erro = mensagemDe([&] { assinado = ssl->Assinar(doc, "x", "inf"); });
    // The entity stays a reference, which canonical XML cannot sign.
    EXPECT_TRUE(erro.starts_with("Erro ao assinar o XML")) << erro;
    EXPECT_EQ(erro.find("SEGREDO"), std::string::npos) << erro;
    EXPECT_EQ(assinado.find("SEGREDO"), std::string::npos) << assinado;
    ssl->VerificarAssinatura(doc, msg, "inf");
    EXPECT_EQ(msg.find("SEGREDO"), std::string::npos) << msg;

    // Checked last, so one look at the backlog covers validation, signing and signature
    // verification together.
    EXPECT_FALSE(porta.HouveConexao());
}
