/*
 * Forms the single entry point for certificates, digests, XML signatures and HTTP sends, handing
 * each job to one of three exchangeable back-ends. The setters choose the back-ends and the
 * certificate source, and changing the source or the password unloads the certificate, which is
 * loaded again on demand. Signing keeps the document's own XML declaration. Sends run either
 * directly under a mutex or in a worker thread with a deadline; workers that miss it are parked in
 * FEnviosAbortados until they finish or the facade is destroyed.
 */
#include "fiscal/dfe/DFeSSL.h"

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/DFeHttpWinHttp.h"
#include "fiscal/dfe/DFeSSLXmlSignLibXml2.h"
#include "fiscal/dfe/DFeWinCrypt.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace zv::dfe {

// The table is indexed by the enumerator's value, so its order must follow TSSLDgst, and d must be
// one of these eight.
const char *TSSLDgstNome(TSSLDgst d) {
    static constexpr const char *kNomes[] = {"dgstMD2", "dgstMD4",  "dgstMD5",    "dgstRMD160",
                                             "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
    return kNomes[d];
}

// Starts with the base class of each back-end, so the pointers are set before a library is chosen.
TDFeSSL::TDFeSSL()
    : FSSLCryptClass(std::make_unique<TDFeSSLCryptClass>(*this)),
      FSSLHttpClass(std::make_unique<TDFeSSLHttpClass>(*this)),
      FSSLXmlSignClass(std::make_unique<TDFeSSLXmlSignClass>(*this)) {}

TDFeSSL::~TDFeSSL() {
    {
        // The parked workers were given this object and its send mutex, so they are aborted and
        // destroyed while both still exist.
        std::lock_guard trava(FEnviosAbortadosMutex);
        for (auto &envio : FEnviosAbortados)
            envio->Abortar();
        FEnviosAbortados.clear();
    }
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

// ---- back-ends ----

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor) {
    if (valor == FSSLCryptLib)
        return;
    // Refused before anything is released, so the current back-end and its certificate stay in
    // use.
    if (valor == cryCapicom)
        throw EFscDFeException("Suporte a Capicom não faz parte desta versão");
    FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    // On this platform the certificate store is a folder of PKCS#12 files read through OpenSSL, so the
    // store back-end and the OpenSSL one are the same.
    if (valor == cryWinCrypt || valor == cryOpenSSL)
        FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this);
    else
        FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    // Stored only once the new back-end exists; if its construction throws, the old choice remains
    // recorded.
    FSSLCryptLib = valor;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor) {
    if (valor == FSSLHttpLib)
        return;
    if (valor == httpOpenSSL || valor == httpIndy)
        throw EFscDFeException(std::string("Suporte a ") + (valor == httpOpenSSL ? "OpenSSL" : "Indy") +
                               " não faz parte desta versão");
    FSSLHttpClass.reset();
    // Must come before NovaHttpClass, which reads it, as does the constructor of TDFeHttpWinHttp
    // through SSLHttpLib().
    FSSLHttpLib = valor;
    FSSLHttpClass = NovaHttpClass();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::NovaHttpClass() {
    // Both Windows engines are carried by the one libcurl engine; the choice keeps its agent text.
    if (FSSLHttpLib == httpWinINet || FSSLHttpLib == httpWinHttp)
        return std::make_unique<TDFeHttpWinHttp>(*this);
    return std::make_unique<TDFeSSLHttpClass>(*this);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    if (valor == FSSLXmlSignLib)
        return;
    // As in the other two setters, an unsupported choice throws with the current back-end
    // untouched.
    if (valor == xsXmlSec || valor == xsMsXmlCapicom)
        throw EFscDFeException(std::string("Suporte a ") + (valor == xsXmlSec ? "XmlSec" : "MsXmlCapicom") +
                               " não faz parte desta versão");
    FSSLXmlSignClass.reset();
    if (valor == xsLibXml2)
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
    else
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
    FSSLXmlSignLib = valor;
}

// ---- certificate sources ----

void TDFeSSL::SetArquivoPFX(const std::string &valor) {
    if (valor == FArquivoPFX)
        return;
    // A non-empty file name displaces the serial number and the in-memory data, but FURLPFX stays;
    // SetURLPFX keeps FArquivoPFX in turn, so the two can be set together. An empty value only
    // clears this field and leaves a loaded certificate alone.
    FArquivoPFX = valor;
    if (!FArquivoPFX.empty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
        DescarregarCertificado();
    }
}

void TDFeSSL::SetDadosPFX(const std::string &valor) {
    if (valor == FDadosPFX)
        return;
    FDadosPFX = valor;
    // In-memory data excludes each of the other three sources, so all are cleared.
    if (!FDadosPFX.empty()) {
        FArquivoPFX.clear();
        FURLPFX.clear();
        FNumeroSerie.clear();
        DescarregarCertificado();
    }
}

void TDFeSSL::SetURLPFX(const std::string &valor) {
    if (valor == FURLPFX)
        return;
    FURLPFX = valor;
    if (!FURLPFX.empty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
        DescarregarCertificado();
    }
}

// "1a 2b" becomes "1A2B". The unsigned char matters: isspace and toupper are undefined for
// negative values other than EOF, which plain char could pass for accented bytes.
std::string NumeroSerieNormalizado(std::string_view valor) {
    std::string s;
    for (unsigned char c : valor)
        if (!std::isspace(c))
            s += char(std::toupper(c));
    return s;
}

void TDFeSSL::SetNumeroSerie(const std::string &valor) {
    // Compared as stored: the same serial written another way keeps the certificate loaded.
    std::string serie = NumeroSerieNormalizado(valor);
    if (serie == FNumeroSerie)
        return;
    FNumeroSerie = std::move(serie);
    if (!FNumeroSerie.empty()) {
        FArquivoPFX.clear();
        FDadosPFX.clear();
        FURLPFX.clear();
        DescarregarCertificado();
    }
}

// Scrambling a second time with the same key restores the clear text, so FSenha and FK must change
// together.
std::string TDFeSSL::Senha() const {
    return base::EmbaralharXor(FSenha, FK);
}

void TDFeSSL::SetSenha(const std::string &valor) {
    // The new password is scrambled with the current key and compared in that form; when equal,
    // key and loaded certificate are kept. An empty FK means that no password has been set yet.
    if (!FK.empty() && base::EmbaralharXor(valor, FK) == FSenha)
        return;
    // A fresh key from the clock ("hhnnsszzz") each time the password changes.
    const auto agora = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count();
    // Milliseconds since midnight UTC. For example, 45296789 is 12:34:56.789 and gives the key
    // "123456789"; those nine characters and the terminator fit in the buffer.
    const long long doDia = ms % 86'400'000;
    char chave[16];
    std::snprintf(chave, sizeof chave, "%02lld%02lld%02lld%03lld", doDia / 3'600'000, doDia / 60'000 % 60,
                  doDia / 1000 % 60, doDia % 1000);
    FK = chave;
    FSenha = base::EmbaralharXor(valor, FK);
    // The next use has to open the certificate with the new password.
    DescarregarCertificado();
}

// ---- certificate ----

void TDFeSSL::CarregarCertificado() {
    FSSLCryptClass->CarregarCertificado();
}

void TDFeSSL::CarregarCertificadoSeNecessario() {
    FSSLCryptClass->CarregarCertificadoSeNecessario();
}

void TDFeSSL::DescarregarCertificado() {
    // The null test covers the moment in SetSSLCryptLib when the old back-end is gone and the new
    // one not yet assigned.
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

bool TDFeSSL::CertificadoLido() const {
    return FSSLCryptClass && FSSLCryptClass->CertificadoLido();
}

const TCertContexto *TDFeSSL::CertContextWinApi() {
    return FSSLCryptClass->CertContextWinApi();
}

TDadosCertificado &TDFeSSL::DadosCertificado() {
    return FSSLCryptClass->DadosCertificado();
}

TDadosCertificado &TDFeSSL::dadosCarregados() {
    // An empty serial number is taken as "not loaded yet". The Cert... getters all come through
    // here, so even a simple read may load the certificate and throw if that fails.
    if (FSSLCryptClass->DadosCertificado().NumeroSerie.empty())
        FSSLCryptClass->CarregarCertificado();
    return FSSLCryptClass->DadosCertificado();
}

std::string TDFeSSL::CertNumeroSerie() {
    return dadosCarregados().NumeroSerie;
}
TDadosCertificado::TDataHora TDFeSSL::CertDataVenc() {
    return dadosCarregados().DataVenc;
}
std::string TDFeSSL::CertCertificadora() {
    return dadosCarregados().Certificadora;
}
std::string TDFeSSL::CertIssuerName() {
    return dadosCarregados().IssuerName();
}
std::string TDFeSSL::CertSubjectName() {
    return dadosCarregados().SubjectName();
}
std::string TDFeSSL::CertRazaoSocial() {
    return dadosCarregados().RazaoSocial;
}
std::string TDFeSSL::CertCNPJ() {
    return dadosCarregados().CNPJ;
}
TSSLTipoCertificado TDFeSSL::CertTipo() {
    return dadosCarregados().Tipo;
}

void TDFeSSL::ValidarCNPJCertificado(const std::string &CNPJDocumento) {
    const std::string doc = base::ExtrairDigitos(CNPJDocumento);
    // Only a 14-digit CNPJ is compared; an 11-digit CPF, for instance, passes unchecked and
    // without loading the certificate.
    if (doc.size() != 14)
        return;
    const std::string cert = base::ExtrairDigitos(CertCNPJ());
    // A certificate that carries no CNPJ gives nothing to compare with, so the document is
    // accepted.
    if (cert.size() != 14)
        return;
    const std::string erro = base::ValidarDocumentoCNPJ(doc);
    if (!erro.empty())
        throw EFscDFeException("Erro CNPJ Documento: " + erro);
    // Only the company root must match: a branch may sign with its head office's certificate.
    if (doc.compare(0, 8, cert, 0, 8) != 0)
        throw EFscDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// ---- digests ----

std::string TDFeSSL::CalcHash(std::istream *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
    // Measures the stream by seeking to its end and then rewinds, so the whole content is hashed
    // whatever the position on entry. The stream must be seekable: a failed tellg gives -1 and is
    // reported as empty.
    if (!AStream)
        throw EFscDFeException("Stream inválido");
    AStream->seekg(0, std::ios::end);
    const auto tamanho = AStream->tellg();
    AStream->seekg(0);
    if (tamanho <= 0)
        throw EFscDFeException("Stream vazio");
    const std::string bruto = FSSLCryptClass->CalcHash(*AStream, Digest, Assina);
    // A 32-byte SHA-256 digest comes back as 64 hexadecimal characters, 44 Base64 characters or
    // the raw bytes.
    switch (ModoSaida) {
    case outHexa:
        return base::BytesParaHexa(bruto);
    case outBase64:
        return base::CodificarBase64(bruto);
    case outBinary:
        break;
    }
    return bruto;
}

std::string TDFeSSL::CalcHash(const std::string &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
    // An empty string ends in the "Stream vazio" exception rather than in the digest of no data.
    std::istringstream in(BinaryString);
    return CalcHash(&in, Digest, ModoSaida, Assina);
}

// ---- XML ----

std::string TDFeSSL::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                             const std::string &infElement, const std::string &SignatureNode,
                             const std::string &SelectionNamespaces, const std::string &IdSignature,
                             const std::string &IdAttr) {
    // The handler works on a copy. If it changes the text, that text is returned as the final
    // result, with neither the back-end nor the declaration step applied; if it leaves the text
    // alone, normal signing follows.
    if (AntesDeAssinar) {
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML)
            return copia;
    }
    return comDeclaracaoOriginal(ConteudoXML,
                                 FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                           SelectionNamespaces, IdSignature, IdAttr));
}

