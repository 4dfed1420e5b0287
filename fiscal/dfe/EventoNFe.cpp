/*
 * Builds the XML for a batch of NF-e events and supplies their codes and descriptions. GerarXML
 * writes the envelope and, for each event, the id, the author, the common fields, a detail group
 * chosen by event type and any signature present. Calls to Gerador follow the order of the
 * elements in the document, so moving one moves its element. Invalid values add alerts to Gerador
 * without stopping the writing, and the alerts decide the result.
 */
#include "fiscal/dfe/EventoNFe.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"

#include <fmt/format.h>

#include <string_view>

namespace zv::dfe {

namespace {

using base::TpcnTpEvento;

// Default for a correction letter's xCondUso; gerarDetalhes sends it exactly as written here.
constexpr const char *kCondUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro "
    "de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde "
    "que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
    "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
    "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
    "emissao ou de saida.";

// Sent with the interested-actor event only when the authorization is granted.
constexpr const char *kCondUsoAtor =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF "
    "deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download "
    "da NF-e";

// The short text goes into the XML as descEvento, so changing it changes what is sent; the title
// is used only by DescricaoTipoEvento.
struct Descricao {
    TpcnTpEvento tipo;
    std::string_view curta;
    std::string_view titulo; // empty: the same as the short one
};

constexpr Descricao kDescricoes[] = {
    {base::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {base::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {base::teCancSubst, "Cancelamento por substituicao", ""},
    {base::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {base::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {base::teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {base::teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {base::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {base::teEPEC, "EPEC", ""},
    {base::teEPECNFe, "EPEC", ""},
    {base::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {base::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {base::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {base::teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {base::teRegistroCTe, "CT-e Autorizado para NF-e", ""},
    {base::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", ""},
    {base::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", ""},
    {base::teCTeCancelado, "CT-e Cancelado", ""},
    {base::teMDFeCancelado, "MDF-e Cancelado", ""},
    {base::teMDFeCancelado2, "MDF-e Cancelado", ""},
    {base::teVistoriaSuframa, "Vistoria SUFRAMA", ""},
    {base::tePedProrrog1, "Pedido de Prorrogacao", ""},
    {base::tePedProrrog2, "Pedido de Prorrogacao", ""},
    {base::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", ""},
    {base::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", ""},
    {base::teEventoFiscoPP1, "Evento Fisco", ""},
    {base::teEventoFiscoPP2, "Evento Fisco", ""},
    {base::teEventoFiscoCPP1, "Evento Fisco", ""},
    {base::teEventoFiscoCPP2, "Evento Fisco", ""},
    {base::teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {base::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", ""},
    {base::teCTeAutorizado, "CT-e Autorizado", ""},
    {base::teMDFeAutorizado, "MDF-e Autorizado", ""},
    {base::teMDFeAutorizado2, "MDF-e Autorizado", ""},
    {base::teComprEntrega, "Comprovante de Entrega do CT-e", ""},
    {base::teComprEntregaNFe, "Comprovante de Entrega da NF-e", ""},
    {base::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", ""},
    {base::teAtorInteressadoNFe, "Ator interessado na NF-e", ""},
};

// The pointer refers to the constant table and never needs freeing. Null means the type is not
// listed, which DescEvento turns into an empty text and DescricaoTipoEvento into "Não Definido".
const Descricao *descricao(TpcnTpEvento tipo) {
    for (const auto &d : kDescricoes)
        if (d.tipo == tipo)
            return &d;
    return nullptr;
}

// The recipient issues these four events, so the author's document is not the one inside the
// access key; gerarAutor relies on this.
bool manifestacaoDestinatario(TpcnTpEvento tipo) {
    return tipo == base::teManifDestConfirmacao || tipo == base::teManifDestCiencia ||
           tipo == base::teManifDestDesconhecimento || tipo == base::teManifDestOperNaoRealizada;
}

} // namespace

void TDetEvento::SetxCondUso(const std::string &valor) {
    // An empty value selects the standard text, so calling this with "" restores the default.
    FxCondUso = valor.empty() ? kCondUsoCCe : valor;
}

int32_t TInfEvento::cOrgao() const {
    // A code set explicitly wins over the one in the key.
    if (FcOrgao != 0)
        return FcOrgao;
    const std::string chave = base::Aparar(chNFe);
    // An access key begins with the state's code, so "35..." gives 35. The digit test also keeps
    // std::stoi from throwing; a text that does not begin with two digits gives 0.
    if (chave.size() < 2 || !base::TextoSoDigitos(chave.substr(0, 2)))
        return 0;
    return std::stoi(chave.substr(0, 2));
}

std::string TInfEvento::DescEvento() const {
    const Descricao *d = descricao(tpEvento);
    return d ? std::string(d->curta) : std::string();
}

std::string TInfEvento::TipoEvento() const {
    return base::TpEventoParaCodigo(tpEvento);
}

std::string TInfEvento::DescricaoTipoEvento(base::TpcnTpEvento TipoEvento) {
    const Descricao *d = descricao(TipoEvento);
    if (!d)
        return "Não Definido";
    // Without a title of its own the type shows its short text, as teEPEC does with "EPEC".
    return std::string(d->titulo.empty() ? d->curta : d->titulo);
}

TInfEventoCollectionItem &TInfEventoCollection::Add() {
    // Each item is allocated separately, so references returned earlier stay valid when the vector
    // grows.
    FItens.push_back(std::make_unique<TInfEventoCollectionItem>());
    return *FItens.back();
}

// ---- writer ----

std::string TEventoNFe::dataHoraComFuso(base::TDateTime DataHora, int32_t cOrgao) const {
    // The offset depends on the state and on the date itself, so code 35 is first turned into "SP"
    // and looked up for that moment.
    return base::DataHoraParaTextoXML(DataHora) +
           base::ObterFusoHorario(base::CodigoUFParaSigla(cOrgao), DataHora);
}

// False means that at least one alert was recorded; the XML has been written to its end all the
// same.
bool TEventoNFe::GerarXML() {
    using namespace base;
    Gerador.IniciarDocumento(std::string("envEvento xmlns=\"") + kNameSpaceEvento + "\" versao=\"" + Versao +
                             "\"");
    Gerador.wCampo(tcInt64, "HP03", "idLote", 1, 15, 1, static_cast<long long>(idLote), "Numero do Lote");

    for (int i = 0; i < Evento.Count(); ++i) {
        auto &item = Evento.Items(i);
        TInfEvento &ev = item.InfEvento;
        // The id is stored back in the event as well as written. It joins "ID", the six-digit
        // type, the 44-digit key and the sequence in two digits: 2 + 6 + 44 + 2 = 54 characters,
        // the length tested below.
        ev.id = "ID" + ev.TipoEvento() + ExtrairDigitos(ev.chNFe) + fmt::format("{:02d}", ev.nSeqEvento);

        Gerador.wGrupo(std::string("evento xmlns=\"") + kNameSpaceEvento + "\" versao=\"" + Versao + "\"");
        Gerador.wGrupo("infEvento Id=\"" + ev.id + "\"");
        if (ev.id.size() < 54)
            Gerador.wAlerta("HP07", "Id", "", "ID de Evento inválido");
        Gerador.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, ev.cOrgao());
        Gerador.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ev.tpAmb),
                       "Identificação do Ambiente");
        gerarAutor(ev);
        Gerador.wCampo(tcEsp, "HP12", "chNFe", 44, 44, 1, ExtrairDigitos(ev.chNFe), "Chave do DFe");
        // wCampo receives only the length limits; the key's own validity is tested separately and
        // reported under the same field id.
        if (!ValidarChaveAcesso(ExtrairDigitos(ev.chNFe)))
            Gerador.wAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
        Gerador.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, dataHoraComFuso(ev.dhEvento, ev.cOrgao()));
        Gerador.wCampo(tcStr, "HP14", "tpEvento", 6, 6, 1, ev.TipoEvento());
        Gerador.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento);
        Gerador.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
        Gerador.wGrupo("detEvento versao=\"" + Versao + "\"");
        Gerador.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, ev.DescEvento());
        gerarDetalhes(ev);
        Gerador.wGrupo("/detEvento");
        Gerador.wGrupo("/infEvento");
        // An event without a signature URI gets no signature element. Otherwise the signature's
        // own writer produces the text, with the same indentation setting, and it is placed after
        // infEvento and inside evento.
        if (!item.signature.URI.empty()) {
            item.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
            item.signature.GerarXML();
            Gerador.wTexto(item.signature.Gerador.ArquivoFormatoXML);
        }
        Gerador.wGrupo("/evento");
    }
    Gerador.wGrupo("/envEvento");
    return Gerador.ListaDeAlertas.empty();
}

void TEventoNFe::gerarAutor(const TInfEvento &ev) {
    using namespace base;
    std::string doc = ExtrairDigitos(ev.CNPJ);
    // With no document given, the issuer's is taken from the access key.
    if (doc.empty())
        doc = ExtrairDigitos(DocumentoEmitenteDaChave(ExtrairDigitos(ev.chNFe)));
    // Series 910 to 969 belong to notes issued by a person: the key holds the CPF behind three zeros.
    const int64_t serie = SerieDaChave(ExtrairDigitos(ev.chNFe));
    // In these series "00011122233344" becomes "11122233344" and is written as a CPF. The
    // manifestation events are left out because their author is the recipient, whose 14 digits are
    // a real CNPJ.
    if (doc.size() == 14 && serie >= 910 && serie <= 969 && !manifestacaoDestinatario(ev.tpEvento))
        doc = doc.substr(3);
    if (doc.size() == 11) {
        Gerador.wCampo(tcEsp, "HP11", "CPF", 11, 11, 1, doc, "CPF");
        if (!CPFValido(doc))
            Gerador.wAlerta("HP11", "CPF", "CPF", "Conteúdo inválido");
    } else if (doc.size() == 14) {
        Gerador.wCampo(tcEsp, "HP10", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
        if (!CNPJValido(doc))
            Gerador.wAlerta("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    }
}

void TEventoNFe::gerarDestinatario(const TDestinatario &Dest) {
    using namespace base;
    Gerador.wCampo(tcStr, "P27", "UF", 2, 2, 1, Dest.UF);
    // A foreign recipient is identified by idEstrangeiro in place of CPF or CNPJ; either the id or
    // the state "EX" selects this branch.
    if (!Dest.idEstrangeiro.empty() || Dest.UF == "EX") {
        Gerador.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, Dest.idEstrangeiro);
        return;
    }
    const std::string doc = ExtrairDigitos(Dest.CNPJCPF);
    if (doc.size() == 11) {
        Gerador.wCampo(tcEsp, "P29", "CPF", 11, 11, 1, doc, "CPF");
        if (!CPFValido(doc))
            Gerador.wAlerta("P29", "CPF", "CPF", "Conteúdo inválido");
    } else if (doc.size() == 14) {
        Gerador.wCampo(tcEsp, "P28", "CNPJ", 14, 14, 1, doc, "CNPJ");
        if (!CNPJValido(doc))
            Gerador.wAlerta("P28", "CNPJ", "CNPJ", "Conteúdo inválido");
    }
}

void TEventoNFe::gerarDetalhes(const TInfEvento &ev) {
    using namespace base;
    const TDetEvento &d = ev.detEvento;
    // Several event types open with the same three fields and differ only in the field ids, which
    // the caller passes in.
    const auto autor = [&](const char *idOrgao, const char *idTipo, const char *idVer) {
        Gerador.wCampo(tcInt, idOrgao, "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        Gerador.wCampo(tcStr, idTipo, "tpAutor", 1, 1, 1, TipoAutorParaTexto(d.tpAutor));
        Gerador.wCampo(tcStr, idVer, "verAplic", 1, 20, 1, d.verAplic);
    };
    switch (ev.tpEvento) {
    case teCancelamento:
        Gerador.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
        Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
        break;
    case teCCe:
        Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
        Gerador.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
        break;
    case teManifDestOperNaoRealizada:
        Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
        break;
    case teEPECNFe: {
        autor("P20", "P21", "P22");
        // The offset follows the authoring organ's state and not the event's own cOrgao.
        Gerador.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, dataHoraComFuso(d.dhEmi, d.cOrgaoAutor));
        Gerador.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeParaTexto(d.tpNF));
        Gerador.wCampo(tcStr, "P25", "IE", 2, 14, 1, d.IE);
        // The model inside the access key decides the layout: 55 always has a recipient group,
        // while other models get one only when a state and a document or foreign id are filled in.
        const bool nfe55 = ModeloDaChave(ExtrairDigitos(ev.chNFe)) == "55";
        const bool comDest =
            nfe55 || (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty()));
        if (comDest) {
            Gerador.wGrupo("dest");
            gerarDestinatario(d.dest);
            // For model 55 the totals go inside dest, together with vST.
            if (nfe55) {
                Gerador.wCampo(tcStr, "P31", "IE", 2, 14, 0, d.dest.IE);
                Gerador.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
                Gerador.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
                Gerador.wCampo(tcDe2, "P34", "vST", 1, 15, 1, d.vST,
                               "Valor TOTAL Icms substituição Tributária");
            }
            Gerador.wGrupo("/dest");
        }
        // For other models the totals follow outside dest and without vST, so they are written
        // even when there is no recipient.
        if (!nfe55) {
            Gerador.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
            Gerador.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
        }
        break;
    }
    case tePedProrrog1:
    case tePedProrrog2:
        Gerador.wCampo(tcStr, "P19", "nProt", 15, 15, 1, d.nProt);
        // Each item becomes its own group with the item number as an attribute; an empty list
        // writes none.
        for (const auto &item : d.itemPedido) {
            Gerador.wGrupo("itemPedido numItem=\"" + std::to_string(item.numItem) + "\"");
            Gerador.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, item.qtdeItem);
            Gerador.wGrupo("/itemPedido");
        }
        break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        // The request being cancelled is named by its event id, which has the 54 characters that
        // GerarXML builds.
        Gerador.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
        Gerador.wCampo(tcStr, "P20", "nProt", 15, 15, 1, d.nProt);
        break;
    case teCancSubst:
        Gerador.wCampo(tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        // The author type is fixed at 1 here; d.tpAutor is not consulted, so the shared lambda is
        // not used.
        Gerador.wCampo(tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
        Gerador.wCampo(tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        Gerador.wCampo(tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
        Gerador.wCampo(tcStr, "HP30", "xJust", 15, 255, 1, d.xJust);
        // chNFeRef refers to a second note, so its key is checked apart from the event's own
        // chNFe.
        Gerador.wCampo(tcEsp, "HP31", "chNFeRef", 44, 44, 1, ExtrairDigitos(d.chNFeRef), "Chave do DFe");
        if (!ValidarChaveAcesso(ExtrairDigitos(d.chNFeRef)))
            Gerador.wAlerta("HP31", "chNFeRef", "Chave do DFe", "Chave de NFe Refenciada inválida");
        break;
    case teComprEntregaNFe:
        autor("P20", "P21", "P22");
        // The exact length of 25 fits a date and time with offset, such as
        // "2024-05-10T14:30:00-03:00".
        Gerador.wCampo(tcStr, "P30", "dhEntrega", 25, 25, 1, dataHoraComFuso(d.dhEntrega, d.cOrgaoAutor),
                       "Data de emissão");
        Gerador.wCampo(tcStr, "P31", "nDoc", 2, 20, 1, d.nDoc);
        Gerador.wCampo(tcStr, "P32", "xNome", 2, 60, 1, d.xNome);
        // The position is optional, unlike the fields around it: the minimum occurrence passed is
        // 0.
        Gerador.wCampo(tcDe6, "P33", "latGPS", 1, 10, 0, d.latGPS);
        Gerador.wCampo(tcDe6, "P34", "longGPS", 1, 11, 0, d.longGPS);
        Gerador.wCampo(tcStr, "P35", "hashComprovante", 28, 28, 1, d.hashComprovante);
        Gerador.wCampo(tcStr, "P36", "dhHashComprovante", 25, 25, 1,
                       dataHoraComFuso(d.dhHashComprovante, d.cOrgaoAutor));
        break;
    case teCancComprEntregaNFe:
        autor("P20", "P21", "P22");
        Gerador.wCampo(tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    case teAtorInteressadoNFe:
        autor("P20", "P21", "P22");
        // One group is written per authorized document, and wCampoCNPJCPF receives the ids of both
        // possible fields.
        for (const auto &aut : d.autXML) {
            Gerador.wGrupo("autXML");
            Gerador.wCampoCNPJCPF("P24", "P25", aut.CNPJCPF);
            Gerador.wGrupo("/autXML");
        }
        Gerador.wCampo(tcStr, "P26", "tpAutorizacao", 1, 1, 1, nfe::AutorizacaoToStr(d.tpAutorizacao));
        // The declaration of consent accompanies only a granted permission; otherwise the element
        // is left out.
        if (d.tpAutorizacao == nfe::taPermite)
            Gerador.wCampo(tcStr, "P27", "xCondUso", 1, 255, 1, kCondUsoAtor);
        break;
    // Types without a case get only descEvento in their detail group, as with teManifDestCiencia.
    default:
        break;
    }
}

} // namespace zv::dfe
