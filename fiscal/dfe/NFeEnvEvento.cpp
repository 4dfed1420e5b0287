/*
 * Turns the component's events into one signed and validated batch, then pairs the authority's
 * reply with those events. DefinirURL must come first: it rejects an empty batch and fixes layout,
 * version and environment, which DefinirDadosMsg uses to write, sign and check the text. The
 * signed batch stays in FPDadosMsg, and TratarResposta needs it there unchanged, because
 * montarProcEvento cuts each event out of it by position. The XML is handled as plain text by
 * small helpers, so that signed pieces are copied exactly as they were.
 */
#include "fiscal/dfe/NFeEnvEvento.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/EventoNFe.h"
#include "fiscal/dfe/FscNFe.h"

#include <fmt/format.h>

#include <cstdlib>

namespace zv::dfe {

namespace {

using base::TpcnTpEvento;

// Written on the Signature element that montarProcEvento opens by hand, since only the children of
// the signed one are copied.
constexpr const char *kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

// The details copied into the batch that is sent, and the schema that checks them, by kind.
struct SchemaEvento {
    TpcnTpEvento tipo;
    nfe::TSchemaNFe schema;
};
constexpr SchemaEvento kSchemasEvento[] = {
    {base::teCCe, nfe::schEnvCCe},
    {base::teCancelamento, nfe::schcancNFe},
    {base::teManifDestConfirmacao, nfe::schManifDestConfirmacao},
    {base::teManifDestCiencia, nfe::schManifDestCiencia},
    {base::teManifDestDesconhecimento, nfe::schManifDestDesconhecimento},
    {base::teManifDestOperNaoRealizada, nfe::schManifDestOperNaoRealizada},
    {base::teEPECNFe, nfe::schEnvEPEC},
    {base::tePedProrrog1, nfe::schPedProrrog1},
    {base::tePedProrrog2, nfe::schPedProrrog2},
    {base::teCanPedProrrog1, nfe::schCanPedProrrog1},
    {base::teCanPedProrrog2, nfe::schCanPedProrrog2},
    {base::teCancSubst, nfe::schCancSubst},
    {base::teComprEntregaNFe, nfe::schCompEntrega},
    {base::teCancComprEntregaNFe, nfe::schCancCompEntrega},
    {base::teAtorInteressadoNFe, nfe::schAtorInteressadoNFe}};

// A kind outside the table keeps the schema found so far. Starting from schErro, a batch of teCCe
// followed by an unlisted kind ends with schEnvCCe, while one of unlisted kinds alone stays at
// schErro and is refused by DefinirDadosMsg.
nfe::TSchemaNFe schemaDetalhes(TpcnTpEvento tipo, nfe::TSchemaNFe anterior) {
    for (const SchemaEvento &e : kSchemasEvento)
        if (e.tipo == tipo)
            return e.schema;
    return anterior;
}

// The n-th (0-based) element named Tag, with its tags; empty when there is none.
std::string elemento(const std::string &texto, const std::string &tag, int n) {
    size_t de = 0;
    for (int i = 0;; ++i) {
        size_t p = texto.find("<" + tag, de);
        while (p != std::string::npos) {
            // The character after the name must end it: looking for "det" in a text with detEvento
            // finds an 'E' there and searches on. At the end of the text '\0' stands in, which
            // also counts as no match.
            const char c = p + tag.size() + 1 < texto.size() ? texto[p + tag.size() + 1] : '\0';
            if (c == ' ' || c == '>' || c == '\t' || c == '\r' || c == '\n')
                break;
            p = texto.find("<" + tag, p + 1);
        }
        if (p == std::string::npos)
            return "";
        const std::string fecha = "</" + tag + ">";
        // The first closing tag ends the element, so elements of this name must not be nested in
        // one another.
        const size_t f = texto.find(fecha, p);
        if (f == std::string::npos)
            return "";
        if (i == n)
            return texto.substr(p, f + fecha.size() - p);
        // The next search starts after the closing tag, so each turn of the loop counts one whole
        // element.
        de = f + fecha.size();
    }
}

// The content of detEvento of every event, in order.
std::vector<std::string> conteudosDetEvento(const std::string &texto) {
    std::vector<std::string> r;
    for (int i = 0;; ++i) {
        const std::string el = elemento(texto, "detEvento", i);
        if (el.empty())
            return r;
        const size_t gt = el.find('>');
        // Subtracts the opening tag up to '>' and the 12 characters of the closing tag. With '>'
        // at 24 and an element of 137 characters, the content is 137 - 24 - 1 - 12 = 100
        // characters.
        r.push_back(el.substr(gt + 1, el.size() - gt - 1 - std::string("</detEvento>").size()));
    }
}

// The kinds accepted here go to the authority of the key's state; DefinirURL sends the others to
// "AN", apart from its one EPEC case.
bool cabeCancelamento(TpcnTpEvento tipo) {
    return tipo == base::teCCe || tipo == base::teCancelamento || tipo == base::tePedProrrog1 ||
           tipo == base::tePedProrrog2 || tipo == base::teCanPedProrrog1 || tipo == base::teCanPedProrrog2 ||
           tipo == base::teCancSubst;
}

std::string dataHora(base::TDateTime d) {
    // A zero date means that none was given and is shown as empty text, not as a real day.
    return d == 0 ? std::string() : base::FormatarDataHoraBr(d);
}

} // namespace

std::string NomeArquivoEvento(const std::string &Id) {
    const std::string id = base::Aparar(Id);
    // 54 is "ID" plus 52 digits. The digit test matters most: a path separator or a dot could pass
    // the length and prefix tests, but not this one.
    if (id.size() == 54 && id.starts_with("ID") && base::TextoSoDigitos(id.substr(2)))
        return id.substr(2);
    return base::DataHoraParaTextoCompacto(base::DataHoraAtual());
}

TNFeEnvEvento::TNFeEnvEvento(TFscNFe &AOwner, TEventoNFe &AEvento)
    : TNFeWebService(AOwner), FEvento(AEvento) {
    // Creates FEventoRetorno, which EventoRetorno() and the reply handling dereference without a
    // null test.
    TNFeEnvEvento::Clear();
}

TNFeEnvEvento::~TNFeEnvEvento() = default;

// idLote is not reset, so a batch number set before this call survives it. A reference taken
// earlier from EventoRetorno() does not, because the object is replaced.
void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = nfe::stNFeEvento;
    FPLayout = nfe::LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    FCNPJ.clear();
    FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::ConferirJustificativas(const TEventoNFe &Evento) {
    for (int i = 0; i < Evento.Evento.Count(); ++i) {
        const TInfEvento &ev = Evento.Evento.Items(i).InfEvento;
        if (ev.tpEvento != base::teCancelamento && ev.tpEvento != base::teCancSubst &&
            ev.tpEvento != base::teManifDestOperNaoRealizada)
            continue;
        // Trimmed first, so padding with blanks does not reach the minimum. The length is in
        // characters, not bytes: 14 letters with one accented among them take 15 bytes in UTF-8
        // but are still too short.
        const size_t tamanho = base::utf8::Comprimento(base::Aparar(ev.detEvento.xJust));
        if (tamanho < 15 || tamanho > 255)
            throw EFscNFeException("A justificativa do evento deve ter de 15 a 255 caracteres (informados: " +
                                   std::to_string(tamanho) + ").");
    }
}

void TNFeEnvEvento::DefinirURL() {
    if (FEvento.Evento.Count() == 0)
        throw EFscDFeException("ERRO: Nenhum Evento adicionado ao Lote");
    const auto &cfg = ConfiguracoesNFe();
    // The first event speaks for the whole batch: its CNPJ, environment, key and kind choose the
    // service, so events sent together should agree on these.
    const TInfEvento &ev = FEvento.Evento.Items(0).InfEvento;
    FPLayout = nfe::LayNFeEvento;
    double versao = nfe::VersaoDFToDbl(cfg.Geral().VersaoDF);
    FCNPJ = ev.CNPJ;
    FTpAmb = ev.tpAmb;
    FIE = ev.detEvento.IE;
    const std::string chave = base::ExtrairDigitos(ev.chNFe);
    const nfe::TpcnModeloDF modelo = FPFscNFe.ModeloDaChave(chave);
    std::string autoridade = FPFscNFe.AutoridadeDoServico(
        chave.size() >= 2 ? base::SiglaDoCodigoUF(std::atoi(chave.substr(0, 2).c_str())) : "");
    // This EPEC case depends on the configured state and model, not on the key. It changes the
    // layout but keeps the state's authority, whereas any other EPEC falls to the next branch and
    // goes to "AN".
    if (ev.tpEvento == base::teEPECNFe && cfg.WebServices().UFCodigo() == 35 &&
        cfg.Geral().ModeloDF() == nfe::moNFCe) {
        FPLayout = nfe::LayNFCeEPEC;
    } else if (!cabeCancelamento(ev.tpEvento)) {
        FPLayout = nfe::LayNFeEventoAN;
        autoridade = "AN";
    }

    FPURL.clear();
    // The layout must be final by now, since it selects the service whose address is looked up.
    FPFscNFe.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), autoridade, FTpAmb,
                                nfe::LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = fmt::format("{:.2f}", versao);
}

