#pragma once

#include "fiscal/base/Gerador.h"

#include <exception>
#include <string>
#include <vector>

namespace zv::dfe {

class TConfiguracoes;
class TFscDFe;

// One call of a tax-authority web service. Executar runs the whole exchange: address and SOAP names,
// message, envelope, saved request, HTTPS post, unwrapped and interpreted reply, saved reply, log, and
// every failure turned into one exception carrying the service's own text. Each service overrides only
// the steps in which it differs.
class TDFeWebService {
public:
    explicit TDFeWebService(TFscDFe &AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    // True when the service's own success test held on the reply.
    virtual bool Executar();
    virtual void Clear();

    // Writer options and the program-wide time zone from the configuration, for every message builder.
    void CopiarOpcoesGerador(base::TGeradorOpcoes &Opcoes);

    // Class name used in the "não implementado"/"não definida" texts.
    virtual const char *NomeClasse() const { return "TDFeWebService"; }

    const std::string &SoapVersion() const { return FPSoapVersion; }
    const std::string &SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string &HeaderElement() const { return FPHeaderElement; }
    const std::string &BodyElement() const { return FPBodyElement; }
    const std::string &CabMsg() const { return FPCabMsg; }
    const std::string &DadosMsg() const { return FPDadosMsg; }
    const std::string &EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string &RetornoWS() const { return FPRetornoWS; }
    const std::string &RetWS() const { return FPRetWS; }
    const std::string &Msg() const { return FPMsg; }
    const std::string &URL() const { return FPURL; }
    const std::string &VersaoServico() const { return FPVersaoServico; }
    const std::string &Servico() const { return FPServico; }
    const std::string &SoapAction() const { return FPSoapAction; }
    const std::string &MimeType() const { return FPMimeType; }
    const std::string &AuthorizationHeader() const { return FPAuthorizationHeader; }
    const std::string &ArqEnv() const { return FPArqEnv; }
    const std::string &ArqResp() const { return FPArqResp; }

protected:
    virtual void FazerLog(const std::string &Msg, bool Exibir);
    // Raises EFscDFeException with Msg (and E's message after CR LF) unless the log hook handles it.
    virtual void GerarException(const std::string &Msg, const std::exception *E = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    // Hook for an external fiscal-integration device; the till never attaches one.
    virtual void DefinirParamsIntegrador() {}
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico() {}
    virtual void VerificarSemResposta();
    virtual std::string GetUrlWsdl();
    virtual void AssinarXML(const std::string &ConteudoXML, const std::string &docElement,
                            const std::string &infElement, const std::string &MsgErro,
                            const std::string &SignatureNode = "",
                            const std::string &SelectionNamespaces = "", const std::string &IdSignature = "");
    virtual std::string GerarMsgLog() { return ""; }
    virtual std::string GerarMsgErro(const std::exception &) { return ""; }
    virtual std::string GerarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string GerarUFSoap();
    virtual std::string GerarPrefixoArquivo();

    // RetWS: the content of the first of the result elements found in RetornoWS (prefix and case
    // ignored), then VerificarSemResposta; returns RetWS decoded for the message readers.
    std::string DesembrulharResposta(const std::vector<std::string> &Elementos);
    [[noreturn]] void NaoImplementado(const std::string &Operacao);

    TConfiguracoes &Configuracoes() const;

    TFscDFe &FPDFeOwner;

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    std::string FPArqEnv;
    std::string FPArqResp;

private:
    void salvar(const std::string &Sufixo, const std::string &Conteudo, const std::string &ConteudoSoap,
                bool SempreUTF8);
};

} // namespace zv::dfe
