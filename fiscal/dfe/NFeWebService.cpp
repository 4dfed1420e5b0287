#include "fiscal/dfe/NFeWebService.h"

#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/FscNFe.h"

#include <fmt/format.h>

namespace zv::dfe {

TNFeWebService::TNFeWebService(TFscNFe &AOwner) : TDFeWebService(AOwner), FPFscNFe(AOwner) {
    TNFeWebService::Clear();
}

TConfiguracoesNFe &TNFeWebService::ConfiguracoesNFe() const {
    return FPFscNFe.Configuracoes();
}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = nfe::stIdle;
    // Every call presents the client certificate.
    FPFscNFe.SSL().UseCertificateHTTP = true;
}

void TNFeWebService::InicializarServico() {
    TDFeWebService::InicializarServico();
    FOldSSLType = FPFscNFe.SSL().SSLType;
    FOldHeaderElement = FPHeaderElement;
    if (ConfiguracoesNFe().Geral().VersaoDF == nfe::ve400)
        FPHeaderElement.clear();
    FPFscNFe.SetStatus(FPStatus);
}

void TNFeWebService::FinalizarServico() {
    TDFeWebService::FinalizarServico();
    FPFscNFe.SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
    FPFscNFe.SetStatus(nfe::stIdle);
}

void TNFeWebService::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    FPFscNFe.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = fmt::format("{:.2f}", versao);
}

void TNFeWebService::EnviarDados() {
    // No integration device is ever attached to the till, so there is nothing to detach first.
    TDFeWebService::EnviarDados();
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    if (FPVersaoServico.empty())
        FPVersaoServico = FPFscNFe.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

} // namespace zv::dfe
