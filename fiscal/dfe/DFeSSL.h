#pragma once

#include "fiscal/dfe/DFeSSLCryptClass.h"
#include "fiscal/dfe/DFeSSLHttpClass.h"
#include "fiscal/dfe/DFeSSLTipos.h"
#include "fiscal/dfe/DFeSSLXmlSignClass.h"
#include "fiscal/dfe/DFeSendThread.h"
#include "fiscal/dfe/DadosCertificado.h"

#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zv::dfe {

// Receives a copy of the text before signing; a handler that changes it has signed it itself.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                       const std::string &SignatureNode, const std::string &SelectionNamespaces,
                       const std::string &IdSignature)>;

// A certificate serial number as it is kept and compared: upper case, without blanks.
std::string NumeroSerieNormalizado(std::string_view valor);

// The one object through which the fiscal-document layer reaches the issuer's certificate, XML
// signatures, schema validation, digests and HTTPS. The work is done by three exchangeable back-ends
// chosen by SSLCryptLib, SSLXmlSignLib and SSLHttpLib.
class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    // Back-ends.
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);
    TDFeSSLCryptClass &SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass &SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass &SSLXmlSignClass() { return *FSSLXmlSignClass; }
    // A new HTTP back-end of the class SSLHttpLib chooses (a worker thread sends through its own).
    std::unique_ptr<TDFeSSLHttpClass> NovaHttpClass();

    TSSLType SSLType = LT_all;
    TSSLDgst SSLDgst = dgstSHA1; // digest of XML signatures
    TSSLStoreLocation StoreLocation = slCurrentUser;
    std::string StoreName = "My";
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000; // milliseconds
    bool TimeOutPorThread = false;
    std::string NameSpaceURI;
    bool UseCertificateHTTP = true;
    TDFeSSLAntesDeAssinar AntesDeAssinar;
    // Folder of the .pfx files that stand for the certificate store; empty takes [Certificado] Pasta of
    // cfg/zorvana.ini.
    std::string PastaCertificados;

    // Certificate sources: setting one empties the competing ones and unloads a loaded certificate.
    const std::string &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string &valor);
    const std::string &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string &valor);
    const std::string &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string &valor);
    // Upper-case hexadecimal without blanks.
    const std::string &NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string &valor);
    // Password of a PFX (PIN of an A3 card); kept scrambled, never in the clear.
    std::string Senha() const;
    void SetSenha(const std::string &valor);

    // Certificate.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    bool CertificadoLido() const;
    const TCertContexto *CertContextWinApi();
    TDadosCertificado &DadosCertificado();
    std::string CertNumeroSerie();
    TDadosCertificado::TDataHora CertDataVenc();
    std::string CertCertificadora();
    std::string CertIssuerName();
    std::string CertSubjectName();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();
    // Raises when the document's CNPJ root differs from the certificate's.
    void ValidarCNPJCertificado(const std::string &CNPJDocumento);

    // Digests and signatures.
    std::string CalcHash(std::istream *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assina = false);
    std::string CalcHash(const std::string &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assina = false);

    // XML.
    std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                        const std::string &infElement, const std::string &SignatureNode = "",
                        const std::string &SelectionNamespaces = "", const std::string &IdSignature = "",
                        const std::string &IdAttr = "");
    // Signs as Assinar does, for a caller that writes the signed document again itself: the signature's
    // values, or (from a back-end that cannot give them alone, or when AntesDeAssinar has signed) the
    // whole signed text in Texto.
    TValoresAssinatura AssinarValores(const std::string &ConteudoXML, const std::string &docElement,
                                      const std::string &infElement);
    bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro);
    bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                             const std::string &infElement = "", const std::string &SignatureNode = "",
                             const std::string &SelectionNamespaces = "", const std::string &IdSignature = "",
                             const std::string &IdAttr = "");

    // HTTP. Sends serialise on one lock; with TimeOutPorThread a worker sends and the wait ends
    // TimeOut (whole seconds) later.
    std::string Enviar(std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                       std::string AMimeType = "", const std::string &AAuthorizationHeader = "");
    // The body of a GET, whatever the status.
    std::string HTTPGet(const std::string &AURL);
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode; }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode; }

private:
    // The signed text with the declaration the document came with, when it had a UTF-8 one.
    static std::string comDeclaracaoOriginal(const std::string &ConteudoXML, std::string assinado);
    TDadosCertificado &dadosCarregados();
    std::string EnviarPorThread(const std::string &ConteudoXML, const std::string &AURL,
                                const std::string &ASoapAction, const std::string &AMimeType);

    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    std::mutex FHttpSendCriticalSection;
    // Workers given up at their deadline: aborted, waited for before the lock goes away.
    std::vector<std::unique_ptr<TDFeSendThread>> FEnviosAbortados;
    std::mutex FEnviosAbortadosMutex;

    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FURLPFX;
    std::string FNumeroSerie;
    std::string FSenha; // scrambled with FK
    std::string FK;
};

} // namespace zv::dfe