std::string TDFeSSL::comDeclaracaoOriginal(const std::string &ConteudoXML, std::string assinado) {
    // Acts only when the input declares UTF-8; otherwise the signer's output is returned as it
    // came.
    const std::string declaracao =
        base::XMLDeclaradoUTF8(ConteudoXML) ? base::ObterDeclaracaoXML(ConteudoXML) : "";
    if (!declaracao.empty()) {
        const std::string atual = base::ObterDeclaracaoXML(assinado);
        // A missing declaration is put in front and a different one is replaced where it stands.
        // It lies outside the root element, so the signed element itself is not altered.
        if (atual.empty())
            assinado = declaracao + assinado;
        else if (atual != declaracao)
            assinado.replace(assinado.find(atual), atual.size(), declaracao);
    }
    return assinado;
}

TValoresAssinatura TDFeSSL::AssinarValores(const std::string &ConteudoXML, const std::string &docElement,
                                           const std::string &infElement) {
    // A handler can only deliver text, so this path goes through Assinar and sets nothing but
    // Texto.
    if (AntesDeAssinar) {
        TValoresAssinatura v;
        v.Texto = Assinar(ConteudoXML, docElement, infElement);
        return v;
    }
    TValoresAssinatura v = FSSLXmlSignClass->AssinarValores(ConteudoXML, docElement, infElement);
    // An empty text must stay empty; adding the declaration would turn it into a non-empty result.
    if (!v.Texto.empty())
        v.Texto = comDeclaracaoOriginal(ConteudoXML, std::move(v.Texto));
    return v;
}

