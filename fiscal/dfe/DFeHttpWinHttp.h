#pragma once

#include "fiscal/dfe/DFeSSLHttpClass.h"
#include "fiscal/dfe/FscWinReqResp.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

// The facade's HTTPS back-end for httpWinINet and httpWinHttp: copies one request's settings from the
// facade into its request engine and runs it.
class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpWinHttp(TDFeSSL &dfeSSL);
    ~TDFeHttpWinHttp() override;

    const char *NomeClasse() const override { return "TDFeHttpWinHttp"; }

    void ConfigConnection() override;
    std::string LastErrorDesc() override;
    void Execute() override;
    void Abortar() override;

    TFscWinReqResp &WinHTTPReqResp() { return *FWinHTTPReqResp; }

    // The CA files the server is verified against: the system's authorities, the ICP-Brasil chain shipped
    // in the program folder ("certs/icp-brasil-ca-bundle.pem") and the file named by [HTTPS] ArquivoCAExtra
    // of cfg/zorvana.ini. Missing shipped files are skipped; a named extra file must exist.
    static std::vector<std::string> ArquivosCA();

private:
    std::unique_ptr<TFscWinReqResp> FWinHTTPReqResp;
};

} // namespace zv::dfe
