/*
 * Builds and sends a batch of signed notes for authorisation and reads the reply, on top of a
 * shared base that takes version, state and model from the batch's first note. InicializarServico
 * has to set FVersaoDF before DefinirURL reads it, and DefinirURL fills the FPVersaoServico that
 * DefinirDadosMsg writes into the message. TratarResposta then follows Sincrono: the asynchronous
 * path keeps a receipt, the synchronous one also applies the protocol to the matching note.
 * Sincrono must keep its value from the building of the message until the log and file names are
 * made.
 */
#include "fiscal/dfe/NFeRecepcao.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/RetConsReciDFe.h"
#include "fiscal/dfe/RetConsSitNFe.h"
#include "fiscal/dfe/RetEnvNFe.h"
#include "fiscal/nfe/NFe.h"

#include <fmt/format.h>

namespace zv::dfe {

namespace {

// Zero stands for a date the reply did not bring, and is logged as empty text instead of a
// formatted day zero.
std::string dataHora(base::TDateTime d) {
    return d == 0 ? std::string() : base::FormatarDataHoraBr(d);
}

// Every occurrence of a name, in any case.
std::string trocarSemCaixa(const std::string &texto, const std::string &antigo, const std::string &novo) {
    // Positions found in the lowered copy are used to cut the original, so lowering must keep
    // every byte offset. The text between matches is copied in its own case.
    const std::string minusculo = base::Minusculas(texto);
    const std::string alvo = base::Minusculas(antigo);
    std::string r;
    size_t de = 0;
    for (size_t p = minusculo.find(alvo); p != std::string::npos; p = minusculo.find(alvo, de)) {
        r.append(texto, de, p - de);
        r += novo;
        de = p + antigo.size();
    }
    r.append(texto, de, std::string::npos);
    return r;
}

} // namespace

// Surrounding spaces are tolerated and left in the caller's value, which Recibo() trims later. An
// empty receipt fails too (0 digits, not 15), so callers for whom it is optional test for empty
// first.
void ConferirRecibo(const std::string &Recibo) {
    const std::string r = base::Aparar(Recibo);
    if (r.size() != 15 || !base::TextoSoDigitos(r))
        throw EFscNFeException("Número de recibo inválido na resposta do webservice: \"" + Recibo +
                               "\" (esperados 15 dígitos).");
}

// Servico and Acao are kept as bare pointers, not copied, so they must outlive the object; the
// derived classes pass string literals.
TNFeServicoLote::TNFeServicoLote(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais, bool Retorno,
                                 const char *Servico, const char *Acao)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais), FRetorno(Retorno), FServico(Servico),
      FAcao(Acao) {}

void TNFeServicoLote::InicializarServico() {
    if (FNotasFiscais.Count() == 0) {
        FVersaoDF = FPFscNFe.Configuracoes().Geral().VersaoDF;
    } else {
        bool ok = false;
        FVersaoDF = nfe::DblToVersaoDF(ok, FNotasFiscais.Items(0).NFe().infNFe.Versao());
    }
    TNFeWebService::InicializarServico();
    if (FVersaoDF < nfe::ve400)
        FPHeaderElement = FOldHeaderElement;
    else
        FPHeaderElement.clear();
}

// Model, state, environment check, layout and authority of the batch's first note.
void TNFeServicoLote::DefinirURL() {
    // An empty batch falls back on the configured model and state. Otherwise the first note speaks
    // for the whole batch: the environment of later notes is not compared here.
    const auto &cfg = FPFscNFe.Configuracoes();
    bool ok = false;
    nfe::TpcnModeloDF modelo = cfg.Geral().ModeloDF();
    int uf = cfg.WebServices().UFCodigo();
    if (FNotasFiscais.Count() > 0) {
        const auto &ide = FNotasFiscais.Items(0).NFe().Ide;
        modelo = nfe::StrToModeloDF(ok, std::to_string(ide.modelo));
        uf = ide.cUF;
        if (ide.tpAmb != cfg.WebServices().Ambiente)
            throw EFscNFeException("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                   "(Configuracoes.WebServices.Ambiente)");
    }
    double versao = nfe::VersaoDFToDbl(FVersaoDF);
    FTpAmb = cfg.WebServices().Ambiente;
    FPVersaoServico.clear();
    FPURL.clear();
    // FRetorno separates sending from the receipt query, while EhAutorizacao separates the
    // authorisation services from the older reception ones. The layout must be chosen before the
    // table lookup, which searches by it.
    if (TFscNFe::EhAutorizacao(FVersaoDF, modelo, uf))
        FPLayout = FRetorno ? nfe::LayNfeRetAutorizacao : nfe::LayNfeAutorizacao;
    else
        FPLayout = FRetorno ? nfe::LayNfeRetRecepcao : nfe::LayNfeRecepcao;

    const std::string autoridade = FPFscNFe.AutoridadeDoServico(base::SiglaDoCodigoUF(uf));
    FPFscNFe.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), autoridade, FTpAmb,
                                nfe::LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    // Two decimals are the form used in the versao attribute: 4 becomes "4.00" and 3.1 becomes
    // "3.10".
    FPVersaoServico = fmt::format("{:.2f}", versao);
}

