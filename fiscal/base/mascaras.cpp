/*
 * Turns typed or stored identification numbers, postal codes and telephones into punctuated text.
 * The formatters first reduce the input to digits and settle its length, then lay it into a "*"
 * mask. Most fill the mask from the left after fixing the length, whereas telephones fill it from
 * the right. Nothing is kept between calls, and the mask functions work on decoded characters, not
 * bytes.
 */
#include "fiscal/base/mascaras.h"

#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"

namespace zv::base {

namespace {

// The digits left-padded with "0" to n, or cut to the first n.
std::string digitosComTamanho(std::string_view texto, size_t n) {
    return PreencherEsquerdaBytes(ExtrairDigitos(texto), n, '0');
}

} // namespace

std::string FormatarDocumentoCPF(std::string_view Texto) {
    return AplicarMascara(digitosComTamanho(Texto, 11), "***.***.***-**");
}

std::string FormatarDocumentoCNPJ(std::string_view Texto) {
    return AplicarMascara(digitosComTamanho(Texto, 14), "**.***.***/****-**");
}

std::string FormatarDocumentoCAEPF(std::string_view Texto) {
    return AplicarMascara(digitosComTamanho(Texto, 14), "***.***.***/***-**");
}

std::string FormatarDocumentoCPFouCNPJ(std::string_view Texto) {
    const std::string d = ExtrairDigitos(Texto);
    if (d.empty())
        return {};
    // Only exactly 14 digits count as a CNPJ. Other lengths go to the CPF form, which pads or cuts
    // to 11.
    return d.size() == 14 ? FormatarDocumentoCNPJ(d) : FormatarDocumentoCPF(d);
}

std::string FormatarCEP(std::string_view Texto) {
    std::string d = ExtrairDigitos(Texto);
    if (d.size() < 5)
        d = PreencherEsquerdaBytes(d, 5, '0');
    // "1310" becomes "01310" and then "01310-000", while "1310100" only lacks its leading zero and
    // becomes "01310-100".
    if (d.size() == 5)
        d = PreencherDireitaBytes(d, 8, '0'); // a five-digit CEP is the prefix of the area
    else
        d = PreencherEsquerdaBytes(d, 8, '0');
    return AplicarMascara(d, "*****-***");
}

std::string FormatarCEPNumero(int64_t Cep) {
    return FormatarCEP(std::to_string(Cep));
}

std::string FormatarTelefone(std::string_view Telefone, std::string_view DDDPadrao) {
    std::string d = ExtrairDigitos(Telefone);
    // Must be noted before the zeros are removed, as the choice of the ten-digit mask depends on
    // it.
    const bool prefixoTronco = !d.empty() && d[0] == '0';
    d = RemoverZerosEsquerda(d);
    if (d.empty() || d == "0")
        return {};
    if (d.size() <= 9 && !DDDPadrao.empty())
        d = std::string(DDDPadrao.substr(0, 2)) + d;
    // "55011987654321" loses the zero after the country code and ends as "+55(11)98765-4321". The
    // length can shrink here, so the mask is chosen afterwards.
    if (d.size() > 12) {
        // country code, then the area code without its trunk zeros
        std::string resto = d.substr(2);
        size_t z = resto.find_first_not_of('0');
        d = d.substr(0, 2) + (z == std::string::npos ? std::string() : resto.substr(z));
    }
    const char *mascara;
    switch (d.size()) {
    case 9:
        mascara = "*****-****";
        break;
    case 10:
        // "08001234567" has lost its zero and holds ten digits; the mask has eleven places, and
        // filling from the right restores it: "0800-123-4567".
        mascara = prefixoTronco && d.substr(1, 2) == "00" ? "****-***-****" : "(**)****-****";
        break;
    case 11:
        mascara = "(**)*****-****";
        break;
    case 12:
        mascara = "+**(**)****-****";
        break;
    default:
        mascara = d.size() > 12 ? "+**(**)*****-****" : "****-****";
    }
    return AplicarMascaraDireita(d, mascara);
}

// Missing characters on the left become '0', and characters beyond the places of the mask are
// dropped from the left.
std::string AplicarMascaraDireita(std::string_view Texto, std::string_view Mascara) {
    const std::u32string t = utf8::Decodificar(Aparar(Texto));
    const std::u32string m = utf8::Decodificar(Mascara);
    std::u32string r(m.size(), U' ');
    size_t j = t.size();
    for (size_t i = m.size(); i-- > 0;) {
        if (m[i] == U'*')
            r[i] = j > 0 ? t[--j] : U'0';
        else
            r[i] = m[i];
    }
    return utf8::Codificar(r);
}

std::string AplicarMascara(std::string_view Texto, std::string_view Mascara) {
    const std::u32string t = utf8::Decodificar(Aparar(Texto));
    const std::u32string m = utf8::Decodificar(Mascara);
    std::u32string r;
    size_t j = 0;
    // Stops when the value runs out, so a short value gets no trailing punctuation: "123" in
    // "***.***" stays "123".
    for (size_t i = 0; i < m.size() && j < t.size(); ++i)
        r.push_back(m[i] == U'*' ? t[j++] : m[i]);
    return utf8::Codificar(r);
}

std::string RemoverMascara(std::string_view Texto, std::string_view Mascara) {
    const std::u32string t = utf8::Decodificar(Aparar(Texto));
    const std::u32string m = utf8::Decodificar(Mascara);
    std::u32string r;
    // A mask character is removed only where the text has it at the same position, so "123456"
    // passes through "***.***" unchanged. Text beyond the end of the mask is dropped.
    for (size_t i = 0; i < t.size() && i < m.size(); ++i)
        if (m[i] == U'*' || t[i] != m[i])
            r.push_back(t[i]);
    return utf8::Codificar(r);
}

} // namespace zv::base
