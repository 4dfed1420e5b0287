/*
 * Builds and checks the texts that the fiscal document layers exchange: access keys, layout
 * identifiers, the unsigned signature element, pieces cut from XML and the technician's hash.
 * GerarChaveAcesso is the main path: it may draw a code through GerarCodigoNumerico, which relies
 * on sorteioSeguro, then joins fixed-width fields made by campo and closes with a check digit. The
 * validators answer true or false, while a key part that does not fit or a failed random read
 * throws EFscDFeException. XML is handled by plain text search, not by a parser, so spelling and
 * position matter. No state is kept between calls.
 */
#include "fiscal/base/dfeutil.h"

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/CodePage.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace zv::base {

namespace {

// A number written into a key field: left-padded with zeros; more digits than the field holds is an
// error, since a cut number would make a valid-looking key of another document.
std::string campo(int64_t valor, size_t largura, const char *nome) {
    // The sign counts as a character here, so negatives are tested apart from the width. With
    // largura 3, 7 becomes "007" and 1000 throws.
    const std::string s = std::to_string(valor);
    if (valor < 0 || s.size() > largura)
        throw EFscDFeException(TextoNativo(std::string("Chave de acesso: ") + nome + " \"" + s +
                                           "\" excede " + std::to_string(largura) + " dígitos"));
    return std::string(largura - s.size(), '0') + s;
}

// Two-digit year of the local clock, 25 in 2025, for the identifiers that carry no century.
int anoCorrente2() {
    return DecodificarDataHora(DataHoraAtual()).Ano % 100;
}

// A number below limite drawn from the system's cryptographic source, without modulo bias. The numeric
// code is what keeps a key from being guessed from the printed ones, so no seeded generator will do.
uint32_t sorteioSeguro(uint32_t limite) {
    // teto is a whole multiple of limite, which must not be 0. For 99999999 it is 42 * 99999999 =
    // 4199999958; about 2% of the draws fall at or above it and are repeated.
    const uint32_t teto = UINT32_MAX - UINT32_MAX % limite;
    while (true) {
        uint32_t v = 0;
        ssize_t lidos = 0;
        // A signal may interrupt the call before it delivers bytes; that case is retried and is
        // not an error.
        do
            lidos = getrandom(&v, sizeof v, 0);
        while (lidos < 0 && errno == EINTR);
        // A failed or short read must stop here, or v would keep zero bytes and the code would be
        // partly predictable.
        if (lidos != static_cast<ssize_t>(sizeof v))
            throw EFscDFeException(TextoNativo("Não foi possível obter números aleatórios do sistema"));
        if (v < teto)
            return v % limite;
    }
}

// Must choose the same hash as metodoDigest, since both go into one signature model. Kinds other
// than SHA-256 and SHA-512 fall to SHA-1.
const char *metodoAssinatura(TSSLDgst d) {
    switch (d) {
    case dgstSHA256:
        return "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    case dgstSHA512:
        return "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
    default:
        return "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    }
}

const char *metodoDigest(TSSLDgst d) {
    switch (d) {
    case dgstSHA256:
        return "http://www.w3.org/2001/04/xmlenc#sha256";
    case dgstSHA512:
        return "http://www.w3.org/2001/04/xmlenc#sha512";
    default:
        return "http://www.w3.org/2000/09/xmldsig#sha1";
    }
}

} // namespace

// Compares the draw with the last eight digits of the document number: 123456789 is reduced to
// 23456789. Draws are repeated until ValidarCodigoNumerico accepts one.
int GerarCodigoNumerico(int64_t Numero) {
    const int numero = static_cast<int>(Numero % 100000000);
    while (true) {
        const int c = static_cast<int>(sorteioSeguro(99999999));
        if (ValidarCodigoNumerico(c, numero))
            return c;
    }
}

std::string GerarChaveAcesso(int CodigoUF, TDateTime DataEmissao, std::string_view CNPJ, int Serie,
                             int64_t Numero, int TipoEmissao, int Codigo, int Modelo) {
    // Only -1 and 0 ask for a draw. A lower value is taken as a literal zero and fills the field
    // with "00000000".
    if (Codigo == -1 || Codigo == 0)
        Codigo = GerarCodigoNumerico(Numero);
    else if (Codigo < -1)
        Codigo = 0;
    // Punctuation is dropped before the length test, so a formatted CNPJ fits. An 11-digit CPF
    // later gets three zeros in front.
    const std::string doc = ExtrairDigitos(CNPJ);
    if (doc.size() > 14)
        throw EFscDFeException(TextoNativo("Chave de acesso: CNPJ/CPF \"" + doc + "\" excede 14 dígitos"));
    // Field order and widths are fixed: 2+4+14+2+3+9+1+8 = 43 digits. In "yymm" the mm follows a
    // year, not an hour, so it is the month: March 2024 gives "2403".
    std::string chave = campo(CodigoUF, 2, "UF") + FormatarDataHora("yymm", DataEmissao) +
                        PreencherEsquerdaBytes(doc, 14, '0') + campo(Modelo, 2, "modelo") +
                        campo(Serie, 3, "série") + campo(Numero, 9, "número") +
                        campo(TipoEmissao, 1, "tipo de emissão") + campo(Codigo, 8, "código numérico");
    // The check digit covers the 43 digits before it, so it can only be added last, as the 44th.
    chave += CalcularDigitoModulo11(chave, 2, 9);
    return chave;
}

std::string FormatarChaveAcesso(std::string_view Chave) {
    const std::string d = ExtrairDigitos(Chave);
    std::string s;
    // substr shortens the last group when fewer than four digits remain. A 44-digit key gives 11
    // groups, and Aparar removes the space after the last one.
    for (size_t i = 0; i < d.size(); i += 4)
        s += d.substr(i, 4) + " ";
    return Aparar(s);
}

std::string FormatarNumeroDocumento(std::string_view Numero) {
    // Padding comes first so that the three cuts always have nine characters: 1234 becomes
    // "000001234", then "000.001.234".
    const std::string n = PreencherZerosEsquerda(Numero, 9);
    return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3);
}

bool ValidarRegistroExportacao(std::string_view nRE) {
    // An empty text or twelve zeros passes before the format is looked at.
    if (nRE.empty() || nRE == "000000000000")
        return true;
    if (nRE.size() != 12 || !TextoSoDigitos(nRE))
        return false;
    // The digit test above keeps stoi from throwing. In 2025 the leading pair may be 24 to 26, and
    // the last three digits must not be 000.
    const int ano = std::stoi(std::string(nRE.substr(0, 2)));
    const int atual = anoCorrente2();
    const int seq = std::stoi(std::string(nRE.substr(9, 3)));
    return ano >= atual - 1 && ano <= atual + 1 && seq >= 1 && seq <= 999;
}

bool ValidarDrawback(std::string_view nDraw) {
    std::string d = ExtrairDigitos(nDraw);
    // The 11-digit form starts with a four-digit year; dropping its first two digits gives the
    // 9-digit form: "20240012345" becomes "240012345".
    if (d.size() == 11)
        d = d.substr(2);
    if (d.size() != 9)
        return false;
    const int ano = std::stoi(d.substr(0, 2));
    const int atual = anoCorrente2();
    if (ano < atual - 2 || ano > atual + 2)
        return false;
    return CalcularDigitoModulo11(d.substr(0, 8), 2, 9) == d.substr(8, 1);
}

bool ValidarRECOPI(std::string_view nRECOPI) {
    if (nRECOPI.size() != 20 || !TextoSoDigitos(nRECOPI))
        return false;
    const std::string r(nRECOPI);
    // The second check digit covers the first one too, so it is computed over 19 digits and not
    // 18.
    return CalcularDigitoModulo11(r.substr(0, 18), 1, 18) == r.substr(18, 1) &&
           CalcularDigitoModulo11(r.substr(0, 19), 1, 19) == r.substr(19, 1);
}

bool ValidarNVE(std::string_view NVE) {
    // Two letters and four digits, as in "AB1234". The size test comes first and protects the
    // index accesses.
    return NVE.size() == 6 && CaractereLetra(static_cast<unsigned char>(NVE[0])) &&
           CaractereLetra(static_cast<unsigned char>(NVE[1])) && TextoSoDigitos(NVE.substr(2));
}

bool XMLAssinado(std::string_view XML) {
    // Matches a start of tag in either case, so the still empty model from MontarModeloAssinatura
    // counts as signed too.
    return Minusculas(XML).find("<signature") != std::string::npos;
}

std::string MontarModeloAssinatura(std::string_view URI, bool ComCertificado, std::string_view AtributoId,
                                   TSSLDgst Digest) {
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    // AtributoId is pasted right after the namespace, so a non-empty one must bring its own
    // leading space.
    std::string s = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"" + std::string(AtributoId) + ">";
    s += "<SignedInfo>";
    s += "<CanonicalizationMethod Algorithm=\"" + c14n + "\" />";
    s += std::string("<SignatureMethod Algorithm=\"") + metodoAssinatura(Digest) + "\" />";
    // An empty URI refers to the whole document; otherwise "#" points at the element with that Id.
    s += "<Reference URI=\"" + (URI.empty() ? std::string() : "#" + std::string(URI)) + "\">";
    s += "<Transforms>";
    // The enveloped transform takes the signature itself out of the digested content; without it,
    // filling in the values would change the digest.
    s += "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />";
    s += "<Transform Algorithm=\"" + c14n + "\" />";
    s += "</Transforms>";
    s += std::string("<DigestMethod Algorithm=\"") + metodoDigest(Digest) + "\" />";
    s += "<DigestValue></DigestValue>";
    s += "</Reference>";
    s += "</SignedInfo>";
    s += "<SignatureValue></SignatureValue>";
    s += "<KeyInfo>";
    if (ComCertificado)
        s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    s += "</KeyInfo>";
    s += "</Signature>";
    return s;
}

std::string ExtrairURI(std::string_view XML, std::string_view Elemento, std::string_view AtributoId) {
    const std::string atributo = AtributoId.empty() ? std::string("Id") : std::string(AtributoId);
    size_t inicio = 0;
    if (!Elemento.empty()) {
        // A missing element gives an empty text, like a missing attribute. Only an attribute
        // without its quotes throws.
        inicio = XML.find("<" + std::string(Elemento));
        if (inicio == std::string_view::npos)
            return {};
    }
    const size_t a = XML.find(atributo + "=", inicio);
    if (a == std::string_view::npos)
        return {};
    const size_t abre = XML.find('"', a + atributo.size() + 1);
    if (abre == std::string_view::npos)
        throw EFscDFeException(TextoNativo("Não encontrei inicio do URI: aspas inicial"));
    const size_t fecha = XML.find('"', abre + 1);
    if (fecha == std::string_view::npos)
        throw EFscDFeException(TextoNativo("Não encontrei inicio do URI: aspas final"));
    // For Id="NFe35" the result is NFe35, without quotes and without the "#" that
    // MontarModeloAssinatura adds.
    return std::string(XML.substr(abre + 1, fecha - abre - 1));
}

std::string ExtrairElementoDFe(std::string_view XML, std::string_view Elemento, std::string_view Namespace) {
    const std::string declaracao = ObterDeclaracaoXML(XML);
    const std::string e(Elemento);
    std::string resultado;
    // First choice: the element already declares a namespace as its first attribute, and its text
    // is kept as found.
    const std::string dentro = ConteudoEntre(XML, "<" + e + " xmlns", "</" + e + ">");
    if (!dentro.empty()) {
        resultado = "<" + e + " xmlns" + dentro + "</" + e + ">";
    } else {
        // Otherwise the content is wrapped again in a start tag that carries the Namespace
        // argument.
        const std::string conteudo = LerConteudoTag(XML, e, false, true, true);
        if (!conteudo.empty())
            resultado = "<" + e + " xmlns=\"" + std::string(Namespace) + "\">" + conteudo + "</" + e + ">";
    }
    // The declaration is returned only together with an element, so an empty result means not
    // found.
    return resultado.empty() ? std::string() : declaracao + resultado;
}

// True when ExtrairElementoDFe(xml, elemento, ...) would give xml itself back: an optional declaration at
// the start, then "<elemento xmlns..." up to the first "</elemento>", which ends the text.
bool ElementoDFeInteiro(std::string_view xml, std::string_view elemento) {
    size_t inicio = 0;
    const size_t d0 = xml.find("<?");
    const size_t d1 = d0 == std::string_view::npos ? d0 : xml.find("?>", d0 + 2);
    if (d1 != std::string_view::npos) {
        if (d0 != 0)
            return false;
        // With a 38-character declaration the element must start exactly at index 38; even a line
        // break between them gives false.
        inicio = d1 + 2;
    }
    const std::string abertura = "<" + std::string(elemento) + " xmlns";
    const std::string fechamento = "</" + std::string(elemento) + ">";
    const size_t i = xml.find(abertura);
    if (i != inicio)
        return false;
    const size_t f = xml.find(fechamento, i + abertura.size());
    // The content must not be empty, as ExtrairElementoDFe also treats empty content as no match,
    // and nothing may follow the closing tag.
    return f != std::string_view::npos && f > i + abertura.size() && f + fechamento.size() == xml.size();
}

std::string CalcularHashCSRT(std::string_view CSRT, std::string_view Chave) {
    // The hash depends on the bytes, so both the order, CSRT before key, and the conversion to
    // ANSI affect the result.
    const std::string dados = utf8::ParaAnsi(std::string(CSRT) + std::string(Chave));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(dados.data(), dados.size(), digest, &tamanho, EVP_sha1(), nullptr);
    // The digest is binary and may hold zero bytes, so its length is passed explicitly: 20 bytes
    // become 28 Base64 characters.
    return CodificarBase64(std::string_view(reinterpret_cast<const char *>(digest), tamanho));
}

} // namespace zv::base
