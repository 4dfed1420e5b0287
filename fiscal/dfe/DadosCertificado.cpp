/*
 * Stores a certificate's subject and issuer names and derives from the text after "CN=" the
 * holder, its CNPJ or CPF and the issuing authority. A name without "CN=" leaves them empty.
 */
#include "fiscal/dfe/DadosCertificado.h"

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/texto.h"

namespace zv::dfe {

namespace {

// The holder's name: after "CN=" up to ":" (an ICP-Brasil CN is "NAME:CNPJ"), else up to ",".
std::string razaoSocialDoNome(const std::string &nome) {
    const auto cn = nome.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto ini = cn + 3;
    auto fim = nome.find(':', ini);
    if (fim == std::string::npos)
        fim = nome.find(',', ini);
    return nome.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

std::string cnpjDoNome(const std::string &nome) {
    const auto cn = nome.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto doisPontos = nome.find(':', cn + 3);
    if (doisPontos == std::string::npos)
        return {};
    // Fourteen characters hold a whole CNPJ; for a CPF they also take in what follows, as in
    // "11122233344, O", and keeping only digits leaves the eleven.
    const std::string doc = base::ExtrairDigitos(nome.substr(doisPontos + 1, 14));
    if (base::ValidarDocumentoCNPJ(doc).empty() || base::ValidarDocumentoCPF(doc).empty())
        return doc;
    return {};
}

std::string certificadoraDoNome(const std::string &nome) {
    const auto cn = nome.find("CN=");
    if (cn == std::string::npos)
        return {};
    const auto ini = cn + 3;
    auto fim = nome.find("RFB", ini);
    // "CN=AC TESTE RFB v5, O=X" gives "AC TESTE"; without "RFB" the name ends at the comma.
    if (fim == std::string::npos)
        fim = nome.find(',', ini);
    return base::Aparar(nome.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
}

} // namespace

void TDadosCertificado::SetSubjectName(const std::string &valor) {
    // An unchanged name leaves RazaoSocial and CNPJ alone, including a CNPJ filled in from
    // elsewhere.
    if (valor == subjectName_)
        return;
    subjectName_ = valor;
    RazaoSocial = razaoSocialDoNome(valor);
    CNPJ = cnpjDoNome(valor);
}

void TDadosCertificado::SetIssuerName(const std::string &valor) {
    if (valor == issuerName_)
        return;
    issuerName_ = valor;
    Certificadora = certificadoraDoNome(valor);
}

void TDadosCertificado::Clear() {
    *this = TDadosCertificado();
}

} // namespace zv::dfe
