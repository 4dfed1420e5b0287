/*
 * Asks the authority for the situation of the note whose key is in FNFeChave and brings the answer
 * into the loaded notes. DefinirURL has to run before DefinirDadosMsg, because it settles the
 * environment and FPVersaoServico that the request carries. TratarResposta then reads the reply
 * into the shared state (FCabecalho, FProtocolo, FDhRecbto, FprotNFe, FprocEventoNFe) and hands
 * the note with the asked key to atualizarNota, which merges the protocol and saves files. Event
 * text is cut straight from the raw reply in FPRetWS, so that string must still be intact while
 * the reply is handled.
 */
#include "fiscal/dfe/NFeConsulta.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/ConsSitNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeEnvEvento.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>

namespace zv::dfe {

TNFeConsulta::TNFeConsulta(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
    // Creates FprotNFe, which protNFe() and the reply handling dereference without a null test.
    TNFeConsulta::Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

void TNFeConsulta::SetNFeChave(const std::string &AValue) {
    // The raw value is compared with the stored digits, so an empty value on a fresh object
    // returns here without raising. A key typed with separators differs from the stored one and
    // goes through validation again, ending in the same digits.
    if (AValue == FNFeChave)
        return;
    const std::string digitos = base::ExtrairDigitos(AValue);
    if (!base::ValidarChaveAcesso(digitos))
        throw EFscNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = digitos;
}

// FNFeChave and ExtrairEventos are left alone, so a key set before this call is still the one
// asked about afterwards.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    FPStatus = nfe::stNFeConsulta;
    FPLayout = nfe::LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    FProtocolo.clear();
    FChaveRespondida.clear();
    FRetNFeDFe.clear();
    FDhRecbto = 0;
    FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
    // A new object replaces the old one, so a reference obtained earlier from protNFe() is no
    // longer valid after this call.
    FprotNFe = std::make_unique<nfe::TProcNFe>();
    FretCancNFe = TRetCancNFe{};
    FprocEventoNFe.clear();
}

void TNFeConsulta::DefinirURL() {
    const auto &cfg = ConfiguracoesNFe();
    FPVersaoServico.clear();
    FPURL.clear();
    const nfe::TpcnModeloDF modelo = FPFscNFe.ModeloDaChave(FNFeChave);
    // The configured state is only a fallback: a key starting with 35 is sent to the authority of
    // state 35 whatever the configuration says. stoi meets digits alone, since SetNFeChave stores
    // nothing else.
    int uf = cfg.WebServices().UFCodigo();
    if (FNFeChave.size() >= 2)
        uf = std::stoi(FNFeChave.substr(0, 2));
    double versao = nfe::VersaoDFToDbl(cfg.Geral().VersaoDF);
    // With notes loaded, the first one's tpAmb decides the environment; the configuration counts
    // only when the list is empty.
    FTpAmb = FNotasFiscais.Count() == 0 ? cfg.WebServices().Ambiente : FNotasFiscais.Items(0).NFe().Ide.tpAmb;
    const std::string autoridade = FPFscNFe.AutoridadeDoServico(base::SiglaDoCodigoUF(uf));
    FPFscNFe.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), autoridade, FTpAmb,
                                nfe::LayOutToServico(nfe::LayNfeConsulta), versao, FPURL, FPServico,
                                FPSoapAction);
    // Two decimals are forced, so 4 becomes "4.00", the form written into the request.
    FPVersaoServico = fmt::format("{:.2f}", versao);
}

void TNFeConsulta::DefinirServicoEAction() {
    // These names are defaults for when the parameters gave none. The service is settled first
    // because the action is built by appending to it.
    if (FPServico.empty())
        FPServico = GetUrlWsdl() + "NFeConsultaProtocolo4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/nfeConsultaNF";
}

std::string TNFeConsulta::GerarUFSoap() {
    // An empty key gives an empty cUF instead of an exception, because substr accepts position 0
    // on an empty string.
    return "<cUF>" + FNFeChave.substr(0, 2) + "</cUF>";
}

std::string TNFeConsulta::GerarPrefixoArquivo() {
    return base::Aparar(FNFeChave);
}

void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe cons;
    cons.tpAmb = FTpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = FPVersaoServico;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

