#pragma once

#include "fiscal/dfe/DFeSSLTipos.h"
#include "fiscal/dfe/DadosCertificado.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

class TDFeSSL;

// Certificate and crypto back-end: loads the certificate from the source the facade names, reads its
// data and computes digests and signatures with its private key. This base raises for what only a real
// back-end can do.
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL &dfeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass &) = delete;
    TDFeSSLCryptClass &operator=(const TDFeSSLCryptClass &) = delete;

    virtual const char *NomeClasse() const { return "TDFeSSLCryptClass"; }

    virtual const TCertContexto *CertContextWinApi();
    virtual std::string CertPFXData();
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInfoCertificadoCarregado();
    virtual void Clear();
    virtual std::string Versao();
    // The raw digest of the whole stream, or with `Assina` the RSA signature of that digest.
    virtual std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina);
    virtual bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado);
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string &DadosX509Base64);

    // Loads from the first source the facade has set.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();

    TDadosCertificado &DadosCertificado() { return *FDadosCertificado; }
    bool CertificadoLido() const { return FCertificadoLido; }

protected:
    [[noreturn]] void naoSuportado(const char *operacao) const;

    TDFeSSL &FpDFeSSL;
    std::unique_ptr<TDadosCertificado> FDadosCertificado;
    std::vector<std::unique_ptr<TDadosCertificado>> FListaCertificados;
    bool FCertificadoLido = false;
};

} // namespace zv::dfe
