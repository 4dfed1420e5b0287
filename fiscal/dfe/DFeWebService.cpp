/*
 * Carries out one SOAP call from start to end, with the steps that differ between services left to
 * overrides. Executar resolves address, service and action, builds the message, wraps it in the
 * envelope, saves it, sends it and has the reply interpreted, then logs and saves that reply. The
 * steps pass data through shared fields: FPDadosMsg goes into FPEnvelopeSoap, the raw reply lands
 * in FPRetornoWS and its extracted content in FPRetWS. Their order therefore matters, and one
 * object serves one call at a time. Errors are routed through the owner's GerarException.
 */
#include "fiscal/dfe/DFeWebService.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/Configuracoes.h"
#include "fiscal/dfe/FscDFe.h"

#include <chrono>
#include <ctime>

namespace zv::dfe {

namespace {

// The tag is matched without its closing bracket, so a signature element that carries attributes
// is found too.
bool contemAssinatura(const std::string &texto) {
    return base::Minusculas(texto).find("<signature") != std::string::npos;
}

// Gives the date in the machine's local time zone, as in 31/12/2030. That takes 10 characters and
// a terminator, within the 16 of the buffer.
std::string dataBr(TDadosCertificado::TDataHora data) {
    const std::time_t t = std::chrono::system_clock::to_time_t(data);
    std::tm partes{};
    localtime_r(&t, &partes);
    char texto[16];
    std::strftime(texto, sizeof texto, "%d/%m/%Y", &partes);
    return texto;
}

} // namespace

// FPSoapVersion is used as the namespace prefix of the envelope tags, so it must match the prefix
// declared in FPSoapEnvelopeAtributtes. Changing one without the other gives XML with an
// undeclared prefix.
TDFeWebService::TDFeWebService(TFscDFe &AOwner)
    : FPDFeOwner(AOwner), FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""),
      FPHeaderElement("nfeCabecMsg"), FPBodyElement("nfeDadosMsg") {
    // The concrete service's Clear runs when its object is complete (InicializarServico, holder).
    TDFeWebService::Clear();
}

TDFeWebService::~TDFeWebService() = default;

TConfiguracoes &TDFeWebService::Configuracoes() const {
    return FPDFeOwner.Configuracoes();
}

void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
}

// The final throw ensures that control does not come back even if GerarException returns.
// TratarResposta and GerarVersaoDadosSoap depend on this, as they have a return type but no return
// statement.
void TDFeWebService::NaoImplementado(const std::string &Operacao) {
    GerarException(Operacao + " não implementado para: " + NomeClasse());
    throw EFscDFeException(Operacao + " não implementado para: " + NomeClasse());
}

void TDFeWebService::FazerLog(const std::string &Msg, bool) {
    // No message box: the till turns Visualizar off and a log handler, when installed, shows what it wants.
    if (Msg.empty())
        return;
    bool tratado = false;
    FPDFeOwner.FazerLog(Msg, tratado);
}

void TDFeWebService::GerarException(const std::string &Msg, const std::exception *E) {
    FPDFeOwner.GerarException(Msg, E);
}

void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    NaoImplementado("DefinirServicoEAction");
}

void TDFeWebService::DefinirURL() {
    NaoImplementado("DefinirURL");
}

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    NaoImplementado("DefinirDadosMsg");
}

bool TDFeWebService::TratarResposta() {
    NaoImplementado("TratarResposta");
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
    NaoImplementado("GerarVersaoDadosSoap");
}

void TDFeWebService::InicializarServico() {
    Clear();
    DefinirURL();
    if (FPURL.empty())
        GerarException(std::string("URL não definida para: ") + NomeClasse());
    DefinirServicoEAction();
    if (FPServico.empty())
        GerarException(std::string("Servico não definido para: ") + NomeClasse());
    // Tested before the asterisk is replaced, so an action left undefined is reported while a
    // service that has none passes with an empty one.
    if (FPSoapAction.empty())
        GerarException(std::string("SoapAction não definido para: ") + NomeClasse());
    // "*" is the service table's mark for a service without action.
    if (FPSoapAction == "*")
        FPSoapAction.clear();
}

