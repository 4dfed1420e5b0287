#pragma once

#include "fiscal/base/HttpHeader.h"

#include <string>

namespace zv::dfe {

class TDFeSSL;

// HTTP back-end: posts a request body to an address and keeps the response. This base sends nothing;
// the real transport derives from it.
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL &dfeSSL) : FpDFeSSL(dfeSSL) { Clear(); }
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass &) = delete;
    TDFeSSLHttpClass &operator=(const TDFeSSLHttpClass &) = delete;

    virtual const char *NomeClasse() const { return "TDFeSSLHttpClass"; }

    virtual void ConfigConnection();
    virtual std::string LastErrorDesc() { return {}; }
    virtual void Execute() { ConfigConnection(); }
    // Cuts a running exchange short; called from another thread than the one sending.
    virtual void Abortar() {}

    void Clear();
    void HTTPMethod(const std::string &AMethod, const std::string &AURL);
    // One exchange: POST of the body (GET when it is empty); the whole response body comes back.
    std::string Enviar(const std::string &ConteudoXML, const std::string &AURL,
                       const std::string &ASoapAction, const std::string &AMimeType,
                       const std::string &AAuthorizationHeader);

    std::string DataReq;
    std::string DataResp;
    base::THttpHeader HeaderReq;
    base::THttpHeader HeaderResp;
    std::string URL;
    std::string Method;
    std::string MimeType;
    std::string SoapAction;
    int HTTPResultCode = 0;
    int InternalErrorCode = 0;

protected:
    TDFeSSL &FpDFeSSL;
};

} // namespace zv::dfe