void TNFeEnvEvento::DefinirServicoEAction() {
    if (FPServico.empty())
        FPServico = GetUrlWsdl() + "NFeRecepcaoEvento4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosMsg() {
    ConferirJustificativas(FEvento);

    // 1. The batch sent, rebuilt from the component's events.
    TEventoNFe envio;
    envio.idLote = idLote;
    // Stays at schErro unless some event's kind is in the table, which the check after validation
    // turns into an error.
    nfe::TSchemaNFe schema = nfe::schErro;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        const TInfEvento &de = FEvento.Evento.Items(i).InfEvento;
        TInfEvento &para = envio.Evento.Add().InfEvento;
        // The writer sets the id and takes only the details of the event's kind; an empty condition of
        // use becomes the fixed text, as when the event was filled.
        para = de;
        // Has to follow the copy, which would overwrite it. The whole batch goes out with the one
        // environment chosen in DefinirURL, even if a later event holds another.
        para.tpAmb = FTpAmb;
        para.detEvento.SetxCondUso(de.detEvento.xCondUso());
        schema = schemaDetalhes(de.tpEvento, schema);
    }

    // 2. The text.
    envio.Versao = FPVersaoServico;
    CopiarOpcoesGerador(envio.Gerador.Opcoes);
    // Forced off after the general options are copied, or they would restore it. The accents of
    // this kind's text are then kept.
    if (schema == nfe::schAtorInteressadoNFe)
        envio.Gerador.Opcoes.RetirarAcentos = false;
    envio.GerarXML();
    // This unsigned text is kept because the details are checked from it in step 7, after
    // FPDadosMsg has been replaced by the signed batch.
    const std::string gerado = envio.Gerador.ArquivoFormatoXML;

    // 3-5. Each event signed on its own; the batch carries at most one declaration, in front.
    const size_t inicioEventos = gerado.find("<evento ");
    // Everything before the first event, including the opening of envEvento. The batch's closing
    // tag is cut off below and written again once the signed events are joined.
    const std::string cabeca = gerado.substr(0, inicioEventos);
    std::string eventos = inicioEventos == std::string::npos ? std::string() : gerado.substr(inicioEventos);
    const size_t fimLote = eventos.rfind("</envEvento>");
    if (fimLote != std::string::npos)
        eventos.resize(fimLote);
    std::string assinados, declaracao;
    // The closing tag has 9 characters: found at 500, the event is the first 509 characters, and
    // those same 509 are erased. The next search can therefore start from the beginning again.
    for (size_t fim = eventos.find("</evento>"); fim != std::string::npos; fim = eventos.find("</evento>")) {
        const std::string evento = base::TextoParaUTF8(eventos.substr(0, fim + 9));
        eventos.erase(0, fim + 9);
        // The signed event is read back from FPDadosMsg, which the next turn overwrites, so it has
        // to be added to assinados before then.
        AssinarXML(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        if (declaracao.empty())
            declaracao = base::ObterDeclaracaoXML(FPDadosMsg);
        assinados += base::RemoverDeclaracaoXML(FPDadosMsg);
    }
    FPDadosMsg = declaracao + cabeca + assinados + "</envEvento>";

    // 6. The batch against its schema.
    FPMsg.clear();
    const double versao = std::atof(FPVersaoServico.c_str());
    std::string erro;
    const bool valido =
        FPFscNFe.SSL().Validar(FPDadosMsg, FPFscNFe.GerarNomeArqSchema(FPLayout, versao), erro);
    FPMsg = erro;
    // A batch that passes its own schema is still refused when no event kind supplied a schema for
    // the details. The fixed text fills the message in case the validator left none.
    if (!valido || schema == nfe::schErro) {
        if (FPMsg.empty())
            FPMsg = "Schema do Evento não foi definido";
        throw EFscNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
    }

    // 7. Each event's details against the schema of their kind.
    const std::string arquivoDetalhes = FPFscNFe.GerarNomeArqSchemaEvento(schema, versao);
    for (const std::string &conteudo : conteudosDetEvento(gerado)) {
        // The details are validated as a document of their own, so the namespace they inherited
        // inside the batch has to be declared on their root.
        const std::string det = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" + kNameSpaceEvento +
                                "\">" + conteudo + "</detEvento>";
        if (!FPFscNFe.SSL().Validar(det, arquivoDetalhes, erro)) {
            FPMsg = erro;
            throw EFscNFeException("Falha na validação dos dados do Evento: " + FPMsg);
        }
    }

    // 8. The ids written back.
    for (int i = 0; i < FEvento.Evento.Count(); ++i)
        FEvento.Evento.Items(i).InfEvento.id = envio.Evento.Items(i).InfEvento.id;
}

