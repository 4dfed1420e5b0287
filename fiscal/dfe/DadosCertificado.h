#pragma once

#include "fiscal/dfe/DFeSSLTipos.h"

#include <chrono>
#include <string>

namespace zv::dfe {

// The data of one certificate. Setting the subject also yields the holder's name and CNPJ (or CPF);
// setting the issuer also yields the certifying authority.
class TDadosCertificado {
public:
    using TDataHora = std::chrono::system_clock::time_point;

    std::string ThumbPrint;    // SHA-1 fingerprint, upper-case hexadecimal
    std::string Certificadora; // issuing authority, from IssuerName
    std::string CNPJ;          // digits of the holder's CNPJ (or CPF of an e-CPF)
    TDataHora DataVenc{};      // end of validity; the zero value means not set
    std::string NumeroSerie;   // upper-case hexadecimal
    std::string RazaoSocial;   // holder's name, from SubjectName
    TSSLTipoCertificado Tipo = tpcDesconhecido;
    std::string DERBase64;

    const std::string &SubjectName() const { return subjectName_; }
    void SetSubjectName(const std::string &valor);
    const std::string &IssuerName() const { return issuerName_; }
    void SetIssuerName(const std::string &valor);

    void Clear();

private:
    std::string subjectName_;
    std::string issuerName_;
};

} // namespace zv::dfe
