#pragma once

#include "fiscal/dfe/DFeSSLCryptClass.h"

#include <string>

namespace zv::dfe {

// Loads OpenSSL's "legacy" and "default" providers once per process, so PKCS#12 files encrypted with
// RC2 / 3DES by older Windows and certificate-authority tools open (here and in the HTTPS transport).
void CarregarProvedoresOpenSSL();

// The certificate store back-end. The certificate store is a folder of PKCS#12 (A1) files; the till's
// certificate is the one whose serial number is the facade's NumeroSerie (leading zeros and blanks
// ignored on both sides). The password is the facade's Senha or, when that is empty, [Certificado]
// Senha of cfg/zorvana.ini; the folder is the facade's PastaCertificados or [Certificado] Pasta.
// The private key stays in memory and is never written anywhere.
class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
    explicit TDFeWinCrypt(TDFeSSL &dfeSSL);
    ~TDFeWinCrypt() override;

    const char *NomeClasse() const override { return "TDFeWinCrypt"; }

    const TCertContexto *CertContextWinApi() override;
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void LerInfoCertificadoCarregado() override;
    std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) override;
    void DescarregarCertificado() override;

    // The loaded certificate; null when none.
    const TCertContexto *Certificado() const { return FpCertContext.Certificado ? &FpCertContext : nullptr; }

    // The folder searched for the serial number and the password tried on its files.
    std::string PastaStore() const;
    std::string SenhaCertificado() const;

private:
    void liberarContexto();

    TCertContexto FpCertContext;
};

} // namespace zv::dfe
