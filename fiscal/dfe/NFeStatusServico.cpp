/*
 * Asks whether the authorisation service is running and keeps the times the reply brings.
 * TratarResposta does most of the work: it corrects the receiving time for one shared authority
 * and, if configured, turns the average processing time into AguardarConsultaRet. That setting
 * lives in the shared configuration, where the receipt polling reads it for its first wait.
 */
#include "fiscal/dfe/NFeStatusServico.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/ConsStatServ.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/RetConsStatServ.h"
#include "platform/os/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zv::dfe {

namespace {

std::string dataHoraOuVazio(base::TDateTime d) {
    return d == 0 ? std::string() : base::FormatarDataHoraBr(d);
}

} // namespace

TNFeStatusServico::TNFeStatusServico(TFscNFe &AOwner) : TNFeWebService(AOwner) {
    TNFeStatusServico::Clear();
}

// Read from the settings on each call, so a changed value counts from the next reply. A negative
// figure becomes 0, which removes the wait; the default 10 gives 10000 ms.
uint32_t TNFeStatusServico::AguardarConsultaRetMaximo() {
    platform::os::Settings cfg;
    const int segundos = cfg.LerInteiro("NFCe", "AguardarConsultaRetMaximo", 10);
    return static_cast<uint32_t>(std::max(0, segundos)) * 1000u;
}

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = nfe::stNFeStatusServico;
    FPLayout = nfe::LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    FxObs.clear();
    FdhRecbto = 0;
    FTMed = 0;
    FdhRetorno = 0;
}

// DefinirURL empties both names before reading the table, so what is found here is the table's own
// and is kept.
void TNFeStatusServico::DefinirServicoEAction() {
    if (FPServico.empty())
        FPServico = GetUrlWsdl() + "NFeStatusServico4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/nfeStatusServicoNF";
}

void TNFeStatusServico::DefinirDadosMsg() {
    const auto &ws = ConfiguracoesNFe().WebServices();
    TConsStatServ cons(FPVersaoServico, "xmlns=\"" + FPFscNFe.GetNameSpaceURI() + "\"", "", true);
    cons.tpAmb = ws.Ambiente;
    cons.cUF = ws.UFCodigo();
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
    TRetConsStatServ ret("");
    ret.Leitor.Arquivo =
        DesembrulharResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
    ret.LerXml();

    FCabecalho = ret;

    // The shared authority's clock is reported one hour ahead outside daylight saving.
    FdhRecbto = ret.dhRecbto;
    // Dates count in days, so the difference times 24 * 60 is in minutes, and 1.0 / 24 is one
    // hour. A reply of 15:00 read at 14:00 differs by 60 and is stored as 14:00; a drift of up to
    // 50 whole minutes is left alone.
    if (FPURL.find(kHostSVRS) != std::string::npos && ret.dhRecbto != 0) {
        const double minutos = std::trunc(std::fabs(ret.dhRecbto - base::DataHoraAtual()) * 24 * 60);
        if (minutos > 50 && !base::HorarioDeVeraoAtivo(base::CodigoUFParaSigla(ret.cUF), ret.dhRecbto))
            FdhRecbto = ret.dhRecbto - 1.0 / 24;
    }
    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    FPMsg = FCabecalho.xMotivo + "\r\n" + FxObs;

    auto &ws = ConfiguracoesNFe().WebServices();
    // Happens for any reply, also when the service is not in operation.
    if (ws.AjustaAguardaConsultaRet) {
        // The reply's figure blocks the till before the next receipt query: kept within the limit.
        const int64_t pedido = static_cast<int64_t>(std::max(0, FTMed)) * 1000;
        // The product is made in 64 bits because a large average would overflow 32. An average of
        // 3 seconds gives 3000 ms, and 60 seconds under a limit of 10 gives 10000 ms.
        ws.AguardarConsultaRet =
            static_cast<uint32_t>(std::min<int64_t>(pedido, AguardarConsultaRetMaximo()));
    }
    return FCabecalho.cStat == 107;
}

// Works from the stored fields because the reply object is gone by now; the receiving time logged
// is the corrected one.
std::string TNFeStatusServico::GerarMsgLog() {
    return fmt::format("Versão Layout: {} \r\nAmbiente: {}\r\nVersão Aplicativo: {} \r\nStatus Código: {}\r\n"
                       "Status Descrição: {}\r\nUF: {}\r\nRecebimento: {}\r\nTempo Médio: {}\r\n"
                       "Retorno: {}\r\nObservação: {}\r\n",
                       FCabecalho.versao, base::TipoAmbienteParaTexto(FCabecalho.tpAmb), FCabecalho.verAplic,
                       FCabecalho.cStat, FCabecalho.xMotivo, base::CodigoUFParaSigla(FCabecalho.cUF),
                       dataHoraOuVazio(FdhRecbto), FTMed, dataHoraOuVazio(FdhRetorno), FxObs);
}

std::string TNFeStatusServico::GerarMsgErro(const std::exception &) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

} // namespace zv::dfe
