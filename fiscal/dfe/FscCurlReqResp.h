#pragma once

#include "fiscal/dfe/FscWinReqResp.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <string>

namespace zv::dfe {

// The request engine over libcurl. The server is always verified, peer and name, against ArquivosCA,
// with TLS 1.2 at least; the client certificate and its key go to OpenSSL from memory. TimeOut bounds
// the connection and each silence of the exchange, not its whole length.
class TFscCurlReqResp : public TFscWinReqResp {
public:
    TFscCurlReqResp();
    ~TFscCurlReqResp() override;

    void Abortar() override;

protected:
    // The agent text the server sees.
    virtual const char *UserAgent() const = 0;
    // The lowest and highest protocol versions asked (CURL_SSLVERSION_* values).
    virtual long VersaoTLS() const;
    // Hosts reached without the configured proxy ("" for none).
    virtual const char *SemProxyPara() const { return ""; }

    int GetHttpResultCode() override;
    bool SessionOpened() const override;
    bool RequestOpened() const override;
    bool OpenSession() override;
    bool OpenConnection() override;
    bool OpenRequest() override;
    bool SetHeaderReq(const std::string &Bloco) override;
    bool SendData(const std::string &Corpo) override;
    bool ReceiveResponse() override;
    long ReadData(char *Buffer, long Tamanho) override;
    bool SetConnectionTimeOut() override;
    bool SetConnectionSSL() override;
    bool SetConnectionCertificate() override;
    bool SetConnectionSecurityFlags() override;
    bool SetProxyUser() override;
    void CloseConnection() override;
    std::string MensagemSistema(int Codigo) override;

private:
    CURLcode Transferir();
    // Records a failed library call as the exchange's error codes; always false.
    bool Registrar(CURLcode rc);
    bool RegistrarErro(int Codigo, const std::string &Detalhe);
    void MarcarAtividade() { FUltimaAtividade = std::chrono::steady_clock::now(); }

    static size_t AoReceberCorpo(char *dados, size_t tamanho, size_t n, void *eu);
    static size_t AoReceberCabecalho(char *dados, size_t tamanho, size_t n, void *eu);
    static int AoProgredir(void *eu, curl_off_t dlTotal, curl_off_t dlAgora, curl_off_t ulTotal,
                           curl_off_t ulAgora);
    static CURLcode AoCriarContextoSSL(CURL *curl, void *ctx, void *eu);

    CURL *FCurl = nullptr;
    CURLM *FMulti = nullptr;
    std::mutex FMultiMutex; // Abortar wakes the transfer from another thread
    curl_slist *FCabecalhos = nullptr;
    bool FConexao = false;
    bool FRequisicao = false;
    std::string FCadeiaCA;
    std::string FCorpo;
    size_t FLido = 0;
    std::vector<std::string> FLinhasResposta;
    char FErroCurl[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point FUltimaAtividade;
    curl_off_t FUltimoDl = -1, FUltimoUl = -1;
    bool FSemChavePrivada = false;
    int FCodigoErro = 0;
    std::string FDetalheErro;
};

// The engine as the WinINet choice of the facade: its agent text; the protocol setting is not used, and a
// configured proxy serves every host.
class TFscWinINetReqResp : public TFscCurlReqResp {
protected:
    const char *UserAgent() const override { return "WinINet Fsc/1.0"; }
};

// The engine as the WinHTTP choice: its agent text, SSLType above the TLS 1.2 floor, and a configured
// proxy bypassed for "localhost".
class TFscWinHTTPReqResp : public TFscCurlReqResp {
protected:
    const char *UserAgent() const override { return "WinHTTP Fsc/1.0"; }
    long VersaoTLS() const override;
    const char *SemProxyPara() const override { return "localhost"; }
};

} // namespace zv::dfe