// Needs at least one event, which DefinirURL has ensured. The first event's kind, with the FCNPJ
// and FIE taken from it, gives the same folder for the whole batch.
std::string TNFeEnvEvento::pastaEventos() {
    const std::string cnpj = base::ExtrairDigitos(FCNPJ);
    // A folder part is only ever a CNPJ; anything else leaves the configured issuer's.
    return base::CaminhoComBarra(ConfiguracoesNFe().Arquivos().GetPathEvento(
        FEvento.Evento.Items(0).InfEvento.tpEvento, cnpj.size() == 14 ? cnpj : "", FIE, 0));
}

// The two indexes are separate because the reply may list events in another order: the first event
// sent can be answered by the second item. The signature parts use the event's index, as every
// event has its own signature.
std::string TNFeEnvEvento::montarProcEvento(int IndiceEvento, int IndiceRetorno, const std::string &Retorno) {
    const std::string v = FPFscNFe.LerVersaoDeParams(nfe::LayNFeEvento);
    // The pieces are taken from the texts as they were signed and answered, entities untouched, so the
    // document stays well-formed and its signature checks.
    return "<procEventoNFe versao=\"" + v + "\" xmlns=\"" + kNameSpaceEvento + "\"><evento versao=\"" + v +
           "\">" + elemento(FPDadosMsg, "infEvento", IndiceEvento) + "<Signature xmlns=\"" + kNsDSig + "\">" +
           elemento(FPDadosMsg, "SignedInfo", IndiceEvento) +
           elemento(FPDadosMsg, "SignatureValue", IndiceEvento) +
           elemento(FPDadosMsg, "KeyInfo", IndiceEvento) + "</Signature></evento><retEvento versao=\"" + v +
           "\">" + elemento(Retorno, "infEvento", IndiceRetorno) + "</retEvento></procEventoNFe>";
}

