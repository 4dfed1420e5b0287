#include "CertificadosTeste.h"

#include "fiscal/dfe/DFeSSL.h"

#include <gtest/gtest.h>

using namespace zv::dfe;
using zv::test::AmbienteCertificado;
using zv::test::Certificado;
using zv::test::Executar;
using zv::test::GravarArquivo;
using zv::test::LerArquivo;

namespace {

constexpr const char *kNFeNs = "http://www.portalfiscal.inf.br/nfe";

std::string notaPequena(const std::string &declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return declaracao +
           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<infNFe versao=\"4.00\" Id=\"NFe35261211222333000181650010000001231405178930\">"
           "<ide><cUF>35</cUF><natOp>VENDA</natOp></ide>"
           "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA &amp; CIA</xNome><xFant></xFant></emit>"
           "<det nItem=\"1\"><prod><xProd>AÇÚCAR REFINADO 1KG</xProd><vProd>4.79</vProd></prod></det>"
           "</infNFe></NFe>";
}

int contar(const std::string &texto, const std::string &parte) {
    int n = 0;
    for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1))
        ++n;
    return n;
}

// Independent check: the xmlsec1 command-line tool with the test authority as the only trusted root.
bool xmlsecConfirma(const std::string &pasta, const std::string &xml, const std::string &ac = "ac1.pem",
                    std::string *saida = nullptr) {
    const std::string arquivo = pasta + "/assinado.xml";
    GravarArquivo(arquivo, xml);
    int status = -1;
    const std::string s = Executar("xmlsec1 --verify --trusted-pem " + Certificado(ac) + " --id-attr:Id " +
                                       kNFeNs + ":infNFe " + arquivo,
                                   &status);
    if (saida)
        *saida = s;
    return status == 0;
}

template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const EFscDFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

} // namespace

TEST(Assinatura, NotaAssinadaConfereNoXmlsec1) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string assinado = ssl->Assinar(notaPequena(), "NFe", "infNFe");

    std::string saida;
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), assinado, "ac1.pem", &saida)) << saida << assinado;
    // Another authority does not vouch for the certificate.
    EXPECT_FALSE(xmlsecConfirma(amb.Raiz(), assinado, "ac2.pem"));
    std::string msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;

    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_TRUE(assinado.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe"));
    // The signature is the last child of NFe, after infNFe, with the reference to its Id.
    EXPECT_NE(assinado.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
              std::string::npos);
    EXPECT_TRUE(assinado.ends_with("</Signature></NFe>"));
    EXPECT_NE(assinado.find("<Reference URI=\"#NFe35261211222333000181650010000001231405178930\">"),
              std::string::npos);
    EXPECT_NE(assinado.find("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\">"
                            "</SignatureMethod>"),
              std::string::npos);
    // Empty elements keep a start and an end tag, inside the note and in the template.
    EXPECT_NE(assinado.find("<xFant></xFant>"), std::string::npos);
    EXPECT_EQ(contar(assinado, "</Transform>"), 2);
    EXPECT_EQ(assinado.find("/>"), std::string::npos);
    EXPECT_NE(assinado.find("<X509Certificate>" + ssl->DadosCertificado().DERBase64 + "</X509Certificate>"),
              std::string::npos);
    // Text and entities come through untouched.
    EXPECT_NE(assinado.find("AÇÚCAR REFINADO 1KG"), std::string::npos);
    EXPECT_NE(assinado.find("LOJA &amp; CIA"), std::string::npos);
}

TEST(Assinatura, AssinarDeNovoDeixaUmaSoAssinaturaEAlteracaoQuebra) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string primeira = ssl->Assinar(notaPequena(), "NFe", "infNFe");

    // Signed again with another certificate: one signature, with the new values.
    auto outro = AmbienteCertificado::NovoDFeSSL("8A0B0C0D");
    const std::string segunda = outro->Assinar(primeira, "NFe", "infNFe");
    EXPECT_EQ(contar(segunda, "<Signature "), 1);
    EXPECT_EQ(contar(segunda, "<SignatureValue>"), 1);
    EXPECT_NE(segunda.find(outro->DadosCertificado().DERBase64), std::string::npos);
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), segunda, "ac2.pem"));

    std::string adulterado = primeira;
    const auto p = adulterado.find("<vProd>4.79</vProd>");
    ASSERT_NE(p, std::string::npos);
    adulterado[p + 7] = '5';
    EXPECT_FALSE(xmlsecConfirma(amb.Raiz(), adulterado));
    std::string msg;
    EXPECT_FALSE(ssl->VerificarAssinatura(adulterado, msg, "infNFe"));
    EXPECT_FALSE(msg.empty());
}

