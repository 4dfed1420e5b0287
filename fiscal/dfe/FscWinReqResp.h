#pragma once

#include "fiscal/base/FscException.h"
#include "fiscal/base/HttpHeader.h"
#include "fiscal/dfe/DFeSSLTipos.h"

#include <atomic>
#include <string>
#include <vector>

namespace zv::dfe {

// Failure of one step of an HTTPS exchange.
class EFscWinReqResp : public base::EFscException {
public:
    explicit EFscWinReqResp(const std::string &Msg);
};

// The request engine: one HTTPS exchange as a fixed sequence of steps (session, connection, request,
// send, receive, redirects). The platform calls of each step come from a descendant; this base keeps
// the request's settings, builds the header block, follows redirects and names the failures.
class TFscWinReqResp {
public:
    TFscWinReqResp();
    virtual ~TFscWinReqResp();
    TFscWinReqResp(const TFscWinReqResp &) = delete;
    TFscWinReqResp &operator=(const TFscWinReqResp &) = delete;

    void Clear();
    // One exchange; the response body goes to Resp. A 3xx, 4xx or 5xx status is not a failure here.
    virtual void Execute(std::string &Resp);
    // Cuts the running exchange short; may be called from another thread. Asked between exchanges, it
    // stops the next one at its start (a worker told to stop before it begins sends nothing).
    virtual void Abortar();
    // The text of an error code: "Erro: <code> - <text>", empty for code 0 without a text.
    virtual std::string GetWinInetError(int Codigo);

    // The header block of the next send, lines ended by CR LF.
    std::string MontarHeaderReq() const;

    const TCertContexto *CertContext = nullptr;
    base::THttpHeader HeaderReq;
    base::THttpHeader HeaderResp;
    int Redirections = 0;
    int InternalErrorCode = 0;
    int HttpResultCode = 0;
    bool EncodeDataToUTF8 = false;
    // Trace of the steps; empty writes none. No secret ever reaches it.
    std::string LogFile;
    std::string SOAPAction;
    std::string MimeType = "text/html";
    std::string Charsets = "utf-8";
    std::string Data;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    TSSLType SSLType = LT_all;
    int TimeOut = 10000; // milliseconds; 0 leaves the library's own limits
    // CA files (PEM) the server's certificate is verified against, as one bundle (empty: the library's own
    // store).
    std::vector<std::string> ArquivosCA;

    const std::string &Method() const { return FMethod; }
    void SetMethod(const std::string &valor);
    const std::string &URL() const { return FURL; }
    void SetURL(const std::string &valor);
    const std::string &URI() const { return FURI; }
    const std::string &Prot() const { return FProt; }
    const std::string &Host() const { return FHost; }
    const std::string &Port() const { return FPort; }
    int PortNumber() const;
    std::string ProxyHostAndPort() const;

    // Parts of an address: protocol, host, port and path with query.
    struct TPartesURL {
        std::string Prot, Host, Port, URI;
    };
    static TPartesURL DividirURL(const std::string &AURL);

protected:
    virtual int GetHttpResultCode() { return 0; }
    virtual bool SessionOpened() const { return false; }
    virtual bool RequestOpened() const { return false; }
    virtual void ResetConnection();
    virtual bool OpenSession() { return true; }
    virtual bool OpenConnection();
    virtual bool OpenRequest();
    virtual bool SetHeaderReq(const std::string &Bloco);
    virtual bool SendData(const std::string &Corpo);
    virtual bool ReceiveResponse();
    // Bytes read into Buffer; 0 at the end, negative on failure.
    virtual long ReadData(char *Buffer, long Tamanho);
    virtual bool SetConnectionTimeOut();
    virtual bool SetConnectionSSL();
    virtual bool SetConnectionCertificate();
    virtual bool SetConnectionSecurityFlags();
    virtual bool SetProxyUser();
    virtual void CloseConnection() {}

    // The system's own text for a code (empty when it has none), tried before the table.
    virtual std::string MensagemSistema(int /*Codigo*/) { return {}; }
    // Raises "Conexão foi abortada" when no session is open.
    void VerificarSessao() const;
    // Appends a line to LogFile when it is set.
    void FazerLog(const std::string &Linha) const;
    bool ProtocoloSeguro() const;

    std::atomic<bool> FAbortado{false};

private:
    void AbrirRequisicao();
    void Enviar(std::string &Resp);
    // False when the redirect is refused: only https on the same host is followed.
    bool AjustarRedirecionamento(int Status);
    [[noreturn]] void Falhar(const char *Texto);

    std::string FMethod = "GET";
    std::string FURL;
    std::string FURI, FProt, FHost, FPort;
};

// Code of a refused redirect (another host, or not https).
inline constexpr int kErroRedirecionamentoRecusado = 12156;

} // namespace zv::dfe