bool TNFeEnvEvento::TratarResposta() {
    FEvento.idLote = idLote;
    const std::string retorno =
        DesembrulharResposta({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    FEventoRetorno->Leitor.Arquivo = retorno;
    FEventoRetorno->LerXml();
    FCabecalho.cStat = FEventoRetorno->cStat;
    FCabecalho.xMotivo = FEventoRetorno->xMotivo;
    FPMsg = FCabecalho.xMotivo;
    FTpAmb = FEventoRetorno->tpAmb;

    // With any other status no event receives a result, and the events keep what they held before.
    if (FCabecalho.cStat != 128)
        return false;

    auto &itens = FEventoRetorno->retEvento;
    // Goes through the events sent, not the replies, because i is also the event's position in the
    // signed batch.
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        auto &item = FEvento.Evento.Items(i);
        const TInfEvento &ev = item.InfEvento;
        // Two events of one note in a batch differ by kind or sequence; a reply item without them
        // (a refusal may leave them out) still answers its key.
        int j = 0;
        for (; j < itens.Count(); ++j) {
            const auto &r = itens.Items(j).RetInfEvento;
            // For two events of one key and kind with sequences 1 and 2, a reply with sequence 2
            // is passed over for the first and taken for the second. A sequence of 0 or an
            // unmapped kind means the reply did not say, and fits either.
            if (r.chNFe == base::ExtrairDigitos(ev.chNFe) &&
                (r.tpEvento == base::teNaoMapeado || r.tpEvento == ev.tpEvento) &&
                (r.nSeqEvento == 0 || r.nSeqEvento == ev.nSeqEvento))
                break;
        }
        // An event the reply does not mention keeps its RetInfEvento as it was.
        if (j == itens.Count())
            continue;
        auto &r = itens.Items(j).RetInfEvento;
        auto &ret = item.RetInfEvento;
        ret.tpAmb = r.tpAmb;
        ret.nProt = r.nProt;
        ret.dhRegEvento = r.dhRegEvento;
        ret.cStat = r.cStat;
        ret.xMotivo = r.xMotivo;

        std::string documento;
        // Only these statuses yield a procEventoNFe. It is assembled even when saving is off,
        // since the caller also gets it through XML.
        if (r.cStat == 135 || r.cStat == 136 || r.cStat == 155) {
            documento = montarProcEvento(i, j, retorno);
            if (ConfiguracoesNFe().Arquivos().Salvar) {
                // The id was written back into the event by DefinirDadosMsg; without a well-formed
                // one the name is taken from the current time.
                const std::string nome = pastaEventos() + NomeArquivoEvento(ev.id) + "-procEventoNFe.xml";
                FPFscNFe.Gravar(nome, documento);
                r.NomeArquivo = nome;
                ret.NomeArquivo = nome;
            }
            documento = base::ConverterXMLParaUTF8(documento);
        }
        // For a refused event the document is empty, so this also removes any XML left from an
        // earlier sending.
        r.XML = documento;
        ret.XML = documento;
    }
    // True means that the batch was processed, not that every event was accepted: the caller must
    // look at the cStat of each one.
    return true;
}

std::string TNFeEnvEvento::GerarMsgLog() {
    const auto &r = *FEventoRetorno;
    std::string msg =
        fmt::format("Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\n"
                    "Status Código: {} \r\nStatus Descrição: {} \r\n",
                    r.versao, base::TipoAmbienteParaTexto(r.tpAmb), r.verAplic, r.cStat, r.xMotivo);
    // The date shown is that of the first reply item alone; a batch without items gets no such
    // line.
    if (r.retEvento.Count() > 0)
        msg += fmt::format("Recebimento: {} \r\n", dataHora(r.retEvento.Items(0).RetInfEvento.dhRegEvento));
    return msg;
}

std::string TNFeEnvEvento::GerarPrefixoArquivo() {
    return std::to_string(idLote);
}

} // namespace zv::dfe