bool TDFeSSL::Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) {
    MsgErro.clear();
    if (ArqSchema.empty())
        throw EFscDFeException("Arquivo de Schema não especificado");
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as not found instead of
    // raising a filesystem error. Schema file problems raise exceptions, while the back-end's
    // verdict on the document comes back through the result and MsgErro.
    if (!std::filesystem::is_regular_file(ArqSchema, ec))
        throw EFscDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                  const std::string &infElement, const std::string &SignatureNode,
                                  const std::string &SelectionNamespaces, const std::string &IdSignature,
                                  const std::string &IdAttr) {
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// ---- HTTP ----

std::string TDFeSSL::Enviar(std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                            std::string AMimeType, const std::string &AAuthorizationHeader) {
    // Loaded before the mutex is taken or a worker started, so a certificate error reaches the
    // caller directly.
    if (UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    if (AMimeType.empty())
        AMimeType = "application/soap+xml; charset=utf-8";
    if (TimeOutPorThread)
        return EnviarPorThread(ConteudoXML, AURL, ASoapAction, AMimeType);
    // The direct path shares one back-end, so the mutex is held for the whole exchange and
    // concurrent sends wait their turn.
    std::lock_guard trava(FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, AMimeType, AAuthorizationHeader);
}

std::string TDFeSSL::HTTPGet(const std::string &AURL) {
    // The lock also covers reading DataResp, which the next request on the same back-end would
    // overwrite. TimeOutPorThread has no effect here.
    std::lock_guard trava(FHttpSendCriticalSection);
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod("GET", AURL);
    return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::EnviarPorThread(const std::string &ConteudoXML, const std::string &AURL,
                                     const std::string &ASoapAction, const std::string &AMimeType) {
    {
        std::lock_guard trava(FEnviosAbortadosMutex);
        // Each threaded send first drops the parked workers that have finished since; those still
        // running stay in the list.
        std::erase_if(FEnviosAbortados, [](const auto &envio) { return envio->Done(); });
    }
    // TimeOut is in milliseconds and the deadline in whole seconds: 5000 gives 5 s. The steady
    // clock keeps it unaffected by changes to the system time.
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::seconds(base::TruncarComTolerancia(TimeOut / 1000.0));
    auto envio = std::make_unique<TDFeSendThread>(this, FHttpSendCriticalSection, ConteudoXML, AURL,
                                                  ASoapAction, AMimeType);
    // Polls every 50 ms and sleeps before the first test, so a threaded send takes at least that
    // long even with a deadline of zero.
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!envio->Done() && std::chrono::steady_clock::now() <= prazo);

    // Read once, so every decision below agrees; a worker finishing just after this line is still
    // treated as timed out. Response and message are fetched now because envio may be moved away
    // further down.
    const bool terminou = envio->Done();
    const std::string resultado = envio->Response();
    const std::string erro = envio->ExceptMessage();
    if (terminou) {
        // The caller reads the codes after every send, as on the direct path.
        FSSLHttpClass->HTTPResultCode = envio->HTTPResultCode();
        FSSLHttpClass->InternalErrorCode = envio->InternalErrorCode();
    } else {
        // The worker may still be running, so it is asked to stop and parked instead of being
        // destroyed here. The codes are set before the timeout exception so that the caller finds
        // them after catching it.
        envio->Abortar();
        FSSLHttpClass->HTTPResultCode = 0;
        FSSLHttpClass->InternalErrorCode = 12002;
        std::lock_guard trava(FEnviosAbortadosMutex);
        FEnviosAbortados.push_back(std::move(envio));
    }
    // An error reported by the worker takes precedence over the timeout message.
    if (!erro.empty())
        throw EFscDFeException("Erro na thread de envio: " + erro);
    // A finished worker's empty result is the server's empty reply, which the caller reports as such.
    if (!terminou)
        throw EFscDFeException("Timeout - Não foi possível obter a resposta do servidor");
    return resultado;
}

} // namespace zv::dfe
