/*
 * Runs one HTTP request as a fixed chain of virtual steps, with the platform calls left to a
 * descendant. Execute opens the request through AbrirRequisicao, sends and reads through Enviar,
 * and repeats both while AjustarRedirecionamento accepts a redirect. The steps share the object's
 * settings: SetURL fills the address parts, MontarHeaderReq turns them and the headers into the
 * block sent, and InternalErrorCode feeds the text that Falhar raises. A caller sets address,
 * method, headers and Data before Execute and reads HttpResultCode and the body afterwards.
 */
#include "fiscal/dfe/FscWinReqResp.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace zv::dfe {

namespace {

struct TErroConhecido {
    int Codigo;
    const char *Texto;
};

// Texts of the failures the exchange can meet, for codes the system has no text of its own for.
constexpr TErroConhecido kErrosConhecidos[] = {
    {12002, "TimeOut de Requisição"},
    {12007, "O nome do servidor não pode ser resolvido"},
    {12029, "Conexão com o Servidor falhou"},
    {12030, "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi "
            "encontrado"},
    {12031, "A conexão com o servidor foi redefinida"},
    {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
    {12057, "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline"},
    {kErroRedirecionamentoRecusado, "Redirecionamento recusado: só é seguido para https no mesmo servidor"},
    {12157, "Erro relacionado ao Canal Seguro"},
    {12175, "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo "
            "servidor"},
    {12185, "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
            "certificado de cliente pode ter sido importado para o computador sem a chave privada"},
    {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
};

// An empty result means the code is not in the table; GetWinInetError then has only the system
// text to show.
std::string textoConhecido(int codigo) {
    for (const auto &e : kErrosConhecidos)
        if (e.Codigo == codigo)
            return e.Texto;
    return {};
}

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
    return base::Minusculas(a) == base::Minusculas(b);
}

// Statuses left out, such as 304 and 308, end the exchange and reach the caller as ordinary
// answers.
bool ehRedirecionamento(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// The header block as the trace may show it: credentials are never written.
std::string cabecalhoParaLog(const std::string &bloco) {
    std::string saida;
    for (std::string linha : base::DividirLinhas(bloco)) {
        // The name is lower-cased first, so any casing of the header is masked. On a line without
        // a colon, find gives npos and the whole line counts as the name.
        const std::string nome = base::Minusculas(linha.substr(0, linha.find(':')));
        if (nome == "authorization" || nome == "proxy-authorization")
            linha = linha.substr(0, linha.find(':')) + ": ***";
        saida += (saida.empty() ? "" : " | ") + linha;
    }
    return saida;
}

} // namespace

EFscWinReqResp::EFscWinReqResp(const std::string &Msg) : base::EFscException(base::TextoNativo(Msg)) {}

TFscWinReqResp::TFscWinReqResp() {
    Clear();
}

TFscWinReqResp::~TFscWinReqResp() = default;

// The address, the proxy settings, LogFile and ArquivosCA keep their values; only the settings of
// a single request go back to their defaults.
void TFscWinReqResp::Clear() {
    CertContext = nullptr;
    HeaderReq.Linhas.clear();
    HeaderResp.Linhas.clear();
    Redirections = 0;
    InternalErrorCode = 0;
    HttpResultCode = 0;
    EncodeDataToUTF8 = false;
    FMethod = "GET";
    SOAPAction.clear();
    MimeType = "text/html";
    Charsets = "utf-8";
    Data.clear();
    SSLType = LT_all;
    TimeOut = 10000;
}

void TFscWinReqResp::SetMethod(const std::string &valor) {
    FMethod = base::Maiusculas(valor);
}

void TFscWinReqResp::SetURL(const std::string &valor) {
    // The address parts are derived only here, which keeps them in step with FURL; an unchanged
    // address needs no new split.
    if (valor == FURL)
        return;
    FURL = valor;
    auto partes = DividirURL(valor);
    FProt = std::move(partes.Prot);
    FHost = std::move(partes.Host);
    FPort = std::move(partes.Port);
    FURI = std::move(partes.URI);
}

// Without "://" the protocol is http, and without a port the protocol decides it. For example,
// "srv:8443/ws?x=1" gives http, "srv", "8443" and "/ws?x=1"; "srv" alone gives port "80" and URI
// "/".
TFscWinReqResp::TPartesURL TFscWinReqResp::DividirURL(const std::string &AURL) {
    TPartesURL p;
    std::string resto = AURL;
    if (const size_t i = AURL.find("://"); i != std::string::npos) {
        p.Prot = AURL.substr(0, i);
        resto = AURL.substr(i + 3);
    } else {
        p.Prot = "http";
    }
    const size_t barra = resto.find('/');
    std::string autoridade = resto.substr(0, barra);
    const std::string caminho = barra == std::string::npos ? "" : resto.substr(barra + 1);
    // User data ahead of the host is dropped, so it reaches neither Host nor the address logged by
    // AbrirRequisicao. Searching for the last '@' keeps one inside a password from leaving a piece
    // in the host.
    if (const size_t arroba = autoridade.rfind('@'); arroba != std::string::npos)
        autoridade.erase(0, arroba + 1);
    std::string depoisDoHost;
    // An IPv6 literal has colons of its own, so the port is looked for only after the ']'.
    // "[::1]:8443" gives Host "::1" and Port "8443"; code that joins host and port again must put
    // the brackets back.
    if (!autoridade.empty() && autoridade[0] == '[') {
        const size_t fecha = autoridade.find(']');
        p.Host = autoridade.substr(1, fecha == std::string::npos ? std::string::npos : fecha - 1);
        depoisDoHost = fecha == std::string::npos ? "" : autoridade.substr(fecha + 1);
    } else {
        const size_t dp = autoridade.find(':');
        p.Host = autoridade.substr(0, dp);
        depoisDoHost = dp == std::string::npos ? "" : autoridade.substr(dp);
    }
    if (depoisDoHost.size() > 1 && depoisDoHost[0] == ':')
        p.Port = depoisDoHost.substr(1);
    if (p.Port.empty())
        p.Port = iguaisSemCaixa(p.Prot, "https") ? "443" : "80";
    p.URI = "/" + caminho;
    return p;
}

bool TFscWinReqResp::ProtocoloSeguro() const {
    return iguaisSemCaixa(FProt, "https");
}

// The whole text must be a positive number: "8443" gives 8443, while "84x", "0" or a value too
// large for int gives the protocol's default.
int TFscWinReqResp::PortNumber() const {
    int n = 0;
    const auto r = std::from_chars(FPort.data(), FPort.data() + FPort.size(), n);
    if (r.ec == std::errc() && r.ptr == FPort.data() + FPort.size() && n > 0)
        return n;
    return ProtocoloSeguro() ? 443 : 80;
}

// An empty, zero or non-numeric ProxyPort yields the host alone, with no trailing colon.
std::string TFscWinReqResp::ProxyHostAndPort() const {
    int n = 0;
    const auto r = std::from_chars(ProxyPort.data(), ProxyPort.data() + ProxyPort.size(), n);
    const bool numero = r.ec == std::errc() && r.ptr == ProxyPort.data() + ProxyPort.size();
    return numero && n != 0 ? ProxyHost + ":" + ProxyPort : ProxyHost;
}

std::string TFscWinReqResp::MontarHeaderReq() const {
    base::THttpHeader h;
    std::string host = FHost.find(':') != std::string::npos ? "[" + FHost + "]" : FHost;
    // The port is added only when it differs from the protocol's default. A malformed FPort makes
    // PortNumber return that default, so its text stays out of the header.
    if (PortNumber() != (ProtocoloSeguro() ? 443 : 80))
        host += ":" + FPort;
    h.Linhas.push_back("Host: " + host);
    for (const auto &linha : HeaderReq.Linhas) {
        // Splitting at the first colon keeps values that contain colons whole.
        const size_t dp = linha.find(':');
        if (dp == std::string::npos)
            h.Linhas.push_back(linha);
        else
            h.AddHeader(base::Aparar(linha.substr(0, dp)), base::Aparar(linha.substr(dp + 1)));
    }
    if (!MimeType.empty())
        h.AddHeader("Content-Type", MimeType + (Charsets.empty() ? "" : "; charset=" + Charsets));
    if (!Charsets.empty())
        h.AddHeader("Accept-Charset", Charsets);
    if (!SOAPAction.empty()) {
        // The action travels between quotes, so a quote inside it is doubled: a"b is sent as
        // "a""b".
        std::string acao;
        for (char c : SOAPAction)
            acao += c == '"' ? std::string("\"\"") : std::string(1, c);
        h.AddHeader("SOAPAction", "\"" + acao + "\"");
    }
    std::string bloco;
    for (const auto &linha : h.Linhas)
        bloco += linha + "\r\n";
    return bloco;
}

// The table's text leads and the system's follows in parentheses. With no system text, 12002 gives
// "Erro: 12002 - TimeOut de Requisição". Line breaks become spaces so the message fits one log
// line.
std::string TFscWinReqResp::GetWinInetError(int Codigo) {
    const std::string tabela = textoConhecido(Codigo);
    const std::string sistema = base::Aparar(MensagemSistema(Codigo));
    std::string texto = tabela.empty() ? sistema : sistema.empty() ? tabela : tabela + " (" + sistema + ")";
    std::replace(texto.begin(), texto.end(), '\r', ' ');
    std::replace(texto.begin(), texto.end(), '\n', ' ');
    texto = base::Aparar(texto);
    if (Codigo != 0)
        texto = std::to_string(Codigo) + " - " + texto;
    return texto.empty() ? texto : "Erro: " + texto;
}

// The flag is atomic because another thread may set it while Execute runs. Execute clears it on
// leaving, not on entry, so a request made beforehand still stands when the exchange starts.
void TFscWinReqResp::Abortar() {
    FAbortado = true;
}

void TFscWinReqResp::VerificarSessao() const {
    if (!SessionOpened())
        throw EFscWinReqResp("Conexão foi abortada");
}

void TFscWinReqResp::FazerLog(const std::string &Linha) const {
    if (!LogFile.empty())
        base::GravarLinhaLog(LogFile,
                             base::FormatarDataHora("hh:nn:ss:zzz", base::DataHoraAtual()) + " - " + Linha);
}

void TFscWinReqResp::ResetConnection() {
    CloseConnection();
    HeaderResp.Linhas.clear();
    Redirections = 0;
}

// This default and those below check the session first. SessionOpened and RequestOpened return
// false in this class, so a descendant must override both, or the chain stops at the first check.
bool TFscWinReqResp::OpenConnection() {
    VerificarSessao();
    return true;
}

bool TFscWinReqResp::OpenRequest() {
    VerificarSessao();
    return true;
}

bool TFscWinReqResp::SetHeaderReq(const std::string &) {
    VerificarSessao();
    return RequestOpened();
}

bool TFscWinReqResp::SendData(const std::string &) {
    VerificarSessao();
    return RequestOpened();
}

bool TFscWinReqResp::ReceiveResponse() {
    VerificarSessao();
    return RequestOpened();
}

long TFscWinReqResp::ReadData(char *, long) {
    VerificarSessao();
    return RequestOpened() ? 0 : -1;
}

bool TFscWinReqResp::SetConnectionTimeOut() {
    VerificarSessao();
    return true;
}

bool TFscWinReqResp::SetConnectionSSL() {
    VerificarSessao();
    return true;
}

bool TFscWinReqResp::SetConnectionCertificate() {
    VerificarSessao();
    return RequestOpened();
}

bool TFscWinReqResp::SetConnectionSecurityFlags() {
    VerificarSessao();
    return RequestOpened();
}

bool TFscWinReqResp::SetProxyUser() {
    VerificarSessao();
    return RequestOpened();
}

// InternalErrorCode must already hold the failed step's code, since it supplies the text put in
// place of "%s". The function never returns, so a caller's next line runs only after success.
void TFscWinReqResp::Falhar(const char *Texto) {
    std::string msg = Texto;
    if (const size_t p = msg.find("%s"); p != std::string::npos)
        msg.replace(p, 2, GetWinInetError(InternalErrorCode));
    FazerLog(msg);
    throw EFscWinReqResp(msg);
}

// The order matters: the default steps from SetConnectionTimeOut on need an open session, and
// those for certificate, security flags and proxy user also need the request that OpenRequest
// creates.
void TFscWinReqResp::AbrirRequisicao() {
    FazerLog("Abrindo: " + FMethod + " " + FProt + "://" + FHost + ":" + FPort + FURI +
             (ProxyHost.empty() ? "" : ", proxy " + ProxyHostAndPort() + " usuário " + ProxyUser));
    if (!OpenSession())
        Falhar("Falha abrindo Sessão HTTP. %s");
    if (!SetConnectionTimeOut())
        Falhar("Falha ajustando Timeout da Conexão. %s");
    if (!SetConnectionSSL())
        Falhar("Falha ajustando SSL. %s");
    if (!OpenConnection())
        Falhar("Falha abrindo Conexão HTTP. %s");
    if (!OpenRequest())
        Falhar("Falha abrindo Requisição HTTP. %s");
    if (!SetConnectionCertificate())
        Falhar("Falha ajustando certificado na Conexão. %s");
    if (!SetConnectionSecurityFlags())
        Falhar("Falha ajustando parâmetros de segurança na Conexão. %s");
    if (!SetProxyUser())
        Falhar("Falha ajustando Usuário no Proxy. %s");
}

void TFscWinReqResp::Enviar(std::string &Resp) {
    const std::string bloco = MontarHeaderReq();
    FazerLog("Cabeçalho: " + cabecalhoParaLog(bloco));
    if (!SetHeaderReq(bloco))
        Falhar("Falha ajustando o Cabeçalho da Requisição. %s");
    FazerLog("Enviando " + std::to_string(Data.size()) + " bytes");
    // The conversion works on a copy; Data keeps its original text, so a later send does not
    // encode it twice.
    if (!SendData(EncodeDataToUTF8 ? base::TextoParaUTF8(Data) : Data))
        Falhar("Falha Enviando a Requisição. %s");
    // The caller's extra headers serve one send only and must be filled in again before the next
    // Execute.
    HeaderReq.Linhas.clear();

    if (!ReceiveResponse())
        Falhar("Falha ao Receber Resposta. %s");
    // Emptied on each pass, so the body of a redirect answer does not end up in front of the final
    // one.
    Resp.clear();
    std::string bloco32k(32768, '\0');
    for (;;) {
        const long lidos = ReadData(bloco32k.data(), static_cast<long>(bloco32k.size()));
        if (lidos < 0)
            Falhar("Falha ao Ler Dados da Resposta. %s");
        if (lidos == 0)
            break;
        Resp.append(bloco32k.data(), static_cast<size_t>(lidos));
    }
    HttpResultCode = GetHttpResultCode();
    FazerLog("Resposta: HTTP " + std::to_string(HttpResultCode) + ", " + std::to_string(Resp.size()) +
             " bytes");
}

// Resolves the first Location header against the current address and, if the target is accepted,
// prepares the object for the next send.
bool TFscWinReqResp::AjustarRedirecionamento(int Status) {
    ++Redirections;
    std::string local;
    for (const auto &linha : HeaderResp.Linhas)
        if (base::Minusculas(linha.substr(0, 9)) == "location:") {
            local = linha.substr(9);
            break;
        }
    local = base::Aparar(local.substr(0, local.find(';')));

    const int padrao = ProtocoloSeguro() ? 443 : 80;
    const std::string origem = FProt + "://" +
                               (FHost.find(':') != std::string::npos ? "[" + FHost + "]" : FHost) +
                               (PortNumber() != padrao ? ":" + FPort : "");
    std::string novo;
    if (local.starts_with("//"))
        novo = FProt + ":" + local;
    else if (local.find("://") != std::string::npos || local.starts_with("www."))
        novo = local;
    else if (local.starts_with("/"))
        novo = origem + local;
    else {
        // A relative target replaces what follows the last '/' of the current path, query
        // excluded: from "/ws/a?x=1", "b" leads to "/ws/b".
        const std::string caminho = FURI.substr(0, FURI.find('?'));
        novo = origem + caminho.substr(0, caminho.rfind('/') + 1) + local;
    }
    FazerLog("Redirecionamento " + std::to_string(Status) + " para: " + novo);

    // A signed note only goes to the server that was asked, and only over a verified channel.
    const TPartesURL destino = DividirURL(novo);
    if (local.empty() || !iguaisSemCaixa(destino.Prot, "https") || !iguaisSemCaixa(destino.Host, FHost))
        return false;

    SetURL(novo);
    Data.clear();
    HeaderReq.Linhas.clear();
    // Old response headers must go, or the next redirect could find this Location again.
    HeaderResp.Linhas.clear();
    MimeType = "text/html";
    // 303 turns any method into GET, while 301 and 302 do so only for POST; a PUT answered with
    // 301 stays PUT, and 307 keeps the method.
    if ((FMethod != "GET" && Status == 303) || (FMethod == "POST" && (Status == 301 || Status == 302)))
        SetMethod("GET");
    return true;
}

void TFscWinReqResp::Execute(std::string &Resp) {
    ResetConnection();
    Resp.clear();
    try {
        AbrirRequisicao();
        for (;;) {
            Enviar(Resp);
            InternalErrorCode = 0;
            // Ten redirects are followed at most; a further one ends the loop, and the caller
            // receives its 3xx status and body.
            if (!ehRedirecionamento(HttpResultCode) || Redirections >= 10)
                break;
            if (!AjustarRedirecionamento(HttpResultCode)) {
                InternalErrorCode = kErroRedirecionamentoRecusado;
                Falhar("Falha ao Receber Resposta. %s");
            }
            // The new address gets a connection of its own.
            CloseConnection();
            AbrirRequisicao();
        }
    } catch (...) {
        // Both ways out close the connection and clear the abort flag, so a failed or aborted
        // exchange does not stop the next one.
        CloseConnection();
        FAbortado = false;
        throw;
    }
    CloseConnection();
    FAbortado = false;
}

} // namespace zv::dfe
