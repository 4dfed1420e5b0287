/*
 * Checks the access key and the helpers around it: building, validating and formatting keys,
 * drawing their numeric code, other identifiers with check digits, the signature template, and
 * cutting elements and URIs out of XML. Generated keys are validated and then spoiled one digit at
 * a time, with the check digit recomputed here so that a mistake in the library cannot hide behind
 * itself. The drawing is also compared across a fork, since two processes must not draw the same
 * codes.
 */
#include "fiscal/base/FscValidador.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>

using namespace zv::base;

namespace {
// The key's check digit worked out here apart from the library: weights 2 to 9 from the right.
int DigitoModulo11(const std::string &corpo) {
    int soma = 0, peso = 2;
    for (auto it = corpo.rbegin(); it != corpo.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // 11 minus a remainder of 0 or 1 would be 11 or 10, which do not fit one digit, so both give
    // 0.
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}
} // namespace

TEST(ChaveAcesso, GeradaPassaNaValidacao) {
    const TDateTime emissao = CodificarDataHora(2020, 6, 15, 10, 30);
    std::set<std::string> codigos;
    for (int i = 0; i < 50; ++i) {
        // Code 0 asks for a drawn code. The first 34 digits are fixed by the other arguments: 35,
        // year and month 2006, the CNPJ's 14 digits, model 65, series 001 and number 000000007.
        // Then come the digit 1 at index 34, the code at 35 to 42 and the check digit at 43.
        const std::string chave = GerarChaveAcesso(35, emissao, "11.222.333/0001-81", 1, 7, 1, 0, 65);
        ASSERT_EQ(chave.size(), 44u);
        ASSERT_TRUE(ValidarChaveAcesso(chave)) << chave;
        EXPECT_EQ(chave.substr(0, 34), "3520061122233300018165001000000007");
        const int codigo = static_cast<int>(CodigoNumericoDaChave(chave));
        EXPECT_TRUE(ValidarCodigoNumerico(codigo, 7));
        codigos.insert(chave.substr(35, 8));
        // tampering with any one digit breaks the key, except where the check digit cannot tell: remainders
        // 0 and 1 both give check digit 0
        std::string adulterada = chave;
        // Fifty rounds reach each of the 44 positions at least once.
        const size_t pos = static_cast<size_t>(i % 44);
        // A 9 wraps to 0, so the digit changes whatever it was.
        adulterada[pos] = adulterada[pos] == '9' ? '0' : static_cast<char>(adulterada[pos] + 1);
        // Spoiling the check digit itself, at 43, must always fail; a body digit must fail only
        // when the recomputed check digit moves.
        if (pos == 43 || DigitoModulo11(adulterada.substr(0, 43)) != adulterada[43] - '0') {
            EXPECT_FALSE(ValidarChaveAcesso(adulterada)) << adulterada;
        }
    }
    EXPECT_GT(codigos.size(), 40u); // drawn, not fixed
    EXPECT_EQ(GerarChaveAcesso(35, emissao, "11222333000181", 1, 7, 1, 10000005, 65),
              "35200611222333000181650010000000071100000050"); // remainder 1: check digit 0
    // A negative code is neither drawn nor refused: the field is filled with zeros.
    EXPECT_EQ(GerarChaveAcesso(35, emissao, "11222333000181", 1, 7, 1, -5, 65).substr(35, 8), "00000000");
}

// A code drawn from a generator seeded once can be replayed: a copy of the process (a companion program
// forked from the till) would draw the very same codes. Each draw must come from the system's source.
TEST(ChaveAcesso, CodigoNumericoNaoSeRepeteEmProcessoCopiado) {
    GerarCodigoNumerico(7); // whatever state the drawing keeps exists before the copy
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    std::array<int, 4> doFilho{}, doPai{};
    if (filho == 0) {
        for (int &c : doFilho)
            c = GerarCodigoNumerico(7);
        const bool ok =
            write(canal[1], doFilho.data(), sizeof doFilho) == static_cast<ssize_t>(sizeof doFilho);
        // _exit keeps the child from returning into the test runner, which would run the remaining
        // tests a second time, and from flushing output buffers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    // With its own write end closed, the parent reads end of file if the child dies before
    // writing; otherwise the read would wait forever.
    close(canal[1]);
    for (int &c : doPai)
        c = GerarCodigoNumerico(7);
    ASSERT_EQ(read(canal[0], doFilho.data(), sizeof doFilho), static_cast<ssize_t>(sizeof doFilho));
    close(canal[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    // The four draws are compared as a block, so a single chance coincidence does not fail the
    // test.
    EXPECT_NE(doPai, doFilho);
    for (int c : doPai)
        EXPECT_TRUE(ValidarCodigoNumerico(c, 7)) << c;
}

// Each refused call has one value a digit too long for its field: the number (9 digits), the
// series (3) or the CNPJ (14). The last call fills number and series to their limits and passes.
TEST(ChaveAcesso, NumeroMaiorQueOCampoEhErro) {
    const TDateTime emissao = CodificarDataHora(2020, 6, 15);
    EXPECT_THROW(GerarChaveAcesso(35, emissao, "11222333000181", 1, 1234567890, 1, 12345678, 65),
                 EFscDFeException);
    EXPECT_THROW(GerarChaveAcesso(35, emissao, "11222333000181", 1000, 1, 1, 12345678, 65), EFscDFeException);
    EXPECT_THROW(GerarChaveAcesso(35, emissao, "112223330001811", 1, 1, 1, 12345678, 65), EFscDFeException);
    EXPECT_NO_THROW(GerarChaveAcesso(35, emissao, "11222333000181", 999, 999999999, 9, 12345678, 65));
}

TEST(ChaveAcesso, Formatos) {
    const std::string chave = "35200611222333000181650010000000071100000050";
    const std::string formatada = "3520 0611 2223 3300 0181 6500 1000 0000 0711 0000 0050";
    EXPECT_EQ(FormatarChaveAcesso(chave), formatada);
    // Blanks are dropped before grouping, so formatting twice changes nothing.
    EXPECT_EQ(FormatarChaveAcesso(formatada), formatada);
    EXPECT_EQ(FormatarNumeroDocumento("123"), "000.000.123");
    EXPECT_EQ(FormatarNumeroDocumento("1234567890"), "123.456.789");
}

TEST(ChaveAcesso, IdentificadoresDoLeiaute) {
    const std::string ano = FormatarDataHora("yy", DataHoraAtual());
    EXPECT_TRUE(ValidarRegistroExportacao("000000000000"));
    EXPECT_TRUE(ValidarRegistroExportacao(""));
    // After the year come ten digits: an ending of 001 passes, while 000 or a year 00 does not,
    // although twelve zeros or an empty text do.
    EXPECT_TRUE(ValidarRegistroExportacao(ano + "1234567001"));
    EXPECT_FALSE(ValidarRegistroExportacao(ano + "1234567000"));
    EXPECT_FALSE(ValidarRegistroExportacao("001234567001"));
    const std::string draw8 = ano + "123456";
    const std::string draw = draw8 + CalcularDigitoModulo11(draw8, 2, 9);
    EXPECT_TRUE(ValidarDrawback(draw));
    EXPECT_TRUE(ValidarDrawback("20" + draw));
    EXPECT_FALSE(ValidarDrawback(draw8 + std::to_string((draw.back() - '0' + 1) % 10)));
    const std::string r18 = "123456789012345678";
    const std::string r19 = r18 + CalcularDigitoModulo11(r18, 1, 18);
    // The second digit is worked out over the first as well, so the first must be appended before
    // this step.
    const std::string recopi = r19 + CalcularDigitoModulo11(r19, 1, 19);
    EXPECT_TRUE(ValidarRECOPI(recopi));
    EXPECT_FALSE(ValidarRECOPI(r19 + std::to_string((recopi.back() - '0' + 1) % 10)));
    EXPECT_TRUE(ValidarNVE("AB1234"));
    EXPECT_FALSE(ValidarNVE("A11234"));
    EXPECT_FALSE(ValidarNVE("AB123"));
    EXPECT_TRUE(XMLAssinado("<NFe><Signature xmlns=\"x\"/></NFe>"));
    EXPECT_FALSE(XMLAssinado("<NFe/>"));
}

TEST(ChaveAcesso, ModeloDeAssinatura) {
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    auto esperado = [&](const std::string &uri, const std::string &assinatura, const std::string &digest,
                        bool certificado, const std::string &id) {
        return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"" + id +
               "><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
               "\" /><SignatureMethod Algorithm=\"" + assinatura + "\" /><Reference URI=\"" + uri +
               "\"><Transforms><Transform "
               "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
               "<Transform Algorithm=\"" +
               c14n + "\" /></Transforms><DigestMethod Algorithm=\"" + digest +
               "\" /><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
               "<KeyInfo>" +
               (certificado ? "<X509Data><X509Certificate></X509Certificate></X509Data>" : "") +
               "</KeyInfo></Signature>";
    };
    // A given id gets a '#' in front; with an empty one, as in the third case, URI stays empty,
    // which in XML signatures refers to the whole document.
    EXPECT_EQ(MontarModeloAssinatura("NFe35", true, "", dgstSHA1),
              esperado("#NFe35", "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
                       "http://www.w3.org/2000/09/xmldsig#sha1", true, ""));
    EXPECT_EQ(MontarModeloAssinatura("NFe35", true, "", dgstSHA256),
              esperado("#NFe35", "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
                       "http://www.w3.org/2001/04/xmlenc#sha256", true, ""));
    EXPECT_EQ(MontarModeloAssinatura("", false, " Id=\"S1\"", dgstSHA512),
              esperado("", "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
                       "http://www.w3.org/2001/04/xmlenc#sha512", false, " Id=\"S1\""));
    // MD5 has no template of its own and gets the one for SHA-1.
    EXPECT_EQ(MontarModeloAssinatura("x", true, "", dgstMD5),
              MontarModeloAssinatura("x", true, "", dgstSHA1));
}

TEST(ChaveAcesso, UriElementoEHash) {
    const std::string xml = "<NFe><infNFe versao=\"4.00\" Id=\"NFe35\"><a/></infNFe></NFe>";
    EXPECT_EQ(ExtrairURI(xml, "infNFe"), "NFe35");
    // Without an element name the Id is still found. A missing element or attribute gives an empty
    // text, while broken quotes throw, with a message telling which quote is absent.
    EXPECT_EQ(ExtrairURI(xml, ""), "NFe35");
    EXPECT_EQ(ExtrairURI(xml, "infEvento"), "");
    EXPECT_EQ(ExtrairURI(xml, "infNFe", "Chave"), "");
    try {
        ExtrairURI("<a Id=NFe>", "a");
        ADD_FAILURE();
    } catch (const EFscDFeException &e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
    }
    try {
        ExtrairURI("<a Id=\"NFe>", "a");
        ADD_FAILURE();
    } catch (const EFscDFeException &e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
    }

    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The declaration goes along, and a namespace already there wins over the one passed in. The
    // prefixed element below loses its prefix and, having no namespace, receives the given one.
    EXPECT_EQ(ExtrairElementoDFe(decl + "<env><NFe xmlns=\"ns\"><x>1</x></NFe></env>", "NFe", "outro"),
              decl + "<NFe xmlns=\"ns\"><x>1</x></NFe>");
    EXPECT_EQ(
        ExtrairElementoDFe("<env><p:NFe><x>1</x></p:NFe></env>", "NFe", "http://www.portalfiscal.inf.br/nfe"),
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><x>1</x></NFe>");
    EXPECT_EQ(ExtrairElementoDFe("<env/>", "NFe", "ns"), "");

    // SHA-1 of "abc", and of a CSRT followed by a key (both computed by OpenSSL's command-line tools).
    EXPECT_EQ(CalcularHashCSRT("ab", "c"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(CalcularHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
                               "35200614200166000187550010000000071234567891"),
              "yyho1cqi6cp7pCmV843sYzGKfBI=");
}
