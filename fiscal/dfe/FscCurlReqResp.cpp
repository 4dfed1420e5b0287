/*
 * Runs an HTTP exchange through libcurl, as the concrete steps of a request engine whose base
 * class is called first by many of them. OpenSession creates the easy and multi handles and must
 * succeed before the other steps, which store their options on that same easy handle. SendData
 * then performs the whole transfer, collecting header lines and body in memory through static
 * callbacks, so ReceiveResponse and ReadData only hand out what has already arrived. Failures
 * become numeric codes with a detail text, while an abort from another thread raises
 * EFscWinReqResp. A mutex guards the creation, waking and release of the multi handle.
 */
#include "fiscal/dfe/FscCurlReqResp.h"

#include "fiscal/base/texto.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zv::dfe {

namespace {

// Global initialisation must happen once per process, however many engines and threads open
// sessions; the once flag makes later calls return at once.
void iniciarLibcurl() {
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Verification results that mean the server's chain ends at an authority nobody here trusts.
bool autoridadeDesconhecida(long resultado) {
    return resultado == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           resultado == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           resultado == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
           resultado == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN;
}

} // namespace

// libcurl starts with the first session, not with the component: the data module creates its request
// engine at start-up, and a till that only records in contingency never opens the library.
TFscCurlReqResp::TFscCurlReqResp() = default;

// A virtual call made in a destructor stops at this class, so the handles are released here, while
// the members they point to still exist.
TFscCurlReqResp::~TFscCurlReqResp() {
    CloseConnection();
}

void TFscCurlReqResp::Abortar() {
    // The flag is set before the wake-up, so a transfer roused from its wait finds it already
    // true. With no multi handle, only the flag is left behind.
    FAbortado = true;
    std::lock_guard trava(FMultiMutex);
    if (FMulti)
        curl_multi_wakeup(FMulti);
}

bool TFscCurlReqResp::SessionOpened() const {
    // After Abortar the session counts as closed even though the handle still exists.
    return FCurl && !FAbortado;
}

bool TFscCurlReqResp::RequestOpened() const {
    return FRequisicao && SessionOpened();
}

int TFscCurlReqResp::GetHttpResultCode() {
    long status = 0;
    // The result is 0 without a session, and also when no status line has been received.
    if (!FCurl || curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return 0;
    return static_cast<int>(status);
}

bool TFscCurlReqResp::OpenSession() {
    // Releases the handles of an earlier session. It takes FMultiMutex itself, so it has to run
    // before the lock below, as the mutex is not recursive.
    CloseConnection();
    iniciarLibcurl();
    {
        std::lock_guard trava(FMultiMutex);
        FCurl = curl_easy_init();
        FMulti = curl_multi_init();
    }
    if (!FCurl || !FMulti)
        return RegistrarErro(12004, "libcurl não pôde ser iniciada");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer and writes the failure text there; Registrar reads it afterwards.
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, FErroCurl);
    curl_easy_setopt(FCurl, CURLOPT_USERAGENT, UserAgent());
    curl_easy_setopt(FCurl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the engine itself, which checks each new address.
    curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &TFscCurlReqResp::AoReceberCorpo);
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(FCurl, CURLOPT_HEADERFUNCTION, &TFscCurlReqResp::AoReceberCabecalho);
    curl_easy_setopt(FCurl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(FCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFOFUNCTION, &TFscCurlReqResp::AoProgredir);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFODATA, this);
    // Without a configured proxy, libcurl takes the environment's (https_proxy, no_proxy).
    if (!ProxyHost.empty()) {
        curl_easy_setopt(FCurl, CURLOPT_PROXY, ProxyHostAndPort().c_str());
        // Setting this option overrides no_proxy from the environment, so the bypass list comes
        // from SemProxyPara alone.
        curl_easy_setopt(FCurl, CURLOPT_NOPROXY, SemProxyPara());
    }
    return true;
}

bool TFscCurlReqResp::SetConnectionTimeOut() {
    TFscWinReqResp::SetConnectionTimeOut();
    // With zero or less, libcurl's own connection limit stays in force, and Transferir applies no
    // silence limit either.
    if (TimeOut > 0)
        curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
    return true;
}

long TFscCurlReqResp::VersaoTLS() const {
    return CURL_SSLVERSION_TLSv1_2;
}

long TFscWinHTTPReqResp::VersaoTLS() const {
    // TLS 1.3 is set as a minimum, whereas the TLS 1.2 choice fixes both minimum and maximum. The
    // fallback sets only a minimum of 1.2, so a newer version can still be negotiated.
    if (SSLType == LT_TLSv1_3)
        return CURL_SSLVERSION_TLSv1_3;
    if (SSLType == LT_TLSv1_2)
        return static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    // Older protocols are never offered, whatever the setting says.
    return CURL_SSLVERSION_TLSv1_2;
}

bool TFscCurlReqResp::SetConnectionSSL() {
    TFscWinReqResp::SetConnectionSSL();
    if (!ArquivosCA.empty()) {
        // One bundle in memory: it replaces libcurl's default store, so it carries every trusted authority.
        FCadeiaCA.clear();
        for (const auto &arquivo : ArquivosCA) {
            std::ifstream in(arquivo, std::ios::binary);
            if (!in)
                return RegistrarErro(2, "Arquivo de autoridades certificadoras não encontrado: " + arquivo);
            FCadeiaCA.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // Separates the files: if one lacks a final line break, its END line would otherwise
            // run into the next BEGIN line and spoil both certificates.
            FCadeiaCA += "\n";
        }
        // NOCOPY makes libcurl read straight from FCadeiaCA, so that string must stay unchanged
        // while the handle can still connect. The local struct only describes it.
        curl_blob blob{FCadeiaCA.data(), FCadeiaCA.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(FCurl, CURLOPT_CAINFO_BLOB, &blob);
        // Drops the default certificate directory, which would otherwise be consulted besides the
        // bundle.
        curl_easy_setopt(FCurl, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name in the address.
    curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(FCurl, CURLOPT_SSLVERSION, VersaoTLS());
    return true;
}

bool TFscCurlReqResp::OpenConnection() {
    TFscWinReqResp::OpenConnection();
    FConexao = true;
    return true;
}

bool TFscCurlReqResp::OpenRequest() {
    TFscWinReqResp::OpenRequest();
    // An IPv6 literal needs brackets to keep its colons apart from the port: host ::1 with port
    // 443 becomes [::1]:443.
    const std::string host = Host().find(':') != std::string::npos ? "[" + Host() + "]" : Host();
    const std::string endereco = Prot() + "://" + host + ":" + std::to_string(PortNumber()) + URI();
    curl_easy_setopt(FCurl, CURLOPT_URL, endereco.c_str());
    if (Method() == "GET")
        curl_easy_setopt(FCurl, CURLOPT_HTTPGET, 1L);
    else if (Method() == "POST")
        curl_easy_setopt(FCurl, CURLOPT_POST, 1L);
    else if (Method() == "HEAD")
        curl_easy_setopt(FCurl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(FCurl, CURLOPT_CUSTOMREQUEST, Method().c_str());
    FRequisicao = true;
    return true;
}

// libcurl calls this during Transferir, when it prepares the TLS context and before the handshake.
// An error returned here ends the connection, and Registrar turns it into 12185 when the private
// key is absent or 12186 otherwise.
CURLcode TFscCurlReqResp::AoCriarContextoSSL(CURL *, void *ctx, void *eu) {
    auto *self = static_cast<TFscCurlReqResp *>(eu);
    auto *sslCtx = static_cast<SSL_CTX *>(ctx);
    const TCertContexto *c = self->CertContext;
    if (!c || !c->Certificado)
        return CURLE_SSL_CERTPROBLEM;
    if (!c->ChavePrivada) {
        self->FSemChavePrivada = true;
        return CURLE_SSL_CERTPROBLEM;
    }
    // The certificate goes in first, then the key, and the last call confirms that the two belong
    // together.
    if (SSL_CTX_use_certificate(sslCtx, c->Certificado) != 1 ||
        SSL_CTX_use_PrivateKey(sslCtx, c->ChavePrivada) != 1 || SSL_CTX_check_private_key(sslCtx) != 1)
        return CURLE_SSL_CERTPROBLEM;
    if (c->Cadeia)
        for (int i = 0; i < sk_X509_num(c->Cadeia); ++i)
            SSL_CTX_add1_chain_cert(sslCtx, sk_X509_value(c->Cadeia, i));
    return CURLE_OK;
}

bool TFscCurlReqResp::SetConnectionCertificate() {
    if (!TFscWinReqResp::SetConnectionCertificate())
        return false;
    if (ProtocoloSeguro() && CertContext) {
        // The key stays in memory: it is handed to the TLS context, never written to a file.
        curl_easy_setopt(FCurl, CURLOPT_SSL_CTX_FUNCTION, &TFscCurlReqResp::AoCriarContextoSSL);
        curl_easy_setopt(FCurl, CURLOPT_SSL_CTX_DATA, this);
    }
    return true;
}

bool TFscCurlReqResp::SetConnectionSecurityFlags() {
    // Nothing is relaxed: a server whose name, dates or authority do not check out is refused.
    return TFscWinReqResp::SetConnectionSecurityFlags();
}

bool TFscCurlReqResp::SetProxyUser() {
    if (!TFscWinReqResp::SetProxyUser())
        return false;
    // Trimming is only for the test: a name of blanks counts as none, but a real one is sent
    // exactly as configured.
    if (!base::Aparar(ProxyUser).empty()) {
        curl_easy_setopt(FCurl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
        if (!base::Aparar(ProxyPass).empty())
            curl_easy_setopt(FCurl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
    }
    return true;
}

bool TFscCurlReqResp::SetHeaderReq(const std::string &Bloco) {
    if (!TFscWinReqResp::SetHeaderReq(Bloco))
        return false;
    // libcurl keeps the list pointer without copying the list, so it is held in a member until
    // replaced here or freed by CloseConnection.
    if (FCabecalhos) {
        curl_slist_free_all(FCabecalhos);
        FCabecalhos = nullptr;
    }
    size_t ini = 0;
    // Splits the block at CRLF and skips empty lines. For "A: 1\r\nB: 2" the first pass takes
    // positions 0 to 3 and moves to 6; the second finds no CRLF, takes the rest up to 10, and
    // moves to 12, which ends the loop.
    while (ini < Bloco.size()) {
        size_t fim = Bloco.find("\r\n", ini);
        if (fim == std::string::npos)
            fim = Bloco.size();
        if (fim > ini)
            FCabecalhos = curl_slist_append(FCabecalhos, Bloco.substr(ini, fim - ini).c_str());
        ini = fim + 2;
    }
    // Only the block goes out: no 100-continue round trip, no accepted-types line of the library's own.
    FCabecalhos = curl_slist_append(FCabecalhos, "Expect:");
    FCabecalhos = curl_slist_append(FCabecalhos, "Accept:");
    curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, FCabecalhos);
    return true;
}

bool TFscCurlReqResp::SendData(const std::string &Corpo) {
    if (!TFscWinReqResp::SendData(Corpo))
        return false;
    if (Method() != "GET" && Method() != "HEAD") {
        // The size must precede COPYPOSTFIELDS, which copies that many bytes; without it the body
        // would be measured as a C string and cut at its first zero byte.
        curl_easy_setopt(FCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Corpo.size()));
        curl_easy_setopt(FCurl, CURLOPT_COPYPOSTFIELDS, Corpo.c_str());
    }
    const CURLcode rc = Transferir();
    // An HTTP error status still counts as success here, since only transport failures give
    // another code. Registrar returns false, which becomes the result.
    return rc == CURLE_OK || Registrar(rc);
}

bool TFscCurlReqResp::ReceiveResponse() {
    if (!TFscWinReqResp::ReceiveResponse())
        return false;
    // The lines were gathered during SendData; nothing is read from the network here.
    HeaderResp.Linhas = FLinhasResposta;
    return true;
}

long TFscCurlReqResp::ReadData(char *Buffer, long Tamanho) {
    if (TFscWinReqResp::ReadData(Buffer, Tamanho) < 0)
        return -1;
    // Copies the next unread part of the body. With 10 bytes received and a buffer of 4,
    // successive calls return 4, 4, 2 and then 0, which marks the end.
    const size_t n = std::min(static_cast<size_t>(Tamanho), FCorpo.size() - FLido);
    std::memcpy(Buffer, FCorpo.data() + FLido, n);
    FLido += n;
    return static_cast<long>(n);
}

void TFscCurlReqResp::CloseConnection() {
    // Holding the lock keeps Abortar from waking a multi handle that is being freed.
    std::lock_guard trava(FMultiMutex);
    // The easy handle is detached before either is destroyed, which also covers a transfer left
    // attached by an abort. The header list goes after the easy handle that refers to it, and the
    // null pointers make a repeated call harmless.
    if (FMulti && FCurl)
        curl_multi_remove_handle(FMulti, FCurl);
    if (FCurl)
        curl_easy_cleanup(FCurl);
    if (FMulti)
        curl_multi_cleanup(FMulti);
    if (FCabecalhos)
        curl_slist_free_all(FCabecalhos);
    FCurl = nullptr;
    FMulti = nullptr;
    FCabecalhos = nullptr;
    FConexao = false;
    FRequisicao = false;
}

std::string TFscCurlReqResp::MensagemSistema(int Codigo) {
    // The detail is given only for the code recorded last; zero or another code yields an empty
    // text.
    return Codigo != 0 && Codigo == FCodigoErro ? FDetalheErro : std::string();
}

size_t TFscCurlReqResp::AoReceberCorpo(char *dados, size_t tamanho, size_t n, void *eu) {
    auto *self = static_cast<TFscCurlReqResp *>(eu);
    self->FCorpo.append(dados, tamanho * n);
    self->MarcarAtividade();
    // libcurl treats a returned count different from the one it delivered as a write error and
    // stops the transfer.
    return tamanho * n;
}

size_t TFscCurlReqResp::AoReceberCabecalho(char *dados, size_t tamanho, size_t n, void *eu) {
    auto *self = static_cast<TFscCurlReqResp *>(eu);
    // The data has no terminating zero, so the length is passed explicitly. The blank line closing
    // a header block becomes empty after trimming and is not stored.
    std::string linha(dados, tamanho * n);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n'))
        linha.pop_back();
    // A status line starts a new header block (after a 100 Continue or a proxy's answer).
    if (linha.starts_with("HTTP/"))
        self->FLinhasResposta.clear();
    if (!linha.empty())
        self->FLinhasResposta.push_back(std::move(linha));
    self->MarcarAtividade();
    return tamanho * n;
}

int TFscCurlReqResp::AoProgredir(void *eu, curl_off_t, curl_off_t dlAgora, curl_off_t, curl_off_t ulAgora) {
    auto *self = static_cast<TFscCurlReqResp *>(eu);
    // libcurl also calls this while nothing moves, so only changed counters count as activity;
    // otherwise the silence limit would never be reached.
    if (dlAgora != self->FUltimoDl || ulAgora != self->FUltimoUl) {
        self->FUltimoDl = dlAgora;
        self->FUltimoUl = ulAgora;
        self->MarcarAtividade();
    }
    return self->FAbortado ? 1 : 0;
}

CURLcode TFscCurlReqResp::Transferir() {
    FCorpo.clear();
    FLido = 0;
    FLinhasResposta.clear();
    FErroCurl[0] = '\0';
    // No real counter is -1, so the first progress report counts as activity.
    FUltimoDl = FUltimoUl = -1;
    FSemChavePrivada = false;
    MarcarAtividade();
    curl_multi_add_handle(FMulti, FCurl);
    CURLcode rc = CURLE_OK;
    for (;;) {
        int ativos = 0;
        // This result covers the multi handle alone; a failure of the transfer itself arrives
        // later as a message.
        if (curl_multi_perform(FMulti, &ativos) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        // Tested before the result is read, so an abort raises the exception instead of appearing
        // as a callback error. The easy handle stays attached until CloseConnection.
        if (FAbortado)
            throw EFscWinReqResp("Conexão foi abortada");
        if (ativos == 0) {
            int restantes = 0;
            while (CURLMsg *m = curl_multi_info_read(FMulti, &restantes))
                if (m->msg == CURLMSG_DONE)
                    rc = m->data.result;
            break;
        }
        // Waits at most one second, or less when the silence limit is nearer. With TimeOut 5000
        // and 4700 ms of silence the wait is 300 ms; at 5000 ms the loop ends as a timeout.
        int espera = 1000;
        if (TimeOut > 0) {
            const auto parado = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - FUltimaAtividade)
                                    .count();
            if (parado >= TimeOut) {
                rc = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            espera = static_cast<int>(std::min<long long>(espera, TimeOut - parado));
        }
        // Returns early on socket activity or when Abortar calls curl_multi_wakeup, which acts on
        // this function and not on curl_multi_wait.
        curl_multi_poll(FMulti, nullptr, 0, std::max(espera, 1), nullptr);
    }
    curl_multi_remove_handle(FMulti, FCurl);
    return rc;
}

bool TFscCurlReqResp::Registrar(CURLcode rc) {
    int codigo = 12004;
    const std::string detalhe = FErroCurl;
    // Send and receive errors carry no TLS indication in their code, so the error text is searched
    // for one.
    const bool erroTLS =
        detalhe.find("SSL routines") != std::string::npos || detalhe.find("alert") != std::string::npos;
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        codigo = 12002;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        codigo = 12007;
        break;
    case CURLE_COULDNT_CONNECT:
        codigo = 12029;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        codigo = 12157;
        break;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verificacao = X509_V_OK;
        // Separates an unknown authority (12045) from other verification failures, such as an
        // expired certificate (12175). If the query fails, the initial X509_V_OK also leads to
        // 12175.
        curl_easy_getinfo(FCurl, CURLINFO_SSL_VERIFYRESULT, &verificacao);
        codigo = autoridadeDesconhecida(verificacao) ? 12045 : 12175;
        break;
    }
    case CURLE_SSL_CERTPROBLEM:
        codigo = FSemChavePrivada ? 12185 : 12186;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // With TLS 1.3 a server that refuses our certificate says so only after the handshake.
        codigo = erroTLS ? 12157 : rc == CURLE_SEND_ERROR ? 12030 : 12031;
        break;
    case CURLE_GOT_NOTHING:
        codigo = 12030;
        break;
    default:
        break;
    }
    // Only the general code 12004 borrows libcurl's standard description when the buffer is empty;
    // the specific codes keep an empty detail.
    return RegistrarErro(codigo, detalhe.empty() && codigo == 12004 ? curl_easy_strerror(rc) : detalhe);
}

bool TFscCurlReqResp::RegistrarErro(int Codigo, const std::string &Detalhe) {
    FCodigoErro = Codigo;
    FDetalheErro = Detalhe;
    InternalErrorCode = Codigo;
    // Keeps the HTTP status if one had arrived before the failure, otherwise 0. The constant false
    // lets callers record and return in one statement.
    HttpResultCode = GetHttpResultCode();
    return false;
}

} // namespace zv::dfe
