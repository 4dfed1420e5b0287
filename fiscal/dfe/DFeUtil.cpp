/*
 * Checks Brazilian document numbers and does light XML work on plain text, without a parser. The
 * two validators reduce their input to digits, reject wrong lengths and repeated digits, then
 * recompute both check digits through one modulo 11 routine. The XML routines find declarations
 * and attribute values by substring search, and the signature template is joined from fixed
 * pieces. The functions share no state and can be called in any order.
 */
#include "fiscal/dfe/DFeUtil.h"

#include "fiscal/base/texto.h"

#include <algorithm>
#include <cctype>

namespace zv::dfe::util {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which
// accented bytes become where char is signed.
std::string minusculas(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

// Sum of the digits times the weights 2..9 from the right, as the CNPJ check digits use.
int digitoModulo11(std::string_view digitos, int pesoMaximo) {
    int soma = 0, peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    // A remainder of 0 or 1 would give 11 or 10, which do not fit in one digit, so both become 0.
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Catches numbers such as 11111111111, which satisfy the CPF arithmetic: the sums 54 and 65 both
// leave 10, giving check digits 1 and 1.
bool todosIguais(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

} // namespace

std::string ValidarDocumentoCNPJ(std::string_view documento) {
    const std::string d = base::ExtrairDigitos(documento);
    if (d.empty())
        return "CNPJ não pode ser vazio.";
    if (d.size() != 14 || todosIguais(d))
        return "CNPJ inválido.";
    // The second digit is computed over 13 digits, the first check digit included. For
    // 11222333000181 the sums are 102 and 120, the remainders 3 and 10, and the check digits 8 and
    // 1.
    const int d1 = digitoModulo11(std::string_view(d).substr(0, 12), 9);
    const int d2 = digitoModulo11(std::string_view(d).substr(0, 13), 9);
    if (d[12] - '0' != d1 || d[13] - '0' != d2)
        return "CNPJ inválido.";
    return {};
}

std::string ValidarDocumentoCPF(std::string_view documento) {
    const std::string d = base::ExtrairDigitos(documento);
    if (d.empty())
        return "CPF não pode ser vazio.";
    if (d.size() != 11 || todosIguais(d))
        return "CPF inválido.";
    // With a top weight of 11 the weights never wrap: 9 digits use 2 to 10 and 10 digits use 2 to
    // 11. For 11144477735 the sums 162 and 204 leave 8 and 6, giving 3 and 5.
    const int d1 = digitoModulo11(std::string_view(d).substr(0, 9), 11);
    const int d2 = digitoModulo11(std::string_view(d).substr(0, 10), 11);
    if (d[9] - '0' != d1 || d[10] - '0' != d2)
        return "CPF inválido.";
    return {};
}

// Looks at the first 50 bytes alone, ignoring case, and wants utf-8 somewhere after the word
// encoding. A text without a declared encoding gives false.
bool XMLDeclaradoUTF8(std::string_view xml) {
    const std::string inicio = minusculas(xml.substr(0, 50));
    const auto p = inicio.find("encoding");
    return p != std::string::npos && inicio.find("utf-8", p) != std::string::npos;
}

std::string ObterDeclaracaoXML(std::string_view xml) {
    const auto ini = xml.find("<?");
    if (ini == std::string_view::npos)
        return {};
    const auto fim = xml.find("?>", ini);
    if (fim == std::string_view::npos)
        return {};
    return std::string(xml.substr(ini, fim + 2 - ini));
}

std::string RemoverDeclaracaoXML(std::string_view xml) {
    const std::string decl = ObterDeclaracaoXML(xml);
    std::string r(xml);
    // The search cannot fail, because decl was cut from this same text. Whatever stands before the
    // declaration is kept.
    if (!decl.empty())
        r.erase(r.find(decl), decl.size());
    return r;
}

// A missing element or attribute gives an empty result, while an attribute found without its
// double quotes raises an exception. An empty elemento searches from the start of the text.
std::string ExtrairURI(std::string_view xml, std::string_view elemento, std::string_view atributo) {
    const std::string attr = std::string(atributo.empty() ? "Id" : atributo) + "=";
    size_t p = 0;
    if (!elemento.empty()) {
        p = xml.find("<" + std::string(elemento));
        if (p == std::string_view::npos)
            return {};
    }
    p = xml.find(attr, p);
    if (p == std::string_view::npos)
        return {};
    const auto ini = xml.find('"', p + attr.size());
    if (ini == std::string_view::npos)
        throw EFscDFeException("Não encontrei inicio do URI: aspas inicial");
    const auto fim = xml.find('"', ini + 1);
    if (fim == std::string_view::npos)
        throw EFscDFeException("Não encontrei inicio do URI: aspas final");
    return std::string(xml.substr(ini + 1, fim - ini - 1));
}

// The value of atributos is appended right after the closing quote of xmlns, so when not empty it
// must begin with a space. Any digest other than SHA-256 and SHA-512 gets the SHA-1 algorithms.
std::string MontarModeloAssinatura(std::string_view uri, bool comCertificado, std::string_view atributos,
                                   TSSLDgst digest) {
    const char *metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    const char *resumo = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (digest == dgstSHA256) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        resumo = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (digest == dgstSHA512) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        resumo = "http://www.w3.org/2001/04/xmlenc#sha512";
    }
    std::string r = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
    r += atributos;
    r += "><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
         "<SignatureMethod Algorithm=\"";
    r += metodo;
    r += "\" /><Reference URI=\"";
    // An empty uri leaves the Reference URI empty, which in XML-DSig means the whole document
    // holding the signature.
    if (!uri.empty())
        r += "#" + std::string(uri);
    r += "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
         "</Transforms><DigestMethod Algorithm=\"";
    r += resumo;
    r += "\" /><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>";
    r += comCertificado ? "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
                        : "<KeyInfo></KeyInfo>";
    r += "</Signature>";
    return r;
}

} // namespace zv::dfe::util