bool TDFeWebService::Executar() {
    FazerLog(std::string("Inicio ") + NomeClasse(), false);
    InicializarServico();

    bool resultado = false;
    // From here on FinalizarServico runs however Executar ends, by return or by exception. Its own
    // exceptions are swallowed, because one leaving a destructor would terminate the program. A
    // failure in InicializarServico comes earlier and does not trigger it.
    struct Finalizar {
        TDFeWebService &ws;
        ~Finalizar() {
            try {
                ws.FinalizarServico();
            } catch (...) {
            }
        }
    } finalizar{*this};

    // The message must exist before the envelope, which copies it. Saving comes before the send,
    // so the files are there even when the connection fails; EnviarDados may still convert the
    // envelope to UTF-8 afterwards.
    DefinirDadosMsg();
    DefinirEnvelopeSoap();
    SalvarEnvio();

    // Log and reply files whether the reply could be read or not.
    const auto registrarResposta = [this] {
        FazerLog(GerarMsgLog(), true);
        SalvarResposta();
    };
    try {
        EnviarDados();
        try {
            resultado = TratarResposta();
        } catch (...) {
            // A failure to log or save is dropped here so that it does not hide the error from
            // TratarResposta, which is rethrown to the outer handler.
            try {
                registrarResposta();
            } catch (...) {
            }
            throw;
        }
        // Here a logging or saving error is not dropped: it reaches the outer handler and the call
        // is reported as failed, although the reply was read.
        registrarResposta();
    } catch (const std::exception &E) {
        // Matters when GerarException returns instead of throwing: the caller then gets false.
        resultado = false;
        GerarException(GerarMsgErro(E), &E);
    }
    return resultado;
}

std::string TDFeWebService::GerarCabecalhoSoap() {
    return GerarUFSoap() + GerarVersaoDadosSoap();
}

std::string TDFeWebService::GerarUFSoap() {
    return "<cUF>" + std::to_string(Configuracoes().WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::GerarPrefixoArquivo() {
    return base::DataHoraParaTextoCompacto(base::DataHoraAtual());
}

std::string TDFeWebService::GetUrlWsdl() {
    return FPDFeOwner.GetNameSpaceURI() + "/wsdl/";
}

// FPServico becomes the default namespace of both the header and the body element. An empty
// FPHeaderElement leaves the header out and skips GerarCabecalhoSoap, so such a service needs no
// GerarVersaoDadosSoap of its own. FPDadosMsg is inserted without escaping and must already be
// XML.
void TDFeWebService::DefinirEnvelopeSoap() {
    const std::string &p = FPSoapVersion;
    std::string texto = "<" + p + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty()) {
        texto += "<" + p + ":Header>";
        texto += "<" + FPHeaderElement + " xmlns=\"" + FPServico + "\">";
        texto += GerarCabecalhoSoap();
        texto += "</" + FPHeaderElement + ">";
        texto += "</" + p + ":Header>";
    }
    texto += "<" + p + ":Body>";
    texto += "<" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
    texto += FPDadosMsg;
    texto += "</" + FPBodyElement + ">";
    texto += "</" + p + ":Body>";
    texto += "</" + p + ":Envelope>";
    FPEnvelopeSoap = texto;
}

void TDFeWebService::EnviarDados() {
    FPRetWS.clear();
    FPRetornoWS.clear();

    const auto &cert = Configuracoes().Certificados();
    // The expiry date is asked for just when a serial number, PFX data or a PFX file is
    // configured; without these the check is skipped. An expired certificate stops the call before
    // anything is sent.
    if (cert.VerificarValidade &&
        (!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty())) {
        const auto vencimento = FPDFeOwner.SSL().CertDataVenc();
        if (vencimento < std::chrono::system_clock::now())
            throw EFscDFeException("Data de Validade do Certificado já expirou: " + dataBr(vencimento));
    }

    // A signed document inside the envelope goes out byte for byte as it was signed.
    if ((FPMimeType.empty() || base::Minusculas(FPMimeType).find("xml") != std::string::npos) &&
        !contemAssinatura(FPEnvelopeSoap))
        FPEnvelopeSoap = base::ConverterXMLParaUTF8(FPEnvelopeSoap);

    FPRetornoWS =
        FPDFeOwner.SSL().Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader);
}