std::string TNFeConsulta::NormalizarElemento(const std::string &Elemento) {
    xmlDocPtr doc =
        xmlReadMemory(Elemento.data(), static_cast<int>(Elemento.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return {};
    std::string saida;
    if (xmlNodePtr raiz = xmlDocGetRootElement(doc)) {
        xmlBufferPtr buf = xmlBufferCreate();
        // Dumping the root alone leaves out the XML declaration, so the result can be embedded in
        // another document. Format 0 adds no indentation, which would otherwise put new whitespace
        // into signed content.
        xmlNodeDump(buf, doc, raiz, 0, 0);
        // The bytes are copied out here because the next step frees the buffer that holds them.
        saida.assign(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
        xmlBufferFree(buf);
    }
    xmlFreeDoc(doc);
    return saida;
}

bool TNFeConsulta::TratarResposta() {
    TRetConsSitNFe ret;
    ret.Leitor.Arquivo =
        DesembrulharResposta({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    ret.LerXml();

    FCabecalho = ret;
    FTpAmb = ret.tpAmb;
    FChaveRespondida = base::Aparar(ret.chNfe.empty() ? ret.protNFe->chNFe : ret.chNfe);
    FPMsg = ret.xMotivo;
    // An answer about another note says nothing of the one asked about, whatever its status: it reads as
    // no answer (cStat 0) and touches no note.
    if (OutraChave()) {
        FPMsg = "Consulta respondida para outra chave (" + FChaveRespondida +
                "): " + std::to_string(FCabecalho.cStat) + " - " + ret.xMotivo;
        // Zeroed only after the message was built, since the message quotes the code that was
        // received.
        FCabecalho.cStat = 0;
        return false;
    }

    // Tells whether a cancellation has already supplied protocol, date and message. The order of
    // precedence is cancellation event, then retCancNFe, then the authorisation protocol, which is
    // used only while this is false.
    bool resolvido = false;
    if (ret.retCancNFe.cStat > 0) {
        FretCancNFe = ret.retCancNFe;
        FProtocolo = ret.retCancNFe.nProt;
        FDhRecbto = ret.retCancNFe.dhRecbto;
        FPMsg = ret.xMotivo;
        resolvido = true;
    }
    const auto &p = *ret.protNFe;
    auto &prot = *FprotNFe;
    // The cast limits the assignment to the protocol part, leaving the remaining members of the
    // TProcNFe as they are.
    static_cast<nfe::TProtocoloNFe &>(prot) = p;
    prot.chNFe = p.chNFe;
    prot.Versao = p.Versao;
    // A cancellation event settles the situation; a later one overrides an earlier one.
    if (!ret.procEventoNFe.empty()) {
        FprocEventoNFe.clear();
        for (const auto &origem : ret.procEventoNFe) {
            // Each item is rebuilt by parsing its text again, so the collection owns objects that
            // outlive the local ret.
            auto copia = std::make_unique<TRetEventoNFeCollectionItem>();
            copia->RetEventoNFe.Leitor.Arquivo = origem->RetEventoNFe.Leitor.Arquivo;
            copia->RetEventoNFe.XML = origem->RetEventoNFe.XML;
            copia->RetEventoNFe.LerXml();
            const auto &retornos = copia->RetEventoNFe.retEvento;
            for (int i = 0; i < retornos.Count(); ++i) {
                const auto &r = retornos.Items(i).RetInfEvento;
                // Events of other kinds are kept in the collection too, but they leave protocol,
                // date and message alone.
                if (r.tpEvento == base::teCancelamento || r.tpEvento == base::teCancSubst) {
                    FProtocolo = r.nProt;
                    FDhRecbto = r.dhRegEvento;
                    FPMsg = r.xMotivo;
                    resolvido = true;
                }
            }
            FprocEventoNFe.push_back(std::move(copia));
        }
    }
    if (!resolvido && !prot.nProt.empty()) {
        FProtocolo = prot.nProt;
        FDhRecbto = prot.dhRecbto;
        FPMsg = prot.xMotivo;
    }

    // The status of the reply's header decides here, not the one inside the protocol. Any status
    // in neither group leaves before a loaded note is touched.
    const bool resultado =
        TFscNFe::CstatProcessado(FCabecalho.cStat) || TFscNFe::CstatCancelada(FCabecalho.cStat);
    if (!resultado)
        return false;

    if (FNotasFiscais.Count() == 0) {
        // With no note loaded, atualizarNota never runs, so the events are saved from here.
        if (ExtrairEventos && ConfiguracoesNFe().Arquivos().Salvar)
            SalvarEventosConsulta(textoEventos());
        return resultado;
    }
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal &nota = FNotasFiscais.Items(i);
        // The first note with this key is updated and the search stops. When none matches, the
        // result is still true and the reply stays available through the accessors.
        if (nota.NumID() == FNFeChave) {
            atualizarNota(nota, ret, resultado);
            break;
        }
    }
    return resultado;
}

void TNFeConsulta::atualizarNota(NotaFiscal &Nota, const TRetConsSitNFe &Ret, bool Resultado) {
    const auto &cfg = ConfiguracoesNFe();
    const auto &prot = *FprotNFe;
    const bool cancelada = TFscNFe::CstatCancelada(FCabecalho.cStat);
    // A protocol in the reply normally means an update. For a cancelled note with
    // AtualizarXMLCancelado off this gives false, and the next test turns it back to true if the
    // protocol's own status is a processed one.
    bool atualiza = !Ret.XMLprotNFe.empty() && !(cancelada && !cfg.Geral().AtualizarXMLCancelado);
    if (!atualiza && TFscNFe::CstatProcessado(prot.cStat))
        atualiza = true;

    // The digest is compared before the first write to procNFe, so a mismatch raises with the note
    // unchanged. The comparison is skipped when either digest is empty.
    auto &nfe = Nota.NFe();
    // Base64 is case-sensitive: the digest must be the very one that was signed.
    if (cfg.Geral().ValidarDigest && !prot.digVal.empty() && !nfe.signature.DigestValue.empty() &&
        prot.digVal != nfe.signature.DigestValue)
        throw EFscNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");

    auto &proc = nfe.procNFe;
    // Set even when atualiza is false: the note then shows the new status while its XML stays as
    // it was.
    proc.cStat = FCabecalho.cStat;
    if (atualiza) {
        // A cancelled note takes date and protocol from the cancellation, as TratarResposta left
        // them, but digest and version from the authorisation. Its XML is then generated again
        // from the note's data.
        if (cancelada && cfg.Geral().AtualizarXMLCancelado) {
            proc.tpAmb = FTpAmb;
            proc.verAplic = FCabecalho.verAplic;
            proc.chNFe = FNFeChave;
            proc.dhRecbto = FDhRecbto;
            proc.nProt = FProtocolo;
            proc.digVal = prot.digVal;
            proc.cStat = FCabecalho.cStat;
            proc.xMotivo = FCabecalho.xMotivo;
            proc.Versao = prot.Versao;
            Nota.GerarXML();
        } else {
            static_cast<nfe::TProtocoloNFe &>(proc) = prot;
            proc.chNFe = prot.chNFe;
            proc.Versao = prot.Versao;

            // The authority's element is re-written, never edited: its texts and signature stay intact.
            const std::string protocolo = NormalizarElemento(Ret.XMLprotNFe);
            if (protocolo.empty())
                throw EFscNFeException("Protocolo da NF-e " + Nota.NumID() + " malformado na resposta.");
            nfe::TProcNFe procNFe;
            // An XML declaration is allowed only at the very start of a document, so it is removed
            // before the note goes inside nfeProc.
            procNFe.XML_NFe = base::RemoverDeclaracaoXML(Nota.XMLOriginal());
            procNFe.XML_prot = protocolo;
            procNFe.Versao = prot.Versao.empty() ? FPVersaoServico : prot.Versao;
            CopiarOpcoesGerador(procNFe.Gerador.Opcoes);
            procNFe.GerarXML();
            Nota.SetXMLOriginal(procNFe.Gerador.ArquivoFormatoXML);
        }
    }

    FRetNFeDFe.clear();
    const std::string eventos = textoEventos();
    if (!eventos.empty()) {
        // Read after the update above, so that it sees the new nfeProc. Cutting past the first '>'
        // drops the rest of the opening tag with its attributes; without a '>' the note part is
        // left empty.
        std::string proc = base::ConteudoEntre(Nota.XMLOriginal(), "<nfeProc", "</nfeProc>");
        const size_t inicio = proc.find('>');
        proc = inicio == std::string::npos ? std::string() : proc.substr(inicio + 1);
        FRetNFeDFe = std::string(base::kDeclaracaoXMLUTF8) + "<NFeDFe><procNFe versao=\"" +
                     FCabecalho.versao + "\">" + proc + "</procNFe><procEventoNFe versao=\"" +
                     FCabecalho.versao + "\">" + eventos + "</procEventoNFe></NFeDFe>";
    }

    if (Resultado && cfg.Arquivos().Salvar && atualiza) {
        if (!FRetNFeDFe.empty()) {
            const std::string nome = Nota.CalcularNomeArquivoCompleto(FNFeChave + "-NFeDFe.xml");
            FPFscNFe.Gravar(nome, FRetNFeDFe);
        }
        RegravarNota(Nota);
        if (ExtrairEventos)
            SalvarEventosConsulta(eventos);
    }
}

std::string TNFeConsulta::textoEventos() const {
    const size_t evento = FPRetWS.find("<procEventoNFe");
    if (evento == std::string::npos)
        return "";
    // The search starts at the first event, so the end cannot fall before it. If the closing tag
    // is absent, everything up to the end of the reply is taken.
    const size_t fim = FPRetWS.find("</retConsSitNFe", evento);
    return FPRetWS.substr(evento, fim == std::string::npos ? std::string::npos : fim - evento);
}

void TNFeConsulta::SalvarEventosConsulta(const std::string &Eventos) {
    std::string resto = Eventos;
    const std::string fecha = "</procEventoNFe>";
    while (!resto.empty()) {
        const size_t inicio = resto.find("<procEventoNFe");
        const size_t fim = inicio == std::string::npos ? std::string::npos : resto.find(fecha, inicio);
        // An element without its closing tag ends the loop and is not saved. Every other pass
        // erases what it took, so the text shrinks until nothing is left.
        if (fim == std::string::npos)
            break;
        const std::string evento = resto.substr(inicio, fim + fecha.size() - inicio);
        resto.erase(0, fim + fecha.size());

        const size_t abre = evento.find('>');
        // The closing tag has 16 characters. For an evento of 116 characters with its first '>' at
        // 29, the content is 116 - 29 - 1 - 16 = 70 characters, positions 30 to 99.
        const std::string conteudo = evento.substr(abre + 1, evento.size() - abre - 1 - fecha.size());
        // The opening tag is written anew because an element cut out of the reply would lose a
        // namespace declared on an outer element.
        const std::string documento = "<procEventoNFe versao=\"" + FCabecalho.versao + "\" xmlns=\"" +
                                      kNameSpaceEvento + "\">" + conteudo + fecha;

        // The name and folder come from the authority's text: only an id of 52 digits and a CNPJ of
        // 14 digits are taken, so nothing is written outside the events folder.
        base::TLeitor leitor;
        leitor.Arquivo = evento;
        std::string id, cnpj, tipo;
        if (!leitor.rExtrai(1, "infEvento").empty()) {
            id = leitor.rAtributo("Id=", "infEvento");
            cnpj = base::ExtrairDigitos(leitor.rCampo(base::tcStr, "CNPJ").AsString());
            tipo = leitor.rCampo(base::tcStr, "tpEvento").AsString();
        }
        // An event with no CNPJ of 14 digits passes an empty one to GetPathEvento.
        if (cnpj.size() != 14 || !base::TextoSoDigitos(cnpj))
            cnpj.clear();
        bool ok = false;
        const auto tpEvento = nfe::StrToTpEventoNFe(ok, tipo);
        const std::string pasta =
            base::CaminhoComBarra(ConfiguracoesNFe().Arquivos().GetPathEvento(tpEvento, cnpj, "", 0));
        FPFscNFe.Gravar(pasta + NomeArquivoEvento(id) + "-procEventoNFe.xml", documento);
    }
}

std::string TNFeConsulta::GerarMsgLog() {
    // After a reply about another key the status shown is 0, while the description is still the
    // authority's own text. The key shown, in both places, is the one asked about.
    return fmt::format(
        "Versão Layout: {} \r\nIdentificador: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\n"
        "Status Código: {} \r\nStatus Descrição: {} \r\nUF: {} \r\nChave Acesso: {} \r\n"
        "Recebimento: {} \r\nProtocolo: {} \r\nDigest Value: {} \r\n",
        FCabecalho.versao, FNFeChave, base::TipoAmbienteParaTexto(FTpAmb), FCabecalho.verAplic,
        FCabecalho.cStat, FCabecalho.xMotivo, base::CodigoUFParaSigla(FCabecalho.cUF), FNFeChave,
        base::FormatarDataHoraBr(FDhRecbto), FProtocolo, FprotNFe->digVal);
}

} // namespace zv::dfe