TEST(Assinatura, DeclaracaoQuebrasDeLinhaEDigests) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");

    // Without declaration in, none out; a UTF-8 declaration stays.
    const std::string semDeclaracao = ssl->Assinar(notaPequena(""), "NFe", "infNFe");
    EXPECT_TRUE(semDeclaracao.starts_with("<NFe xmlns="));
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), semDeclaracao));
    const std::string comDeclaracao =
        ssl->Assinar(notaPequena("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), "NFe", "infNFe");
    EXPECT_TRUE(comDeclaracao.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><NFe"));
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), comDeclaracao));

    // A note written with line breaks is signed as it is handed back: without them.
    std::string indentado = notaPequena();
    for (const char *tag : {"<infNFe", "<ide>", "<emit>", "<det ", "</infNFe>"})
        indentado.insert(indentado.find(tag), "\r\n");
    const std::string assinadoIndentado = ssl->Assinar(indentado, "NFe", "infNFe");
    EXPECT_EQ(assinadoIndentado.find('\n'), std::string::npos);
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), assinadoIndentado));

    // The other digests the signature template knows; long digests stay on one line.
    for (TSSLDgst d : {dgstSHA256, dgstSHA512}) {
        SCOPED_TRACE(TSSLDgstNome(d));
        ssl->SSLDgst = d;
        const std::string assinado = ssl->Assinar(notaPequena(), "NFe", "infNFe");
        EXPECT_NE(assinado.find(d == dgstSHA256 ? "rsa-sha256" : "rsa-sha512"), std::string::npos);
        EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), assinado));
    }
}

TEST(Assinatura, ElementosAusentesEAntesDeAssinar) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string nota = notaPequena();
    EXPECT_EQ(mensagemDe([&] { ssl->Assinar(nota, "evento", "infNFe"); }), "Nenhum elemento encontrado");
    EXPECT_EQ(mensagemDe([&] { ssl->Assinar("<NFe><infNFe", "NFe", "infNFe"); }),
              "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    // A prefixed name is looked up by its local part.
    EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), ssl->Assinar(nota, "nfe:NFe", "nfe:infNFe")));

    // A handler that leaves the text alone lets the back-end sign; one that changes it has signed.
    int chamadas = 0;
    ssl->AntesDeAssinar = [&](std::string &, const std::string &doc, const std::string &inf,
                              const std::string &, const std::string &, const std::string &) {
        ++chamadas;
        EXPECT_EQ(doc, "NFe");
        EXPECT_EQ(inf, "infNFe");
    };
    EXPECT_NE(ssl->Assinar(nota, "NFe", "infNFe").find("<SignatureValue>"), std::string::npos);
    ssl->AntesDeAssinar = [&](std::string &xml, const std::string &, const std::string &, const std::string &,
                              const std::string &, const std::string &) { xml = "<assinado/>"; };
    EXPECT_EQ(ssl->Assinar(nota, "NFe", "infNFe"), "<assinado/>");
    EXPECT_EQ(chamadas, 1);

    // Without a certificate back-end nothing is signed.
    TDFeSSL semCertificado;
    semCertificado.SetSSLXmlSignLib(xsLibXml2);
    semCertificado.SetNumeroSerie("AB0001");
    EXPECT_EQ(mensagemDe([&] { semCertificado.Assinar(nota, "NFe", "infNFe"); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass");
    TDFeSSL semAssinador;
    EXPECT_EQ(mensagemDe([&] { semAssinador.Assinar(nota, "NFe", "infNFe"); }),
              "TDFeSSLXmlSignClass.Assinar, não implementado");
}

// The signed element's canonical form, for documents written straight from the tree and for those left to
// libxml2 (other namespaces, CDATA, an inherited xml:lang, a namespace declared again inside), checked by
// xmlsec1 on its own: attribute order, the characters canonical XML writes as references, comments and
// empty elements.
TEST(Assinatura, FormaCanonicaDoElementoAssinado) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string ns = std::string(" xmlns=\"") + kNFeNs + "\"";
    const std::string id = " Id=\"NFe35261211222333000181650010000001231405178930\"";
    const struct {
        const char *nome;
        std::string xml;
    } casos[] = {
        {"referências e ordem dos atributos",
         "<!-- antes --><NFe" + ns +
             "><infNFe z=\"&quot;a&amp;b&lt;c&gt;d&#9;e&#10;f&#13;g'h\" versao=\"4.00\"" + id +
             " a=\"\" B=\"x\"><x>a &amp; b &lt; c &gt; d \"q\" 'a' &#13; &#9; fim</x><!-- dentro --><e/>"
             "<f></f><g>  espaços  á€😀 </g><h><i><j>1</j></i></h></infNFe><?fim x?></NFe>"},
        {"CDATA", "<NFe" + ns + "><infNFe" + id + "><x>1</x><y><![CDATA[a<b&c]]></y></infNFe></NFe>"},
        {"xml:lang herdado", "<NFe" + ns + " xml:lang=\"pt\"><infNFe" + id + "><x>1</x></infNFe></NFe>"},
        {"namespace declarado de novo",
         "<NFe" + ns + "><infNFe" + ns + id + "><x" + ns + ">1</x></infNFe></NFe>"},
        {"prefixo no documento",
         "<NFe" + ns + " xmlns:p=\"urn:p\"><infNFe" + id + " p:a=\"1\"><x>1</x></infNFe></NFe>"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string assinado = ssl->Assinar(c.xml, "NFe", "infNFe");
        std::string saida;
        EXPECT_TRUE(xmlsecConfirma(amb.Raiz(), assinado, "ac1.pem", &saida)) << saida << assinado;
        std::string msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    }
}
