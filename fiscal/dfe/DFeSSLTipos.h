#pragma once

#include "fiscal/base/FscDFeException.h"
#include "fiscal/base/dfeutil.h"

#include <openssl/x509.h>

#include <string>

namespace zv::dfe {

// The fiscal layer's exceptions, so callers catch one class whichever layer raised it.
using base::EFscDFeException;
using base::EFscDFeExceptionNoPrivateKey;

// Certificate and crypto back-end.
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
// HTTP back-end.
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
// XML-signature back-end.
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// The fiscal layer's digest kinds, shared with its signature template.
using TSSLDgst = base::TSSLDgst;
using enum base::TSSLDgst;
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