void TDFeWebService::salvar(const std::string &Sufixo, const std::string &Conteudo,
                            const std::string &ConteudoSoap, bool SempreUTF8) {
    if (Sufixo.empty())
        return;
    // Taken once, so the message file and its soap counterpart share the same time prefix.
    const std::string prefixo = GerarPrefixoArquivo();
    // The two settings are independent: this one saves the inner message, the next the full
    // envelope. The last argument is true for replies and for content holding a signature.
    if (Configuracoes().Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + Sufixo + ".xml", Conteudo, "",
                          SempreUTF8 || contemAssinatura(Conteudo));
    if (Configuracoes().WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + Sufixo + "-soap.xml", ConteudoSoap, "",
                          SempreUTF8 || contemAssinatura(ConteudoSoap));
}

void TDFeWebService::SalvarEnvio() {
    salvar(FPArqEnv, FPDadosMsg, FPEnvelopeSoap, false);
}

void TDFeWebService::SalvarResposta() {
    salvar(FPArqResp, FPRetWS, FPRetornoWS, true);
}

// Throws when no content was extracted, adding the raw reply if there is one, since it may hold
// the server's own explanation.
void TDFeWebService::VerificarSemResposta() {
    if (!FPRetWS.empty())
        return;
    std::string texto = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty())
        texto += "\r\n" + FPRetornoWS;
    throw EFscDFeException(texto);
}

// Takes the content of the first tag found among Elementos, and throws if that leaves nothing. For
// escaped replies the decoded text is only returned: FPRetWS keeps the escaped form, and
// SalvarResposta writes that unless the caller replaces it.
std::string TDFeWebService::DesembrulharResposta(const std::vector<std::string> &Elementos) {
    FPRetWS = base::LerConteudoPrimeiraTag(Elementos, FPRetornoWS);
    VerificarSemResposta();
    // A service that answers its message as escaped text is read as XML; a reply already in XML is
    // handed over as it is, since the readers decode each value themselves.
    if (FPRetWS.find('<') == std::string::npos)
        return base::TratarEntidadesXML(FPRetWS);
    return FPRetWS;
}

void TDFeWebService::AssinarXML(const std::string &ConteudoXML, const std::string &docElement,
                                const std::string &infElement, const std::string &MsgErro,
                                const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                const std::string &IdSignature) {
    // FPDadosMsg is assigned after Assinar succeeds, so a failed signing leaves its earlier
    // content. The error text puts MsgErro on a line of its own before the cause, or gives the
    // cause alone when MsgErro is empty.
    try {
        FPDadosMsg = FPDFeOwner.SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, "");
    } catch (const std::exception &E) {
        GerarException(MsgErro + (MsgErro.empty() ? "" : "\r\n") + E.what());
    }
}

void TDFeWebService::CopiarOpcoesGerador(base::TGeradorOpcoes &Opcoes) {
    const auto &geral = Configuracoes().Geral();
    Opcoes.FormatoAlerta = geral.FormatoAlerta();
    Opcoes.RetirarAcentos = geral.RetirarAcentos;
    Opcoes.RetirarEspacos = geral.RetirarEspacos;
    Opcoes.IdentarXML = geral.IdentarXML;
    Opcoes.QuebraLinha = Configuracoes().WebServices().QuebradeLinha;
    // This goes to the configuration object of the base layer, not to Opcoes, so the time zone
    // settings stay in force there after this call.
    base::ConfiguracaoFusoHorario().Assign(&Configuracoes().WebServices().TimeZoneConf());
}

} // namespace zv::dfe
