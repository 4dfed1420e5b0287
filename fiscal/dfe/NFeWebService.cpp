/*
 * Common ground for the calls above it: prepares and restores the transport around a call, finds
 * the address in the service table, and brings a protocol into a note and its file.
 * InicializarServico saves the SSL type and header name that RestaurarTransporte later puts back,
 * so the two go in pairs. Derived classes choose FPStatus and FPLayout in their Clear, after
 * calling this one.
 */
#include "fiscal/dfe/NFeWebService.h"

#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/RetConsReciDFe.h"
#include "fiscal/nfe/NFe.h"
#include "fiscal/nfe/ProcNFe.h"

#include <filesystem>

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
    const auto &ws = ConfiguracoesNFe().WebServices();
    // Until a reply comes, the head shows the configured environment and state instead of blanks.
    FCabecalho = {};
    FCabecalho.tpAmb = ws.Ambiente;
    FCabecalho.cUF = ws.UFCodigo();
    // Every call presents the client certificate.
    FPFscNFe.SSL().UseCertificateHTTP = true;
}

void TNFeWebService::InicializarServico() {
    TDFeWebService::InicializarServico();
    FOldSSLType = FPFscNFe.SSL().SSLType;
    // Saved before the header is cleared; the other way round, the restore would bring back an
    // empty name.
    FOldHeaderElement = FPHeaderElement;
    if (ConfiguracoesNFe().Geral().VersaoDF == nfe::ve400)
        FPHeaderElement.clear();
    FPFscNFe.SetStatus(FPStatus);
}

void TNFeWebService::RestaurarTransporte() {
    FPFscNFe.SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
}

void TNFeWebService::FinalizarServico() {
    TDFeWebService::FinalizarServico();
    RestaurarTransporte();
    FPFscNFe.SetStatus(nfe::stIdle);
}

// The digest is checked before anything is written, so a protocol for different content leaves the
// note as it was. The fields of procNFe come next, because Processada() below reads the status
// from there.
void TNFeWebService::AplicarProtocolo(NotaFiscal &Nota, const TProtDFeCollectionItem &Prot,
                                      bool ApenasProcessados) {
    auto &nfe = Nota.NFe();
    // Base64 is case-sensitive: the digest must be the very one that was signed.
    if (ConfiguracoesNFe().Geral().ValidarDigest && !Prot.digVal.empty() &&
        Prot.digVal != nfe.signature.DigestValue)
        throw EFscNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");

    auto &proc = nfe.procNFe;
    proc.tpAmb = Prot.tpAmb;
    proc.verAplic = Prot.verAplic;
    proc.chNFe = Prot.chDFe;
    proc.dhRecbto = Prot.dhRecbto;
    proc.nProt = Prot.nProt;
    proc.digVal = Prot.digVal;
    proc.cStat = Prot.cStat;
    proc.xMotivo = Prot.xMotivo;
    proc.cMsg = Prot.cMsg;
    proc.xMsg = Prot.xMsg;

    if (ApenasProcessados && !TFscNFe::CstatProcessado(Prot.cStat))
        return;

    nfe::TProcNFe procNFe;
    // The note goes inside another element, where an XML declaration is not allowed.
    procNFe.XML_NFe = base::RemoverDeclaracaoXML(Nota.XMLAssinado());
    procNFe.XML_prot = Prot.XMLprotDFe;
    procNFe.Versao = FPVersaoServico;
    CopiarOpcoesGerador(procNFe.Gerador.Opcoes);
    procNFe.GerarXML();
    Nota.SetXMLOriginal(procNFe.Gerador.ArquivoFormatoXML);

    const auto &arquivos = ConfiguracoesNFe().Arquivos();
    // With SalvarApenasNFeProcessadas on, a note whose status is not a processed one keeps its new
    // XML in memory alone.
    if (arquivos.Salvar && (!arquivos.SalvarApenasNFeProcessadas || Nota.Processada()))
        RegravarNota(Nota);
}

// An existing file is updated in place. If the computed name differs, GravarXML writes a second
// copy there and makes it the note's file; the first one is not removed. With no file yet, gravado
// stays empty and the computed name is used.
void TNFeWebService::RegravarNota(NotaFiscal &Nota) {
    std::string gravado;
    if (!Nota.NomeArq().empty() && std::filesystem::exists(Nota.NomeArq())) {
        FPFscNFe.Gravar(Nota.NomeArq(), Nota.XMLOriginal());
        gravado = Nota.NomeArq();
    }
    if (Nota.CalcularNomeArquivoCompleto() != gravado)
        Nota.GravarXML();
}

// Emptying the service and action lets DefinirServicoEAction tell whether the table supplied them.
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
    // Covers a call whose version has not been set by DefinirURL; the value found is kept for
    // later use.
    if (FPVersaoServico.empty())
        FPVersaoServico = FPFscNFe.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

} // namespace zv::dfe
