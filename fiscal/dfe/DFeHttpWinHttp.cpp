/*
 * Carries one HTTPS request from the facade's settings to a request engine and brings the result
 * back. Execute first calls ConfigConnection, which refills the engine, then runs it and copies
 * codes and headers into the fields inherited from TDFeSSLHttpClass.
 */
#include "fiscal/dfe/DFeHttpWinHttp.h"

#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/FscCurlReqResp.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>

namespace zv::dfe {

// Reads the library choice from the facade, which therefore has to store it before creating this
// object.
TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL &dfeSSL) : TDFeSSLHttpClass(dfeSSL) {
    if (FpDFeSSL.SSLHttpLib() == httpWinINet)
        FWinHTTPReqResp = std::make_unique<TFscWinINetReqResp>();
    else
        FWinHTTPReqResp = std::make_unique<TFscWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

std::vector<std::string> TDFeHttpWinHttp::ArquivosCA() {
    std::vector<std::string> arquivos;
    std::error_code ec;
    const char *env = std::getenv(X509_get_default_cert_file_env());
    // An environment variable that is set but empty counts as unset, and OpenSSL's default path is
    // used.
    const std::string sistema = env && *env ? env : X509_get_default_cert_file();
    if (std::filesystem::is_regular_file(sistema, ec))
        arquivos.push_back(sistema);
    const std::string icp = platform::os::PastaDoPrograma() + "certs/icp-brasil-ca-bundle.pem";
    if (std::filesystem::is_regular_file(icp, ec))
        arquivos.push_back(icp);
    platform::os::Settings cfg;
    const std::string extra = cfg.Ler("HTTPS", "ArquivoCAExtra", "");
    // Added without an existence test, so a mistyped name is not silently skipped like the two
    // files above.
    if (!extra.empty())
        arquivos.push_back(platform::os::NormalizarCaminho(extra));
    return arquivos;
}

void TDFeHttpWinHttp::ConfigConnection() {
    TDFeSSLHttpClass::ConfigConnection();
    TFscWinReqResp &e = *FWinHTTPReqResp;
    // The engine is reused between requests; without this, header lines would pile up in the loop
    // below.
    e.Clear();
    e.ProxyHost = FpDFeSSL.ProxyHost;
    e.ProxyPort = FpDFeSSL.ProxyPort;
    e.ProxyUser = FpDFeSSL.ProxyUser;
    e.ProxyPass = FpDFeSSL.ProxyPass;
    e.SetURL(URL);
    e.SetMethod(Method);
    e.MimeType = MimeType;
    e.SOAPAction = SoapAction;
    for (const auto &linha : HeaderReq.Linhas)
        e.HeaderReq.Linhas.push_back(linha);
    // Null means that no client certificate is presented.
    e.CertContext = FpDFeSSL.UseCertificateHTTP ? FpDFeSSL.CertContextWinApi() : nullptr;
    e.SSLType = FpDFeSSL.SSLType;
    e.TimeOut = FpDFeSSL.TimeOut;
    e.ArquivosCA = ArquivosCA();
    if (!DataReq.empty())
        e.Data = DataReq;
}

void TDFeHttpWinHttp::Execute() {
    ConfigConnection();
    try {
        FWinHTTPReqResp->Execute(DataResp);
    } catch (...) {
        // The codes are copied before rethrowing, because LastErrorDesc builds its text from
        // InternalErrorCode after a failure.
        HTTPResultCode = FWinHTTPReqResp->HttpResultCode;
        InternalErrorCode = FWinHTTPReqResp->InternalErrorCode;
        throw;
    }
    HTTPResultCode = FWinHTTPReqResp->HttpResultCode;
    InternalErrorCode = FWinHTTPReqResp->InternalErrorCode;
    HeaderResp.Linhas = FWinHTTPReqResp->HeaderResp.Linhas;
}

std::string TDFeHttpWinHttp::LastErrorDesc() {
    return FWinHTTPReqResp->GetWinInetError(InternalErrorCode);
}

void TDFeHttpWinHttp::Abortar() {
    FWinHTTPReqResp->Abortar();
}

} // namespace zv::dfe
