/*
 * Checks the Signature element that TSignature::GerarXML writes from its four public values: URI,
 * DigestValue, SignatureValue and X509Certificate. No signing takes place; the values are plain
 * strings placed in a fixed skeleton, whose constant parts are kInicio and kTransforms. The other
 * tests cover what Gerador carries from one call to the next: alerts, group path and output text.
 * Those matter because one TSignature may serve many notes.
 */
#include "fiscal/nfe/Signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zv::nfe;

namespace {

// An unreadable file gives an empty string, which the size check in the calling test catches.
std::string Certificado2048() {
    std::ifstream f(std::string(ZV_TEST_DATA) + "/certificado-2048.b64");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The algorithm addresses and their order are compared literally. Together with kTransforms this
// fixes everything in SignedInfo apart from the reference URI and the digest.
const std::string kInicio =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>";
const std::string kTransforms =
    "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>";

} // namespace

// Empty values still produce their elements, written as open and close tags, and raise no alert.
TEST(Signature, ElementoComValoresVazios) {
    TSignature s;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              kInicio + "<Reference URI=\"\">" + kTransforms +
                  "<DigestValue></DigestValue></Reference></SignedInfo>"
                  "<SignatureValue></SignatureValue><KeyInfo><X509Data>"
                  "<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
    EXPECT_TRUE(s.Gerador.ListaDeAlertas.empty());
}

TEST(Signature, CertificadoRealDe2048Bits) {
    const std::string cert = Certificado2048();
    // Stops the test if the certificate wasn't read; an empty one would pass the comparison below
    // without testing a long value.
    ASSERT_GT(cert.size(), 2000u);
    TSignature s;
    s.URI = "#NFe35261211222333000181650010000001231000001234";
    s.DigestValue = "q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=";
    // A 2048-bit RSA signature has 256 bytes, which Base64 turns into 86 groups of 4 characters:
    // 344. This real length must be accepted.
    s.SignatureValue = std::string(344, 'A');
    s.X509Certificate = cert;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              kInicio + "<Reference URI=\"#NFe35261211222333000181650010000001231000001234\">" + kTransforms +
                  "<DigestValue>q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=</DigestValue></Reference></SignedInfo>"
                  "<SignatureValue>" +
                  std::string(344, 'A') + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + cert +
                  "</X509Certificate></X509Data></KeyInfo></Signature>");
}

TEST(Signature, AlertasSaoDeCadaChamada) {
    TSignature s;
    s.SignatureValue = std::string(1000, 'B');
    EXPECT_FALSE(s.GerarXML());
    ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    // Refers into the alert list, so it's only used before the next GerarXML, which rebuilds that
    // list.
    const std::string &alerta = s.Gerador.ListaDeAlertas[0];
    // The match stops at the bracket, leaving the text after it unchecked.
    EXPECT_NE(alerta.find("ID:XS18/SignatureValue(Signature Value) - Tamanho maior que o máximo permitido ["),
              std::string::npos)
        << alerta;
    // The over-long value is still written whole.
    EXPECT_NE(s.Gerador.ArquivoFormatoXML.find(std::string(1000, 'B')), std::string::npos);

    // A later call with sound values succeeds: the earlier alert does not stick.
    s.SignatureValue = "abc=";
    EXPECT_TRUE(s.GerarXML());
    EXPECT_TRUE(s.Gerador.ListaDeAlertas.empty());

    // Nor does the path of the groups an earlier call left open: the same alert text on every call, and a
    // path that does not grow with each note signed.
    s.SignatureValue = std::string(1000, 'B');
    s.GerarXML();
    // A copy, since the list it comes from is refilled by the calls in the loop.
    const std::string primeiro = s.Gerador.ListaDeAlertas.at(0);
    const size_t caminho = s.Gerador.TagNivel.size();
    for (int i = 0; i < 3; ++i)
        s.GerarXML();
    EXPECT_EQ(s.Gerador.ListaDeAlertas.at(0), primeiro);
    EXPECT_EQ(s.Gerador.TagNivel.size(), caminho);
}

TEST(Signature, ClearSoApagaOsValores) {
    TSignature s;
    s.URI = "#NFe1";
    s.DigestValue = "d";
    // Too long on purpose: the failed call leaves both an output and an alert, so there is
    // something for Clear to keep.
    s.SignatureValue = std::string(1000, 'B');
    s.X509Certificate = "c";
    EXPECT_FALSE(s.GerarXML());
    const std::string saida = s.Gerador.ArquivoFormatoXML;
    s.Clear();
    // The joined string is empty only if all four values are.
    EXPECT_EQ(s.URI + s.DigestValue + s.SignatureValue + s.X509Certificate, "");
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, saida);
    EXPECT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
}

// Indented output uses CRLF line ends and three spaces per level. An element with a value stays on
// one line, and the last line is ended too.
TEST(Signature, IdentadoUmElementoPorLinha) {
    TSignature s;
    s.Gerador.Opcoes.IdentarXML = true;
    s.DigestValue = "d";
    EXPECT_TRUE(s.GerarXML());
    const std::string &x = s.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(
        x.starts_with("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n   <SignedInfo>\r\n"))
        << x;
    EXPECT_NE(x.find("<DigestValue>d</DigestValue>\r\n"), std::string::npos);
    EXPECT_TRUE(x.ends_with("</Signature>\r\n"));
}