void TNFeServicoLote::DefinirServicoEAction() {
    // Names read from the service table win; the built ones fill the gaps. The action is derived
    // from FPServico, so the service has to be settled first.
    if (FPServico.empty())
        FPServico = GetUrlWsdl() + FServico;
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + FAcao;
}

TNFeRecepcao::TNFeRecepcao(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais, false, "NFeAutorizacao4", "/nfeAutorizacaoLote") {
    TNFeRecepcao::Clear();
}

// Defined here because the header merely forward-declares the reply classes, and unique_ptr needs
// their complete types to delete them.
TNFeRecepcao::~TNFeRecepcao() = default;

std::string TNFeRecepcao::Lote() const {
    return base::Aparar(FLote);
}

std::string TNFeRecepcao::Recibo() const {
    return base::Aparar(FRecibo);
}

// FLote and Sincrono are left as the caller set them. Both reply readers are created whatever the
// mode, so GerarMsgLog can dereference either one before a reply has come.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = nfe::stNFeRecepcao;
    FPLayout = nfe::LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    FTMed = 0;
    FRecibo.clear();
    FdhRecbto = 0;
    FProtocolo.clear();
    FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
    FRetornoAssinc = std::make_unique<TretEnvNFe>();
    FRetornoSinc = std::make_unique<TRetConsSitNFe>();
}

void TNFeRecepcao::DefinirServicoEAction() {
    TNFeServicoLote::DefinirServicoEAction();
    FPBodyElement = "nfeDadosMsg";
}

void TNFeRecepcao::DefinirDadosMsg() {
    const std::string indSinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
    std::string notas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        // XMLAssinado signs the note if it has no signed text yet, so building the message may
        // sign, write files or throw. The element is cut out as text and not regenerated, since a
        // changed byte inside the signed part would break its signature.
        const std::string &assinado = FNotasFiscais.Items(i).XMLAssinado();
        notas += "<NFe" + base::ConteudoEntre(assinado, "<NFe", "</NFe>") + "</NFe>";
    }
    FPDadosMsg = "<enviNFe xmlns=\"" + FPFscNFe.GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico + "\">" +
                 "<idLote>" + FLote + "</idLote>" + indSinc + notas + "</enviNFe>";
    // The limit counts bytes of the whole message, not notes: 512000 / 1024 = 500, and a message
    // of 614400 bytes is reported as 600 Kbytes.
    if (FPDadosMsg.size() > kTamanhoMaximoDados)
        GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                       std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // A receipt left from an earlier batch would otherwise name this batch's files in
    // GerarPrefixoArquivo.
    FRecibo.clear();
}

