// The NFC-e's signing values made from the note's text, without a tree, against those the parsed tree
// gives: for every document the text path takes, the same reference, digest, signature and certificate;
// for every other, the tree's own values or error, unchanged.
#include "CertificadosTeste.h"

#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/DFeSSLXmlSignLibXml2.h"

#include <gtest/gtest.h>

using namespace zv::dfe;
using zv::test::AmbienteCertificado;
using zv::test::LerArquivo;

namespace {

const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string kId = "NFe35261211222333000181650010000001231405178930";
const std::string kAssinaturaAntiga =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference "
    "URI=\"#A1\"/></SignedInfo><SignatureValue>QUJD</SignatureValue></Signature>";

std::string nota(const std::string &corpo, const std::string &atributosInf = "", const std::string &ns = kNs,
                 const std::string &declaracao = kDeclaracao) {
    return declaracao + "<NFe" + ns + "><infNFe versao=\"4.00\" Id=\"" + kId + "\"" + atributosInf + ">" +
           corpo + "</infNFe></NFe>";
}

struct Assinado {
    TValoresAssinatura v;
    std::string erro;
};

template <class F> Assinado assinado(F &&f) {
    Assinado a;
    try {
        a.v = f();
    } catch (const std::exception &e) {
        a.erro = e.what();
    }
    return a;
}

// The text path is taken or not as expected, and what the caller gets is what the tree gives.
void conferir(TDFeSSLXmlSignLibXml2 &assinador, const std::string &xml, bool peloTexto) {
    TValoresAssinatura v;
    bool tomado = false;
    try {
        tomado = assinador.AssinarValoresPeloTexto(xml, "NFe", "infNFe", v);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(tomado, peloTexto);
    const Assinado dado = assinado([&] { return assinador.AssinarValores(xml, "NFe", "infNFe"); });
    const Assinado arvore =
        assinado([&] { return assinador.AssinarValoresPelaArvore(xml, "NFe", "infNFe"); });
    EXPECT_EQ(dado.erro, arvore.erro);
    EXPECT_EQ(dado.v.URI, arvore.v.URI);
    EXPECT_EQ(dado.v.DigestValue, arvore.v.DigestValue);
    EXPECT_EQ(dado.v.SignatureValue, arvore.v.SignatureValue);
    EXPECT_EQ(dado.v.X509Certificate, arvore.v.X509Certificate);
    EXPECT_EQ(dado.v.Texto, arvore.v.Texto);
    if (tomado) {
        EXPECT_FALSE(v.DigestValue.empty());
        EXPECT_EQ(v.DigestValue, arvore.v.DigestValue);
        EXPECT_EQ(v.SignatureValue, arvore.v.SignatureValue);
    }
}

} // namespace

TEST(CanonicoTexto, ValoresIguaisAosDaArvore) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    auto &assinador = dynamic_cast<TDFeSSLXmlSignLibXml2 &>(ssl->SSLXmlSignClass());
    const std::string simples =
        "<ide><cUF>35</cUF></ide><emit><xNome>LOJA &amp; CIA</xNome><xFant></xFant></emit>";
    const struct {
        const char *nome;
        std::string xml;
        bool peloTexto;
    } casos[] = {
        {"nota simples", nota(simples), true},
        {"sem declaração, brancos antes e depois", "  " + nota(simples, "", kNs, "") + " \t", true},
        {"declaração em minúsculas, aspas simples",
         nota(simples, "", kNs, "<?xml version='1.0' encoding='utf-8' standalone='no'?>"), true},
        {"sem namespace", nota(simples, "", ""), true},
        {"ordem e aspas dos atributos",
         nota("<det nItem='1' b=\"x\" a='y' _c=\"z\" B=\"w\"><x/></det>", " z='1' a=\"\""), true},
        {"referências no texto",
         nota("<x>a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos; &#233;&#xe9;&#x1F600; &#13;&#9;&#10; "
              "\"q\" 'a' "
              "> ]> ]</x>"),
         true},
        {"referências nos atributos",
         nota("<x a=\"&quot;a&amp;b&lt;c&gt;d&#9;e&#10;f&#13;g'h&apos;>\" b='\"q\" &#233;'/>"), true},
        {"tabulações e quebras de linha",
         nota("\r\n<x a=\"1\tb\r\nc\">linha\r\nnova\tcom tab</x>\n<y\r\n a=\"1\"/>"), true},
        {"acentos e UTF-8 de 2, 3 e 4 bytes", nota("<xProd>AÇÚCAR ÷ € 😀 ü</xProd>"), true},
        {"elementos vazios", nota("<e/><f></f><g a=\"1\" /><h\t/>"), true},
        {"atributos em ordem, valores escritos como estão",
         nota("<x a=\"1>2\" b=\"it's\" c=\"é\"><y a=\"\" b=\"1\"  >1</y><z a=\"1\"\n/></x>"), true},
        {"referências que são a própria forma e as que não são",
         nota("<x>&amp;&lt;&gt;&#38;&#60;&#62;&#x26;</x>"), true},
        // End tags are compared with the open name eight bytes at a time.
        {"nomes de 7, 8, 9 e 17 caracteres",
         nota("<abcdefg>1</abcdefg><abcdefgh>2</abcdefgh><abcdefghi>3</abcdefghi ><abcdefghijklmnopq>4"
              "</abcdefghijklmnopq>"),
         true},
        {"fim de marca mais curto", nota("<abcdefghij>1</abcdefghi>"), false},
        {"fim de marca mais longo", nota("<abc>1</abcd>"), false},
        {"fim de marca diferente no primeiro bloco", nota("<abcdefghijklmnopq>1</abcdefgXijklmnopq>"), false},
        {"fim de marca diferente no último byte", nota("<abcdefghijklmnopq>1</abcdefghijklmnopr>"), false},
        {"fim de marca diferente de nome curto", nota("<abcdef>1</abcdeg>"), false},
        {"texto após a raiz", nota(simples) + "x", false},
        {"elemento após a raiz", nota(simples) + "<x/>", false},
        {"brancos dentro das marcas",
         "<NFe" + kNs + " >\t<infNFe versao = '4.00'\tId=\"" + kId +
             "\" >  <ide >1</ide\t> </infNFe > </NFe>",
         true},
        {"Id repetido adiante", nota("<x Id=\"" + kId + "\">1</x>"), true},
        {"Id de outro elemento",
         "<NFe" + kNs + "><ide Id=\"A1\"><cUF>35</cUF></ide><infNFe versao=\"4.00\">1</infNFe></NFe>", true},
        {"assinatura antiga após infNFe",
         "<NFe" + kNs + "><infNFe Id=\"A1\">1</infNFe><infNFeSupl><qrCode>x</qrCode></infNFeSupl>" +
             kAssinaturaAntiga + "</NFe>",
         true},
        {"assinatura antiga na raiz referenciada",
         "<NFe" + kNs + " Id=\"A1\"><infNFe>1</infNFe> " + kAssinaturaAntiga + " <fim/></NFe>", true},
        {"assinatura antiga dentro de infNFe", nota("<x>1</x>" + kAssinaturaAntiga), false},
        {"duas assinaturas antigas",
         "<NFe" + kNs + "><infNFe Id=\"A1\">1</infNFe>" + kAssinaturaAntiga + kAssinaturaAntiga + "</NFe>",
         false},
        {"Id só na assinatura antiga",
         "<NFe" + kNs +
             "><infNFe>1</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"A1\"/></NFe>",
         false},
        {"comentário", nota("<x>1</x><!-- c -->"), false},
        {"CDATA", nota("<x><![CDATA[a<b&c]]></x>"), false},
        {"instrução de processamento", nota("<?pi x?><x>1</x>"), false},
        {"DOCTYPE", "<!DOCTYPE NFe>" + nota(simples, "", kNs, ""), false},
        {"namespace declarado de novo", nota("<x" + kNs + ">1</x>"), false},
        {"xmlns num elemento interno", nota("<x xmlns=\"urn:outro\">1</x>"), false},
        {"prefixo", nota("<p:x xmlns:p=\"urn:p\" p:a=\"1\">1</p:x>"), false},
        {"namespace relativo", nota(simples, "", " xmlns=\"nfe\""), false},
        {"namespace vazio", nota(simples, "", " xmlns=\"\""), false},
        {"raiz no namespace da assinatura",
         nota(simples, "", " xmlns=\"http://www.w3.org/2000/09/xmldsig#\""), false},
        {"declaração em outra codificação",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + nota(simples, "", kNs, ""), false},
        {"Id fora do Base64", "<NFe><infNFe Id=\"NFe_1\"><x>1</x></infNFe></NFe>", false},
        {"infNFe ausente", "<NFe" + kNs + "><outro Id=\"A1\">1</outro></NFe>", false},
        {"entidade não declarada", nota("<x>&nbsp;</x>"), false},
        {"referência a caractere proibido", nota("<x>&#1;</x>"), false},
        {"]]> no texto", nota("<x>a]]>b</x>"), false},
        {"caractere de controle", nota("<x>a\x01z</x>"), false},
        {"UTF-8 inválido", nota("<x>a\xC3(z</x>"), false},
        {"atributo repetido", nota("<x a=\"1\" a=\"2\"/>"), false},
        {"marcas trocadas", nota("<x><y></x></y>"), false},
        {"nome longo demais", nota("<" + std::string(60000, 'x') + "/>"), false},
        {"nome de atributo longo demais", nota("<x " + std::string(60000, 'a') + "=\"1\"/>"), false},
        {"documento incompleto", kDeclaracao + "<NFe" + kNs + "><infNFe Id=\"" + kId + "\">", false},
        // The notes kept beside the tests: the standard note as the writer gives it, signed ones (signed
        // again, as a note is after a change), an indented one with its QR code in CDATA, and a processed one
        // (two namespace declarations).
        {"nfce-30-gerada.xml", LerArquivo(ZV_TEST_DATA "/fixo/nfce-30-gerada.xml"), true},
        {"nfce-30.xml", LerArquivo(ZV_TEST_DATA "/nfce-30.xml"), true},
        {"nfce-30-assinada.xml", LerArquivo(ZV_TEST_DATA "/fixo/nfce-30-assinada.xml"), true},
        {"nfer-nfce-online.xml", LerArquivo(ZV_SOURCE_DIR "/tests/fiscal/nfe/data/nfer-nfce-online.xml"),
         false},
        {"nfce-assinada.xml", LerArquivo(ZV_SOURCE_DIR "/tests/fiscal/nfe/data/nfce-assinada.xml"), true},
        {"nfer-nfce-contingencia.xml",
         LerArquivo(ZV_SOURCE_DIR "/tests/fiscal/nfe/data/nfer-nfce-contingencia.xml"), true},
        {"nfer-nfeproc.xml", LerArquivo(ZV_SOURCE_DIR "/tests/fiscal/nfe/data/nfer-nfeproc.xml"), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(c.xml.empty());
        conferir(assinador, c.xml, c.peloTexto);
    }
    // The digests the template knows besides SHA-1.
    for (TSSLDgst d : {dgstSHA256, dgstSHA512}) {
        SCOPED_TRACE(TSSLDgstNome(d));
        ssl->SSLDgst = d;
        conferir(assinador, casos[0].xml, true);
    }

    // Without a certificate back-end the text path stops with the tree's own error.
    TDFeSSL semCertificado;
    semCertificado.SetSSLXmlSignLib(xsLibXml2);
    semCertificado.SetNumeroSerie("AB0001");
    auto &semChave = dynamic_cast<TDFeSSLXmlSignLibXml2 &>(semCertificado.SSLXmlSignClass());
    const Assinado dado = assinado([&] { return semChave.AssinarValores(casos[0].xml, "NFe", "infNFe"); });
    EXPECT_EQ(dado.erro, "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dado.erro, assinado([&] {
                             return semChave.AssinarValoresPelaArvore(casos[0].xml, "NFe", "infNFe");
                         }).erro);
}
