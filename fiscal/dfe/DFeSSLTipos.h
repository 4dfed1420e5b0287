#pragma once

#include <openssl/x509.h>

#include <stdexcept>
#include <string>

namespace zv::dfe {

// Exception of the fiscal-document layer.
// TODO: becomes an alias of zv::base::EFscDFeException once the fiscal base lands it.
class EFscDFeException : public std::runtime_error {
public:
    explicit EFscDFeException(const std::string &msg) : std::runtime_error(msg) {}
};

// A certificate whose private key may not be exported.
class EFscDFeExceptionNoPrivateKey : public EFscDFeException {
public:
    using EFscDFeException::EFscDFeException;
};

// Certificate and crypto back-end.
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
// HTTP back-end.
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
// XML-signature back-end.
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum TSSLHashOutput { outHexa, outBase64, outBinary };
enum TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
// A1 keeps its private key in software, A3 on a smart card or token.
enum TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// Member name of a digest, as the error texts quote it ("dgstSHA1").
const char *TSSLDgstNome(TSSLDgst d);

// The loaded certificate as the crypto back-end hands it to the XML-signature and HTTP back-ends: the
// certificate, its private key and the rest of the chain found with it. Owned by the crypto back-end;
// valid until the certificate is unloaded.
struct TCertContexto {
    X509 *Certificado = nullptr;
    EVP_PKEY *ChavePrivada = nullptr;
    STACK_OF(X509) *Cadeia = nullptr;
};

} // namespace zv::dfe