bool TNFeRecepcao::TratarResposta() {
    const std::string ret = DesembrulharResposta({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult",
                                                  "nfeAutorizacaoLoteZipResult", "nfeResultMsg",
                                                  "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
    return Sincrono ? tratarSincrono(ret) : tratarAssincrono(ret);
}

bool TNFeRecepcao::tratarAssincrono(const std::string &Resposta) {
    FRetornoAssinc->Leitor.Arquivo = Resposta;
    FRetornoAssinc->LerXml();
    const auto &r = *FRetornoAssinc;
    FCabecalho = r;
    FTpAmb = r.tpAmb;
    FdhRecbto = r.infRec.dhRecbto;
    FTMed = r.infRec.tMed;
    FPMsg = r.xMotivo;
    // A refused batch may carry no receipt, which is no error here. A malformed one throws before
    // FRecibo takes it, with the head and FPMsg already set.
    if (!r.infRec.nRec.empty())
        ConferirRecibo(r.infRec.nRec);
    FRecibo = r.infRec.nRec;
    return FCabecalho.cStat == 103;
}

bool TNFeRecepcao::tratarSincrono(const std::string &Resposta) {
    std::string texto = Resposta;
    // The batch reply is read as a situation reply, which holds the one protocol the same way.
    if (texto.find("retEnviNFe") != std::string::npos)
        texto = trocarSemCaixa(texto, "retEnviNFe", "retConsSitNFe");
    else if (texto.find("retConsReciNFe") != std::string::npos)
        texto = trocarSemCaixa(texto, "retConsReciNFe", "retConsSitNFe");
    auto &r = *FRetornoSinc;
    r.Leitor.Arquivo = texto;
    r.LerXml();

    // The note's own status and reason stand for the batch's when the reply carries its protocol.
    if (!r.nRec.empty())
        ConferirRecibo(r.nRec);
    FRecibo = r.nRec;
    FCabecalho = r;
    FTpAmb = r.tpAmb;
    const auto &prot = *r.protNFe;
    // The replacement touches FCabecalho alone: with 104 for the batch and 100 for the note,
    // FCabecalho.cStat ends as 100. The tests below therefore read r.cStat.
    if (prot.cStat > 0)
        FCabecalho.cStat = prot.cStat;
    if (!prot.xMotivo.empty())
        FCabecalho.xMotivo = prot.xMotivo;
    FPMsg = FCabecalho.xMotivo;

    // A synchronous batch may still be received only (103): its receipt is then polled like an
    // asynchronous one.
    if (r.cStat == 103 && !FRecibo.empty())
        return true;
    // A processed batch can still hold a refused note. In that case the result is false, and
    // neither FProtocolo nor the note's procNFe is changed.
    if (!(r.cStat == 104 && TFscNFe::CstatProcessado(prot.cStat)))
        return false;

    FProtocolo = prot.nProt;
    // NumID() is also reduced to digits, so both sides compare as bare keys, whatever prefix the
    // note's ID has.
    const std::string chave = base::ExtrairDigitos(prot.chNFe);
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal &nota = FNotasFiscais.Items(i);
        if (nota.NumID() != chave)
            continue;
        TProtDFeCollectionItem p;
        p.tpAmb = r.tpAmb;
        p.verAplic = r.verAplic;
        p.chDFe = prot.chNFe;
        p.dhRecbto = prot.dhRecbto;
        p.nProt = prot.nProt;
        p.digVal = prot.digVal;
        p.cStat = prot.cStat;
        p.xMotivo = prot.xMotivo;
        p.cMsg = prot.cMsg;
        p.xMsg = prot.xMsg;
        p.XMLprotDFe = r.XMLprotNFe;
        // The status was checked above, so the early stop for unprocessed notes is not asked for.
        // A digest that differs from the signed one throws out of here.
        AplicarProtocolo(nota, p, false);
        break;
    }
    return true;
}

std::string TNFeRecepcao::GerarMsgLog() {
    if (Sincrono) {
        const auto &r = *FRetornoSinc;
        return fmt::format(
            "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
            "Status Descrição: {} \r\nUF: {} \r\ndhRecbto: {} \r\nchNFe: {} \r\n",
            r.versao, base::TipoAmbienteParaTexto(r.tpAmb), r.verAplic, r.protNFe->cStat, r.protNFe->xMotivo,
            base::CodigoUFParaSigla(r.cUF), base::FormatarDataHoraBr(r.dhRecbto), r.chNfe);
    }
    const auto &r = *FRetornoAssinc;
    return fmt::format(
        "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
        "Status Descrição: {} \r\nUF: {} \r\nRecibo: {} \r\nRecebimento: {} \r\nTempo Médio: {} \r\n",
        r.versao, base::TipoAmbienteParaTexto(r.tpAmb), r.verAplic, r.cStat, r.xMotivo,
        base::CodigoUFParaSigla(r.cUF), r.infRec.nRec, dataHora(r.infRec.dhRecbto), r.infRec.tMed);
}

// Also sets the suffix of the reply file, so calling it has an effect beyond its result. A
// synchronous reply goes by its receipt (pro-rec) if there is one and by the batch number
// (pro-lot) if not; the asynchronous case keeps the "rec" set by Clear.
std::string TNFeRecepcao::GerarPrefixoArquivo() {
    if (!Sincrono)
        return Lote();
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    FPArqResp = "pro-lot";
    return Lote();
}

} // namespace zv::dfe
