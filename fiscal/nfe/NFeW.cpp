/*
 * Turns a filled TNFe into the XML text of an NF-e or NFC-e. GerarXml builds the access key,
 * writes the infNFe groups in layout order through the shared Gerador, then the supplement,
 * signature and protocol; GerarXmlAposInfNFe rewrites only that tail from a saved mark. The Gerar
 * methods read the model, choose fields by Versao(), and report bad content as alerts instead of
 * stopping, so both entry points return true when the alert list is empty. Some writers also fill
 * values into the model, which may therefore differ after a run. ICMS and PIS/COFINS are driven by
 * tables and shared blocks of fields.
 */
#include "fiscal/nfe/NFeW.h"

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"

#include <exception>

namespace zv::nfe {

using namespace zv::base;

namespace {

// The namespace the published layout schemas declare.
constexpr const char *kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char *kMsgInvalido = "Conteúdo inválido";
// Ends in a blank because wLimite appends the limit to it, giving for instance "... - Máximo 500".
constexpr const char *kMsgMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

// Decides across the writers whether an amount counts as given. Zero and negative amounts both
// count as not given, so a group guarded only by this test is left out for them.
bool Pos(Currency v) {
    return v > Currency();
}
// Not the opposite of Pos: a negative amount is neither positive nor zero, so swapping one test
// for the negation of the other changes which groups are written.
bool Zero(Currency v) {
    return v == Currency();
}
// Something besides blanks (as Aparar trims them), without a trimmed copy.
bool Preenchido(const std::string &s) {
    // The cast to unsigned matters for accented text: where char is signed, the bytes of a UTF-8
    // letter are negative and would compare below the blank, making a name of such letters look
    // empty.
    for (const char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    // Reached for an empty string as well as for one made of blanks, tabs or line breaks, so
    // callers need no separate empty test.
    return false;
}

} // namespace

TNFeW::TNFeW(TNFe &AOwner) : NFe(AOwner) {
    Gerador.Opcoes.QuebraLinha = ";";
    // The entries match the beginnings of group openings that carry attributes, such as the "NFe
    // xmlns" opened by GerarXml and the obsCont and obsFisco opened by GerarObservacoes. Keep this
    // list in step with the names passed to wGrupo there.
    Gerador.IgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
}

std::string TNFeW::DataHoraComFuso(TDateTime dt, const std::string &fuso) const {
    // An offset held with the date wins; otherwise it is looked up from the issuer's state and the
    // date itself. The date-time takes 19 characters and an offset such as "-03:00" takes 6, which
    // gives the 25 that the callers state as the field's exact size.
    return DataHoraParaTextoXML(dt) +
           (fuso.empty() ? ObterFusoHorario(CodigoUFParaSigla(NFe.Ide.cUF), dt) : fuso);
}

void TNFeW::wValor(std::string_view ID, std::string_view TAG, Currency v, int occ,
                   std::string_view Descricao) {
    // Money fields share two decimals and a size of 1 to 15, so the callers only choose the code,
    // the tag and the occurrence. An occ of 1 marks the field as mandatory and 0 as optional, here
    // and in the other field calls.
    Gerador.wCampoNumero(tcDe2, ID, TAG, 1, 15, occ, v, Descricao);
}

void TNFeW::wAliquota(std::string_view ID, std::string_view TAG, Currency v, int occ,
                      std::string_view Descricao) {
    // Rates went from two to four decimals with layout 3.10, and the maximum size grows with them
    // from 5 to 7. The flag is set by GerarXml before the first group, so this must not be called
    // ahead of that.
    if (Usar_tcDe4)
        Gerador.wCampoNumero(tcDe4, ID, TAG, 1, 7, occ, v, Descricao);
    else
        Gerador.wCampoNumero(tcDe2, ID, TAG, 1, 5, occ, v, Descricao);
}

void TNFeW::wLimite(const char *ID, const char *TAG, const char *Descricao, int Quantidade, int Maximo,
                    const std::string &TextoMaximo) {
    // The comparison is strict: with a Maximo of 500, a list of 500 passes and one of 501 gives a
    // single alert. The alert does not cut the list, since the callers write their items whatever
    // the count. TextoMaximo, when given, takes the place of the number in the message.
    if (Quantidade > Maximo)
        Gerador.wAlerta(ID, TAG, Descricao,
                        kMsgMaximo + (TextoMaximo.empty() ? std::to_string(Maximo) : TextoMaximo));
}

bool TNFeW::GerarXml() {
    // The result of the whole run is read from this list, so alerts of an earlier run must go
    // before anything is written or checked.
    Gerador.ListaDeAlertas.clear();
    // Settled once per run and before any group, because wAliquota reads it for each rate it
    // writes. GerarXmlAposInfNFe does not need to set it again, as the tail holds no rates.
    Usar_tcDe4 = Versao() >= 3.1;

    // Access key; the tax office's CNPJ replaces the issuer's on a note it issues.
    const std::string cnpj = NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
    std::string chave;
    try {
        // The emission type goes into the key as a number, while the model converts only to its
        // text code, so that text is parsed back. All the parts come from the model as it stands
        // now: changing the series, the number or the issue date later calls for a new GerarXml.
        chave = GerarChaveAcesso(
            NFe.Ide.cUF, NFe.Ide.dEmi, cnpj, NFe.Ide.serie, NFe.Ide.nNF,
            static_cast<int>(std::strtol(TipoEmissaoParaTexto(NFe.Ide.tpEmis).c_str(), nullptr, 10)),
            NFe.Ide.cNF, NFe.Ide.modelo);
    } catch (const std::exception &e) {
        // A part that does not fit the key must not stop the writing: the note goes out with an
        // empty Id and the reason among the alerts.
        Gerador.wAlerta("A03", "Id", "Chave de acesso",
                        std::string("Chave de acesso não gerada: ") + e.what());
    }
    // Kept apart from the Id, without the "NFe" prefix, because GerarInfRespTec hashes the bare
    // key together with the CSRT.
    ChaveNFe = chave;
    NFe.infNFe.ID = "NFe" + chave;
    // Only a complete key of 44 digits feeds its check digit and numeric code back into the model,
    // so that the ide group agrees with the Id. When the key could not be built the string is
    // empty, the test fails and cDV and cNF stay as the caller left them.
    if (chave.size() == 44) {
        NFe.Ide.cDV = DigitoDaChave(chave);
        NFe.Ide.cNF = static_cast<int32_t>(CodigoNumericoDaChave(chave));
    }

    // The generator appends, so the text is emptied here; otherwise a second call would add a
    // second document after the first.
    Gerador.ArquivoFormatoXML.clear();
    // A protocol number is what makes the output an authorised nfeProc instead of a bare NFe. It
    // has to be decided before the first tag, because nfeProc wraps the NFe that follows, and the
    // same value must reach GerarAposInfNFe so that the wrapper is closed only if it was opened.
    const bool comProtocolo = !NFe.procNFe.nProt.empty();
    if (comProtocolo)
        Gerador.wGrupo("nfeProc " + NFe.infNFe.VersaoStr() + " xmlns=\"" + kNamespaceNFe + "\"");
    Gerador.wGrupo(std::string("NFe xmlns=\"") + kNamespaceNFe + "\"");
    // The Id attribute is the target of the signature's reference: GerarAposInfNFe builds the URI
    // "#NFe" plus digits from this same infNFe.ID.
    Gerador.wGrupo("infNFe " + NFe.infNFe.VersaoStr() + " Id=\"" + NFe.infNFe.ID + "\"");
    GerarInfNFe();
    Gerador.wGrupo("/infNFe");
    // Marks the point right after the closing infNFe: text length, number of alerts and the
    // generator's nesting state. GerarXmlAposInfNFe goes back to it, so it must be taken before
    // anything of the tail is written. The values are given by position and have to follow the
    // order of the fields in the record.
    FFimInfNFe = {true,
                  comProtocolo,
                  Gerador.ArquivoFormatoXML.size(),
                  Gerador.ListaDeAlertas.size(),
                  Gerador.TagNivel,
                  Gerador.IDNivel,
                  Gerador.Opcoes.NivelIdentacao};
    GerarAposInfNFe(comProtocolo);
    // True means that no alert was raised, not merely that text was produced: the XML is complete
    // in ArquivoFormatoXML even when this returns false.
    return Gerador.ListaDeAlertas.empty();
}

// Writes the supplement, signature and protocol again while keeping the infNFe text byte for byte,
// which suits a signature or QR code filled in after a first GerarXml. Changes made to the infNFe
// part of the model since then are not picked up.
bool TNFeW::GerarXmlAposInfNFe() {
    // The mark can be used only if it was taken and if both the text and the alert list still
    // reach it. A text shorter than the mark means the generator was emptied or reused, and
    // cutting back to the mark would then pad it instead, so everything is generated anew.
    if (!FFimInfNFe.valido || Gerador.ArquivoFormatoXML.size() < FFimInfNFe.tamanho ||
        Gerador.ListaDeAlertas.size() < FFimInfNFe.alertas)
        return GerarXml();
    // Cutting drops the old tail and keeps the infNFe. For example, with a mark at 9000 and a text
    // of 12000 characters, the last 3000 go and the new tail starts at 9000.
    Gerador.ArquivoFormatoXML.resize(FFimInfNFe.tamanho);
    // Alerts raised inside infNFe stay on the list and still make the result false; only those of
    // the old tail are dropped, since the tail is about to be checked again.
    Gerador.ListaDeAlertas.resize(FFimInfNFe.alertas);
    // The path and indentation must match the cut text. Without restoring them the closing tags of
    // NFe and nfeProc would be handled at the level where the previous run ended.
    Gerador.TagNivel = FFimInfNFe.tagNivel;
    Gerador.IDNivel = FFimInfNFe.idNivel;
    Gerador.Opcoes.NivelIdentacao = FFimInfNFe.nivelIdentacao;
    // Uses the decision stored with the mark, not the present nProt, because the nfeProc opening
    // lies in the text that was kept. A protocol number that arrives after a GerarXml without one
    // needs a full GerarXml to get its wrapper.
    GerarAposInfNFe(FFimInfNFe.comProtocolo);
    return Gerador.ListaDeAlertas.empty();
}

// Writes everything that follows infNFe, in the order supplement, signature, closing NFe,
// protocol, closing nfeProc. It expects the NFe group to be open and, when comProtocolo is true,
// nfeProc around it; both callers see to that.
void TNFeW::GerarAposInfNFe(bool comProtocolo) {
    if (!NFe.infNFeSupl.qrCode.empty()) {
        Gerador.wGrupo("infNFeSupl");
        const std::string &qr = NFe.infNFeSupl.qrCode;
        // A QR code address may join its parameters with "&", which is not allowed bare in XML
        // text, so it is wrapped in CDATA. The form with "?p=" is written without the wrapper.
        const std::string texto = qr.find("?p=") != std::string::npos ? qr : "<![CDATA[" + qr + "]]>";
        Gerador.wCampo(tcStr, "ZX02", "qrCode", 100, 600, 1, texto,
                       "Texto com o QR-Code impresso no DANFE NFC-e", false);
        if (Versao() >= 4)
            Gerador.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                           "URL de consulta por chave de acesso", false);
        Gerador.wGrupo("/infNFeSupl");
    }

    const TSignature &sig = NFe.signature;
    bool assinar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case taNunca:
        break;
    case taSempre:
        assinar = true;
        break;
    case taSomenteSeAssinada:
        // All three parts are needed to count as signed. A signature holding only some of them is
        // written neither under this option nor under the next one, which asks for all three to be
        // empty.
        assinar = !sig.DigestValue.empty() && !sig.SignatureValue.empty() && !sig.X509Certificate.empty();
        break;
    case taSomenteParaNaoAssinada:
        assinar = sig.DigestValue.empty() && sig.SignatureValue.empty() && sig.X509Certificate.empty();
        break;
    }
    if (assinar) {
        // Rebuilt from the Id on each run, since a changed number or series gives another key and
        // the reference has to point to the infNFe of this text. ExtrairDigitos strips the "NFe"
        // prefix, which is then put back behind the "#".
        NFe.signature.URI = "#NFe" + ExtrairDigitos(NFe.infNFe.ID);
        // The signature has a generator of its own, so the indentation choice is copied before it
        // writes; its finished text is then inserted into this one.
        NFe.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        NFe.signature.GerarXML();
        Gerador.wTexto(NFe.signature.Gerador.ArquivoFormatoXML);
    }
    Gerador.wGrupo("/NFe");

    if (comProtocolo) {
        const TProcNFe &p = NFe.procNFe;
        std::string dhRecbto = FormatarDataHora("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto);
        // Up to layout 3.00 the receipt time is written in its 19 characters; from 3.10 the offset
        // of the issuer's state at that moment follows it.
        if (Versao() >= 3.1)
            dhRecbto += ObterFusoHorario(CodigoUFParaSigla(NFe.Ide.cUF), p.dhRecbto);
        // The protocol is put together by hand and inserted as one piece of text, so its fields
        // pass through none of the size checks and alerts that wCampo gives the others.
        std::string prot = "<protNFe " + NFe.infNFe.VersaoStr() + "><infProt>";
        prot += "<tpAmb>" + TipoAmbienteParaTexto(p.tpAmb) + "</tpAmb>";
        prot += "<verAplic>" + p.verAplic + "</verAplic>";
        prot += "<chNFe>" + p.chNFe + "</chNFe>";
        prot += "<dhRecbto>" + dhRecbto + "</dhRecbto>";
        prot += "<nProt>" + p.nProt + "</nProt>";
        prot += "<digVal>" + p.digVal + "</digVal>";
        prot += "<cStat>" + std::to_string(p.cStat) + "</cStat>";
        prot += "<xMotivo>" + p.xMotivo + "</xMotivo>";
        // Either a positive code or a text brings out both tags, so cMsg and xMsg appear as a pair
        // or not at all. A text alone comes out with the number held in cMsg.
        if (p.cMsg > 0 || !p.xMsg.empty())
            prot += "<cMsg>" + std::to_string(p.cMsg) + "</cMsg><xMsg>" + p.xMsg + "</xMsg>";
        prot += "</infProt></protNFe>";
        Gerador.wTexto(prot);
        Gerador.wGrupo("/nfeProc");
    }
}

// The order of these calls is the order of the elements in infNFe, which the layout fixes as a
// sequence; moving a call yields a document that the schema rejects. Optional groups mostly test
// their own content and return without writing.
void TNFeW::GerarInfNFe() {
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    // Only model 65 may go without a recipient, and only when it has no CNPJ or CPF, no foreign id
    // and an address UF other than "EX". Any other model writes dest even when it is empty, so
    // that the missing fields show up as alerts.
    if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Dest.EnderDest.UF == "EX" ||
        NFe.Ide.modelo != 65)
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // Payments came with layout 3 for models other than 55 and with layout 4 for all of them: a
    // model 65 note in 3.10 gets the group, a model 55 note in 3.10 does not.
    if ((Versao() >= 3 && NFe.Ide.modelo != 55) || Versao() >= 4)
        GerarPag();
    if (Versao() >= 4)
        GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (Versao() >= 4)
        GerarInfRespTec();
}

// ---------------------------------------------------------------- identification and parties

void TNFeW::GerarIde() {
    const TIde &ide = NFe.Ide;
    Gerador.wGrupo("ide", "B01");
    Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
    // Field checks run beside the writing, here and in the groups below: the value goes into the
    // XML as it is and the alert records the problem, so one run can report several mistakes.
    if (!ValidarCodigoUF(ide.cUF))
        Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", kMsgInvalido);
    // Taken from the Id and not from ide.cNF, so the element repeats the code inside the access
    // key. The zeros keep it at 8 digits: a code of 123 is written as 00000123.
    Gerador.wCampo(tcStr, "B03", "cNF", 8, 8, 1, InteiroComZeros(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
                   "Código numérico que compõe a chave de acesso");
    Gerador.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da natureza da operação");
    // Up to layout 3.10 the payment indicator belongs to the identification; from 4.00 GerarPag
    // writes it for each payment instead.
    if (Versao() < 4)
        Gerador.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaTexto(ide.indPag),
                       "Indicador da forma de pagamento");
    Gerador.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Código do modelo do documento fiscal");
    Gerador.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do documento fiscal");
    Gerador.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do documento fiscal");
    // From layout 3 a single element holds date, time and offset; earlier layouts keep the date
    // and the exit time in separate elements without an offset. The exit date-time is limited to
    // model 55 and to a date that was filled in, as 0 stands for no date.
    if (Versao() >= 3) {
        Gerador.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi, ide.FusoEmi),
                       "Data e hora de emissão do documento fiscal");
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            Gerador.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt, ide.FusoSaiEnt),
                           "Data e hora de saída ou entrada da mercadoria");
    } else {
        Gerador.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão do documento fiscal");
        Gerador.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt,
                       "Data de saída ou entrada da mercadoria");
        // The exit time has a meaning only together with an exit date, so it is tried only when
        // the date is set.
        if (ide.dSaiEnt > 0)
            Gerador.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                           "Hora de saída ou entrada da mercadoria");
    }
    Gerador.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaTexto(ide.tpNF), "Tipo do documento fiscal");
    if (Versao() >= 3)
        Gerador.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaTexto(ide.idDest),
                       "Identificador de local de destino da operação");
    Gerador.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do município do fato gerador");
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        Gerador.wAlerta("B12", "cMunFG", "Código do município do fato gerador", kMsgInvalido);
    // The place of the referenced documents moved between layouts: here, after the city, before
    // layout 3, and at the end of ide from 3 on. The two tests exclude each other, so the groups
    // are written once.
    if (Versao() < 3)
        GerarNFref();
    Gerador.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaTexto(ide.tpImp),
                   "Formato de impressão do DANFE");
    Gerador.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaTexto(ide.tpEmis),
                   "Forma de emissão da NF-e");
    Gerador.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Dígito verificador da chave de acesso");
    Gerador.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ide.tpAmb),
                   "Identificação do ambiente");
    Gerador.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NF-e");
    if (Versao() >= 3) {
        Gerador.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaTexto(ide.indFinal),
                       "Indica operação com consumidor final");
        Gerador.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaTexto(ide.indPres),
                       "Indicador de presença do comprador");
    }
    if (Versao() >= 4)
        Gerador.wCampo(tcStr, "B25c", "indIntermed", 1, 1, 0, IndIntermedToStr(ide.indIntermed),
                       "Indicador de intermediador/marketplace");
    Gerador.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaTexto(ide.procEmi),
                   "Processo de emissão");
    Gerador.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");
    // Either the moment or the reason of the contingency brings out both fields as mandatory, so
    // that filling only one of them is reported by an alert about the other.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        if (Versao() >= 3)
            Gerador.wCampo(tcStr, "B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont, ide.FusoCont),
                           "Data e hora de entrada em contingência");
        else
            Gerador.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, DataHoraParaTextoXML(ide.dhCont),
                           "Data e hora de entrada em contingência");
        Gerador.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                       "Justificativa da entrada em contingência");
    }
    if (Versao() >= 3)
        GerarNFref();
    Gerador.wGrupo("/ide");
}

void TNFeW::GerarNFref() {
    const int n = static_cast<int>(NFe.Ide.NFref.Count());
    // Each item opens its own NFref. The kinds of reference are tested one after another and not
    // as alternatives, so an item is expected to have just one of them filled. A number of 0 or an
    // empty key or nCOO means that kind is not in use.
    for (int i = 0; i < n; ++i) {
        Gerador.wGrupo("NFref", "B12a");
        const TNFrefCollectionItem &r = NFe.Ide.NFref[i];
        if (!r.refNFe.empty())
            GerarRefNFe(i);
        if (r.RefNF.nNF > 0)
            GerarRefNF(i);
        if (r.RefNFP.nNF > 0)
            GerarRefNFP(i);
        if (!r.refCTe.empty())
            GerarRefCTe(i);
        if (!r.RefECF.nCOO.empty())
            GerarRefECF(i);
        Gerador.wGrupo("/NFref");
    }
    wLimite("B12a", "NFref", "Quantidade de Documento Fiscal", n, 500);
}

void TNFeW::GerarRefNFe(int i) {
    const std::string &chave = NFe.Ide.NFref[i].refNFe;
    // The key is written as digits only, so separators in the model do not reach the XML, while
    // the check below receives the text as the model holds it.
    Gerador.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, ExtrairDigitos(chave),
                   "Chave de acesso da NF-e referenciada");
    if (!ValidarChaveAcesso(chave))
        Gerador.wAlerta("B13", "refNFe", "Chave de acesso da NF-e referenciada", kMsgInvalido);
}

void TNFeW::GerarRefNF(int i) {
    const TRefNF &r = NFe.Ide.NFref[i].RefNF;
    Gerador.wGrupo("refNF", "B14");
    Gerador.wCampo(tcInt, "B15", "cUF", 2, 2, 1, r.cUF, "Código da UF do emitente");
    if (!ValidarCodigoUF(r.cUF))
        Gerador.wAlerta("B15", "cUF", "Código da UF do emitente", kMsgInvalido);
    Gerador.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e mês de emissão");
    if (!ValidarAnoMes(r.AAMM))
        Gerador.wAlerta("B16", "AAMM", "Ano e mês de emissão", "Periodo inválido");
    Gerador.wCampoCNPJCPF("B17", "B17", r.CNPJ);
    Gerador.wCampo(tcInt, "B18", "mod", 2, 2, 1, r.modelo, "Modelo do documento fiscal");
    // The check gets the layout version as well as the model, because the version takes part in
    // deciding which referenced models are accepted.
    if (!ValidarModeloReferenciado(r.modelo, Versao()))
        Gerador.wAlerta("B18", "mod", "Modelo do documento fiscal", "Modelo de documento inválido");
    Gerador.wCampo(tcInt, "B19", "serie", 1, 3, 1, r.serie, "Série do documento fiscal");
    Gerador.wCampo(tcInt, "B20", "nNF", 1, 9, 1, r.nNF, "Número do documento fiscal");
    Gerador.wGrupo("/refNF");
}

void TNFeW::GerarRefNFP(int i) {
    const TRefNFP &r = NFe.Ide.NFref[i].RefNFP;
    Gerador.wGrupo("refNFP", "B20a");
    Gerador.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, r.cUF, "Código da UF do emitente");
    if (!ValidarCodigoUF(r.cUF))
        Gerador.wAlerta("B20b", "cUF", "Código da UF do emitente", kMsgInvalido);
    Gerador.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e mês de emissão");
    if (!ValidarAnoMes(r.AAMM))
        Gerador.wAlerta("B20c", "AAMM", "Ano e mês de emissão", "Periodo inválido");
    Gerador.wCampoCNPJCPF("B20d", "B20e", r.CNPJCPF);
    Gerador.wCampo(tcStr, "B20f", "IE", 1, 14, 1, r.IE, "IE do emitente");
    // This record keeps the model as text, unlike refNF where it is a number. strtol gives 0 for a
    // text without digits, so a bad value arrives at the field as 0.
    Gerador.wCampo(tcInt, "B20f", "mod", 2, 2, 1, std::strtol(r.modelo.c_str(), nullptr, 10),
                   "Modelo do documento fiscal");
    Gerador.wCampo(tcInt, "B20g", "serie", 1, 3, 1, r.serie, "Série do documento fiscal");
    Gerador.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, r.nNF, "Número do documento fiscal");
    Gerador.wGrupo("/refNFP");
}

void TNFeW::GerarRefCTe(int i) {
    const std::string &chave = NFe.Ide.NFref[i].refCTe;
    Gerador.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, ExtrairDigitos(chave),
                   "Chave de acesso do CT-e referenciado");
    if (!ValidarChaveAcesso(chave))
        Gerador.wAlerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", kMsgInvalido);
}

void TNFeW::GerarRefECF(int i) {
    const TRefECF &r = NFe.Ide.NFref[i].RefECF;
    Gerador.wGrupo("refECF", "B20j");
    Gerador.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaTexto(r.modelo), "Modelo do documento fiscal");
    // Both ECF numbers are held as text and written as integers, so leading zeros in the model are
    // not carried over by the conversion itself.
    Gerador.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, std::strtol(r.nECF.c_str(), nullptr, 10),
                   "Número de ordem do ECF");
    Gerador.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, std::strtol(r.nCOO.c_str(), nullptr, 10),
                   "Número do contador de ordem de operação");
    Gerador.wGrupo("/refECF");
}

void TNFeW::AjustarMunicipioUF(int &cMun, std::string &xMun, std::string &UF, int cPais) const {
    // Country code 1058 leaves the address untouched. Any other code, an unset 0 as well, replaces
    // city and state with 9999999, "EXTERIOR" and "EX". The arguments are changed in place, so
    // callers pass copies and keep the model as it was.
    if (cPais != 1058) {
        cMun = 9999999;
        xMun = "EXTERIOR";
        UF = "EX";
    }
    // The city lookup of NormatizarMunicipios has no table on this system yet: with the option on,
    // codes and names pass as held.
}

void TNFeW::GerarEmit() {
    const TEmit &e = NFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02a", e.CNPJCPF);
    Gerador.wCampo(tcStr, "C03", "xNome", 2, 60, 1, e.xNome, "Razão social ou nome do emitente");
    Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
    GerarEnderEmit();
    // "ISENTO" is the one word accepted here and must be matched in full; any other content is
    // reduced to its digits. The minimum size of 0 with a mandatory occurrence lets the tag go out
    // empty.
    Gerador.wCampo(tcStr, "C17", "IE", 0, 14, 1, e.IE == "ISENTO" ? e.IE : ExtrairDigitos(e.IE),
                   "Inscrição estadual do emitente");
    Gerador.wCampo(tcStr, "C18", "IEST", 2, 14, 0, e.IEST, "Inscrição estadual do substituto tributário");
    Gerador.wCampo(tcStr, "C19", "IM", 1, 15, 0, e.IM, "Inscrição municipal");
    // The CNAE accompanies the municipal registration: without an IM it is left out even when it
    // is filled in the model.
    if (!e.IM.empty())
        Gerador.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, e.CNAE, "CNAE fiscal");
    if (Versao() >= 2)
        Gerador.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTParaTexto(e.CRT), "Código de regime tributário");
    Gerador.wGrupo("/emit");
}

void TNFeW::GerarEnderEmit() {
    const TenderEmit &a = NFe.Emit.EnderEmit;
    // Local copies, since AjustarMunicipioUF writes to its arguments and the model must keep the
    // values that the caller gave.
    int cMun = a.cMun;
    std::string xMun = a.xMun, UF = a.UF;
    // The issuer is treated as domestic whatever its cPais says: the fixed 1058 makes the call
    // leave city and state alone, and the same number is written as cPais below.
    AjustarMunicipioUF(cMun, xMun, UF, 1058);
    Gerador.wGrupo("enderEmit", "C05");
    Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    Gerador.wCampo(tcStr, "C07", "nro", 1, 60, 1, a.nro, "Número");
    Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
    Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro");
    Gerador.wCampo(tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código do município");
    if (!ValidarCodigoMunicipio(cMun))
        Gerador.wAlerta("C10", "cMun", "Código do município", kMsgInvalido);
    Gerador.wCampo(tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Gerador.wCampo(tcStr, "C12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarSiglaUF(UF))
        Gerador.wAlerta("C12", "UF", "Sigla da UF", kMsgInvalido);
    Gerador.wCampo(tcInt, "C13", "CEP", 8, 8, 1, a.CEP, "Código do CEP");
    Gerador.wCampo(tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do país");
    Gerador.wCampo(tcStr, "C15", "xPais", 1, 60, 0, a.xPais, "Nome do país");
    Gerador.wCampo(tcStr, "C16", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    Gerador.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
    const TAvulsa &a = NFe.Avulsa;
    // The CNPJ decides for the whole group: without it the other fields of Avulsa are ignored,
    // even when they are filled.
    if (!Preenchido(a.CNPJ))
        return;
    Gerador.wGrupo("avulsa", "D01");
    Gerador.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ do órgão emitente");
    Gerador.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Órgão emitente");
    Gerador.wCampo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    Gerador.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    Gerador.wCampo(tcStr, "D06", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    Gerador.wCampo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!ValidarSiglaUF(a.UF))
        Gerador.wAlerta("D07", "UF", "Sigla da UF", kMsgInvalido);
    Gerador.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do documento de arrecadação");
    Gerador.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão do documento de arrecadação");
    Gerador.wCampoNumero(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR, "Valor total do documento de arrecadação");
    Gerador.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição fiscal emitente");
    Gerador.wCampo(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do documento de arrecadação");
    Gerador.wGrupo("/avulsa");
}

void TNFeW::GerarDest() {
    // Not const, unlike most of the writers, because layouts before 3.10 set indIEDest in the
    // model further down.
    TDest &d = NFe.Dest;
    const bool mod55 = NFe.Ide.modelo == 55;
    Gerador.wGrupo("dest", "E01");
    if (Versao() >= 3) {
        // A foreign id, or a country that is set and is not 1058, selects idEstrangeiro in place
        // of CNPJ or CPF. It is mandatory with a minimum size of 0, so a foreigner without any
        // document still gets an empty tag. A country of 0 counts as domestic here.
        if (!d.idEstrangeiro.empty() || (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058))
            Gerador.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                           "Identificação do destinatário no exterior");
        else
            Gerador.wCampoCNPJCPF("E02", "E03", d.CNPJCPF, mod55);
    } else {
        Gerador.wCampoCNPJCPF("E02", "E03", d.CNPJCPF);
    }
    // Outside production the recipient's real name is replaced by the fixed text, whatever the
    // model holds. The model itself is not changed, so the same note can later be written for
    // production.
    const std::string xNome = NFe.Ide.tpAmb != taProducao
                                  ? std::string("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                                  : d.xNome;
    Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, mod55 ? 1 : 0, xNome,
                   "Razão social ou nome do destinatário");
    if (mod55 || !d.EnderDest.xLgr.empty())
        GerarEnderDest();
    // Older layouts have no indicator element, so the model is set to "contributor" and the IE
    // rule below then treats the recipient as one. This overwrites a value given by the caller and
    // stays in the model after the run.
    if (Versao() < 3.1)
        d.indIEDest = inContribuinte;
    else
        Gerador.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestParaTexto(d.indIEDest),
                       "Indicador da IE do destinatário");
    // An exempt recipient gets no IE tag. Others get one when an IE is held, and before layout 3
    // even when it is empty, as an empty tag.
    if (d.indIEDest != inIsento && (!d.IE.empty() || Versao() < 3)) {
        if (d.IE.empty() || d.IE == "ISENTO")
            Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, d.IE, "Inscrição estadual do destinatário");
        else if (!(NFe.Ide.modelo == 65 && Aparar(d.IE).empty()))
            Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, ExtrairDigitos(d.IE),
                           "Inscrição estadual do destinatário");
    }
    Gerador.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
    Gerador.wCampo(tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição municipal do tomador do serviço");
    Gerador.wCampo(tcStr, "E19", "email", 1, 60, 0, d.Email, "E-mail");
    Gerador.wGrupo("/dest");
}

void TNFeW::GerarEnderDest() {
    const TenderDest &a = NFe.Dest.EnderDest;
    int cMun = a.cMun;
    std::string xMun = a.xMun, UF = a.UF;
    // Here the recipient's own country counts, so a foreign address is written with the
    // substitutes for city and state, and the checks below look at those adjusted copies and not
    // at the model.
    AjustarMunicipioUF(cMun, xMun, UF, a.cPais);
    Gerador.wGrupo("enderDest", "E05");
    Gerador.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    Gerador.wCampo(tcStr, "E07", "nro", 1, 60, 1, a.nro, "Número");
    Gerador.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
    Gerador.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, a.xBairro, "Bairro");
    Gerador.wCampo(tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código do município");
    if (!ValidarCodigoMunicipio(cMun))
        Gerador.wAlerta("E10", "cMun", "Código do município", kMsgInvalido);
    Gerador.wCampo(tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Gerador.wCampo(tcStr, "E12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarSiglaUF(UF))
        Gerador.wAlerta("E12", "UF", "Sigla da UF", kMsgInvalido);
    Gerador.wCampo(tcInt, "E13", "CEP", 8, 8, 0, a.CEP, "Código do CEP");
    Gerador.wCampo(tcInt, "E14", "cPais", 2, 4, 0, a.cPais, "Código do país");
    // The code is checked only when one was given, because cPais is optional. Any result of the
    // check other than 1 raises the alert.
    if (a.cPais > 0 && ValidarCodigoPais(a.cPais) != 1)
        Gerador.wAlerta("E14", "cPais", "Código do país", kMsgInvalido);
    Gerador.wCampo(tcStr, "E15", "xPais", 2, 60, 0, a.xPais, "Nome do país");
    Gerador.wCampo(tcStr, "E16", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    Gerador.wGrupo("/enderDest");
}

namespace {

// Pick-up and delivery places share their elements; only the layout codes' letter differs.
void GerarLocal(TGerador &g, const TLocal &l, char letra, const char *grupo, int cMun,
                const std::string &xMun, const std::string &UF) {
    // Builds the layout code from the letter of the place: 'F' with "02a" gives "F02a" for the
    // pick-up, 'G' gives "G02a" for the delivery.
    auto id = [letra](const char *resto) { return std::string(1, letra) + resto; };
    g.wGrupo(grupo, id("01"));
    g.wCampoCNPJCPF(id("02"), id("02a"), l.CNPJCPF, true, false);
    g.wCampo(tcStr, id("02b"), "xNome", 2, 60, 0, l.xNome, "Razão social ou nome");
    g.wCampo(tcStr, id("03"), "xLgr", 2, 60, 1, l.xLgr, "Logradouro");
    g.wCampo(tcStr, id("04"), "nro", 1, 60, 1, l.nro, "Número");
    g.wCampo(tcStr, id("05"), "xCpl", 1, 60, 0, l.xCpl, "Complemento");
    g.wCampo(tcStr, id("06"), "xBairro", 1, 60, 1, l.xBairro, "Bairro");
    g.wCampo(tcInt, id("07"), "cMun", 1, 7, 1, cMun, "Código do município");
    if (!ValidarCodigoMunicipio(cMun))
        g.wAlerta(id("07"), "cMun", "Código do município", kMsgInvalido);
    g.wCampo(tcStr, id("08"), "xMun", 2, 60, 1, xMun, "Nome do município");
    g.wCampo(tcStr, id("09"), "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarSiglaUF(UF))
        g.wAlerta(id("09"), "UF", "Sigla da UF", kMsgInvalido);
    g.wCampo(tcInt, id("10"), "CEP", 8, 8, 0, l.CEP, "Código do CEP");
    g.wCampo(tcInt, id("11"), "cPais", 2, 4, 0, l.cPais, "Código do país");
    if (l.cPais > 0 && ValidarCodigoPais(l.cPais) != 1)
        g.wAlerta(id("11"), "cPais", "Código do país", kMsgInvalido);
    g.wCampo(tcStr, id("12"), "xPais", 2, 60, 0, l.xPais, "Nome do país");
    g.wCampo(tcStr, id("13"), "fone", 6, 14, 0, ExtrairDigitos(l.fone), "Telefone");
    g.wCampo(tcStr, id("14"), "email", 1, 60, 0, l.Email, "E-mail");
    // "ISENTO" is written as it stands and as mandatory. Anything else is cut to its digits and is
    // optional, so an empty registration leaves no tag.
    if (l.IE == "ISENTO")
        g.wCampo(tcStr, id("15"), "IE", 0, 14, 1, l.IE, "Inscrição estadual");
    else
        g.wCampo(tcStr, id("15"), "IE", 2, 14, 0, ExtrairDigitos(l.IE), "Inscrição estadual");
    // The closing name is made from the same string as the opening, so the two cannot drift apart
    // between retirada and entrega.
    g.wGrupo(std::string("/") + grupo);
}

} // namespace

void TNFeW::GerarRetirada() {
    const TRetirada &r = NFe.Retirada;
    // The street decides whether the place exists; a city or document without a street does not
    // bring out the group.
    if (!Preenchido(r.xLgr))
        return;
    int cMun = r.cMun;
    std::string xMun = r.xMun, UF = r.UF;
    // Works on copies and follows the country of the issuer, not the one held in the pick-up place
    // itself.
    AjustarMunicipioUF(cMun, xMun, UF, NFe.Emit.EnderEmit.cPais);
    GerarLocal(Gerador, r, 'F', "retirada", cMun, xMun, UF);
}

void TNFeW::GerarEntrega() {
    const TEntrega &e = NFe.Entrega;
    if (!Preenchido(e.xLgr))
        return;
    GerarLocal(Gerador, e, 'G', "entrega", e.cMun, e.xMun, e.UF);
}

void TNFeW::GerarAutXML() {
    const int n = static_cast<int>(NFe.autXML.Count());
    for (int i = 0; i < n; ++i) {
        Gerador.wGrupo("autXML", "G50");
        Gerador.wCampoCNPJCPF("G51", "G52", NFe.autXML[i].CNPJCPF);
        Gerador.wGrupo("/autXML");
    }
    // The loop has already written all the entries; the limit adds an alert from the eleventh on
    // but removes nothing.
    wLimite("G50", "autXML", "", n, 10);
}

// ---------------------------------------------------------------- items and products

void TNFeW::GerarDet() {
    const int n = static_cast<int>(NFe.Det.Count());
    for (int i = 0; i < n; ++i) {
        // Taken without const because the writers called from here may complete the item, for
        // example with "SEM GTIN" or a default cEnq.
        TDetCollectionItem &d = NFe.Det[i];
        // The number comes from the item's own nItem and not from the loop index, so the caller is
        // responsible for numbering the items in order and without repeats.
        Gerador.wGrupo("det nItem=\"" + std::to_string(d.Prod.nItem) + "\"", "H01");
        GerarProd(i);
        GerarImposto(i);
        // The returned-goods group exists only with a positive percentage. Its place is fixed:
        // after imposto and before infAdProd.
        if (Pos(d.pDevol))
            GerarImpostoDevol(i);
        Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, d.infAdProd,
                       "Informações adicionais do produto");
        Gerador.wGrupo("/det");
    }
    wLimite("H02", "nItem", "Numero do item", n, 990);
}

void TNFeW::GerarProd(int i) {
    TProd &p = NFe.Det[i].Prod;
    const double v = Versao();
    // An empty code and the literal "SEM GTIN" mean that the product has no GTIN and are not
    // checked. For the rest, an empty answer from ValidarDocumentoGTIN means valid and any other
    // answer becomes the text of the alert.
    auto alertaGTIN = [this](const char *ID, const char *TAG, const std::string &gtin) {
        if (gtin.empty() || gtin == "SEM GTIN")
            return;
        const std::string erro = LimitarPaginaAnsi(ValidarDocumentoGTIN(gtin));
        if (!erro.empty())
            Gerador.wAlerta(ID, TAG, "Código de barras (GTIN)", erro);
    };
    Gerador.wGrupo("prod", "I01");
    Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    // From layout 4 a product without a barcode must say so. The text is stored in the model and
    // not just written, so it is still there after the run, even if the note is then written in an
    // older layout.
    if (v >= 4 && !Preenchido(p.cEAN))
        p.cEAN = "SEM GTIN";
    Gerador.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "GTIN (Global Trade Item Number) do produto");
    alertaGTIN("I03", "cEAN", p.cEAN);
    Gerador.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de barras próprio ou de terceiros");
    // In the test environment a consumer note carries the fixed description on item 1 only; the
    // items after it keep their own, and so does the model.
    const bool homologacao65 = p.nItem == 1 && NFe.Ide.tpAmb == taHomologacao && NFe.Ide.modelo == 65;
    Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1,
                   homologacao65 ? kXProdHomologacaoNFCe : std::string_view(p.xProd),
                   "Descrição do produto ou serviço");
    Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, v >= 2 ? 1 : 0, p.NCM, "Código NCM");
    // The code must have exactly 2 or 8 digits once punctuation is removed: "8471.30.12" counts 8
    // and passes, while 4 digits raise the alert. The text is written as held in either case.
    const size_t ncm = ExtrairDigitos(p.NCM).size();
    if (ncm != 2 && ncm != 8)
        Gerador.wAlerta("I05", "NCM", "Código NCM", kMsgInvalido);
    GerarNVE(i);
    if (v >= 4) {
        const std::string cest = ExtrairDigitos(p.CEST);
        // In layout 4 the scale indicator and the manufacturer's CNPJ depend on the CEST, so
        // without its digits none of the three is written. cBenef stands outside the test and does
        // not depend on it.
        if (!cest.empty()) {
            Gerador.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, cest,
                           "Código especificador da substituição tributária");
            Gerador.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, indEscalaToStr(p.indEscala),
                           "Indicador de escala relevante");
            Gerador.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab,
                           "CNPJ do fabricante da mercadoria");
        }
        Gerador.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de benefício fiscal na UF");
    } else {
        // Before layout 4 the CEST is a single optional field, without the companions that follow
        // it in the newer layout.
        Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, ExtrairDigitos(p.CEST),
                       "Código especificador da substituição tributária");
    }
    Gerador.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX TIPI");
    Gerador.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, ExtrairDigitos(p.CFOP), "CFOP");
    Gerador.wCampo(tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade comercial");
    Gerador.wCampoNumero(tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade comercial");
    // Unit prices carry up to ten decimals from layout 2 and four before it, so that quantity
    // times price can come close enough to the rounded total. The taxable unit price below follows
    // the same rule.
    Gerador.wCampoNumero(v >= 2 ? tcDe10 : tcDe4, "I10a", "vUnCom", 0, 21, 1, p.vUnCom,
                         "Valor unitário de comercialização");
    Gerador.wCampoNumero(tcDe2, "I11", "vProd", 0, 15, 1, p.vProd,
                         "Valor total bruto dos produtos ou serviços");
    if (v >= 4 && !Preenchido(p.cEANTrib))
        p.cEANTrib = "SEM GTIN";
    Gerador.wCampo(tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "GTIN da unidade tributável");
    alertaGTIN("I12", "cEANTrib", p.cEANTrib);
    Gerador.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib,
                   "Código de barras da unidade tributável");
    Gerador.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade tributável");
    Gerador.wCampoNumero(tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade tributável");
    Gerador.wCampoNumero(v >= 2 ? tcDe10 : tcDe4, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib,
                         "Valor unitário de tributação");
    Gerador.wCampoNumero(tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor total do frete");
    Gerador.wCampoNumero(tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor total do seguro");
    Gerador.wCampoNumero(tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
    Gerador.wCampoNumero(tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras despesas acessórias");
    if (v >= 2)
        Gerador.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaTexto(p.IndTot),
                       "Indica se o valor do item compõe o total da NF-e");
    GerarDI(i);
    GerarDetExport(i);
    Gerador.wCampo(tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Número do pedido de compra");
    Gerador.wCampo(tcStr, "I31", "nItemPed", 1, 6, 0, ExtrairDigitos(p.nItemPed), "Item do pedido de compra");
    Gerador.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de controle da FCI");
    // Batch tracking is a group of its own from layout 4; in the earlier layouts the batch fields
    // are written inside med by GerarMed.
    if (v >= 4)
        GerarRastro(i);
    // The specific products have different keys for being present: a chassis for vehicles, a
    // positive ANP code for fuel. Medicines and weapons are lists and write nothing when they are
    // empty.
    if (Preenchido(p.veicProd.chassi))
        GerarVeicProd(i);
    GerarMed(i);
    GerarArma(i);
    if (p.comb.cProdANP > 0)
        GerarComb(i);
    Gerador.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
    // Checked only when filled, since the field is optional and an empty number would otherwise
    // raise an alert on ordinary products.
    if (Preenchido(p.nRECOPI) && !ValidarRECOPI(p.nRECOPI))
        Gerador.wAlerta("L109", "nRECOPI", "Número do RECOPI", kMsgInvalido);
    Gerador.wGrupo("/prod");
}

void TNFeW::GerarNVE(int i) {
    const TNVECollection &lista = NFe.Det[i].Prod.NVE;
    for (const auto &item_ : lista) {
        const auto &item = *item_;
        Gerador.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, item.NVE,
                       "Nomenclatura de valor aduaneiro e estatística");
        // Runs for every entry of the list, an empty one included, although the field itself is
        // optional: an entry without content is expected to be absent from the list.
        if (!ValidarNVE(item.NVE))
            Gerador.wAlerta("I05a", "NVE", "Nomenclatura de valor aduaneiro e estatística", kMsgInvalido);
    }
    wLimite("I05a", "NVE", "Numero do item", static_cast<int>(lista.Count()), 8);
}

void TNFeW::GerarDI(int i) {
    const TDICollection &lista = NFe.Det[i].Prod.DI;
    // Goes by index, because GerarAdi finds the additions of this declaration through the pair i
    // and j.
    for (int j = 0; j < static_cast<int>(lista.Count()); ++j) {
        const TDICollectionItem &di = lista[j];
        Gerador.wGrupo("DI", "I18");
        Gerador.wCampo(tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Número do documento de importação");
        Gerador.wCampo(tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro do documento de importação");
        Gerador.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de desembaraço");
        Gerador.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "UF onde ocorreu o desembaraço");
        if (!ValidarSiglaUF(di.UFDesemb))
            Gerador.wAlerta("I22", "UFDesemb", "UF onde ocorreu o desembaraço", kMsgInvalido);
        Gerador.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do desembaraço aduaneiro");
        if (Versao() >= 3) {
            Gerador.wCampo(tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspParaTexto(di.tpViaTransp),
                           "Via de transporte internacional");
            // The AFRMM amount is mandatory for sea transport and optional for the other ways, so
            // only a sea shipment writes it when it is zero.
            Gerador.wCampoNumero(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0,
                                 di.vAFRMM, "Valor da AFRMM");
            Gerador.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioParaTexto(di.tpIntermedio),
                           "Forma de importação quanto à intermediação");
            Gerador.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ do adquirente ou encomendante");
            Gerador.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro,
                           "UF do adquirente ou encomendante");
            // The state of the third party is optional, so it is checked only when given, unlike
            // UFDesemb above, which is always checked.
            if (!di.UFTerceiro.empty() && !ValidarSiglaUF(di.UFTerceiro))
                Gerador.wAlerta("I23e", "UFTerceiro", "UF do adquirente ou encomendante", kMsgInvalido);
        }
        Gerador.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        GerarAdi(i, j);
        Gerador.wGrupo("/DI");
    }
    wLimite("I18", "DI", "Numero do item", static_cast<int>(lista.Count()), 100);
}

void TNFeW::GerarAdi(int i, int j) {
    const TAdiCollection &lista = NFe.Det[i].Prod.DI[j].adi;
    for (const auto &a_ : lista) {
        const auto &a = *a_;
        Gerador.wGrupo("adi", "I25");
        Gerador.wCampo(tcInt, "I26", "nAdicao", 1, 3, 0, a.nAdicao, "Número da adição");
        Gerador.wCampo(tcInt, "I27", "nSeqAdic", 1, 5, 1, a.nSeqAdi,
                       "Número sequencial do item dentro da adição");
        Gerador.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, a.cFabricante,
                       "Código do fabricante estrangeiro");
        Gerador.wCampoNumero(tcDe2, "I29", "vDescDI", 0, 15, 0, a.vDescDI, "Valor do desconto do item da DI");
        Gerador.wCampo(tcStr, "I29a", "nDraw", 1, 20, 0, a.nDraw, "Número do ato concessório de drawback");
        if (Preenchido(a.nDraw) && !ValidarDrawback(a.nDraw))
            Gerador.wAlerta("I29a", "nDraw", "Número do ato concessório de drawback", kMsgInvalido);
        Gerador.wGrupo("/adi");
    }
    wLimite("I25", "adi", "Numero do item", static_cast<int>(lista.Count()), 999);
}

void TNFeW::GerarDetExport(int i) {
    const TdetExportCollection &lista = NFe.Det[i].Prod.detExport;
    for (const auto &e_ : lista) {
        const auto &e = *e_;
        Gerador.wGrupo("detExport", "I50");
        Gerador.wCampo(tcStr, "I51", "nDraw", 1, 20, 0, e.nDraw, "Número do ato concessório de drawback");
        if (Preenchido(e.nDraw) && !ValidarDrawback(e.nDraw))
            Gerador.wAlerta("I51", "nDraw", "Número do ato concessório de drawback", kMsgInvalido);
        // The indirect export group appears when either the register or the key is present. Once
        // open, all three of its fields are mandatory, so giving only one of the two leads to
        // alerts about the other.
        if (!e.nRE.empty() || !e.chNFe.empty()) {
            Gerador.wGrupo("exportInd", "I52");
            Gerador.wCampo(tcStr, "I53", "nRE", 0, 12, 1, e.nRE, "Número do registro de exportação");
            if (!ValidarRegistroExportacao(e.nRE))
                Gerador.wAlerta("I53", "nRE", "Número do registro de exportação", kMsgInvalido);
            Gerador.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, ExtrairDigitos(e.chNFe),
                           "Chave de acesso da NF-e recebida para exportação");
            if (!ValidarChaveAcesso(e.chNFe))
                Gerador.wAlerta("I54", "chNFe", "Chave de acesso da NF-e recebida para exportação",
                                kMsgInvalido);
            Gerador.wCampoNumero(tcDe4, "I55", "qExport", 0, 15, 1, e.qExport,
                                 "Quantidade do item realmente exportado");
            Gerador.wGrupo("/exportInd");
        }
        Gerador.wGrupo("/detExport");
    }
    wLimite("I50", "detExport", "Numero do item", static_cast<int>(lista.Count()), 500);
}

void TNFeW::GerarRastro(int i) {
    const TRastroCollection &lista = NFe.Det[i].Prod.rastro;
    for (const auto &r_ : lista) {
        const auto &r = *r_;
        Gerador.wGrupo("rastro", "I80");
        Gerador.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do lote do produto");
        Gerador.wCampoNumero(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote, "Quantidade de produto no lote");
        Gerador.wCampo(tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação ou produção");
        Gerador.wCampo(tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
        Gerador.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de agregação");
        Gerador.wGrupo("/rastro");
    }
    wLimite("I80", "rastro", "Numero do item", static_cast<int>(lista.Count()), 500);
}

void TNFeW::GerarVeicProd(int i) {
    const TveicProd &v = NFe.Det[i].Prod.veicProd;
    // Layouts before 2.00 use other tag names for engine size and traction, CM3 and CMKG, with
    // exact sizes of 4 and 9, and do not have the last three fields.
    const bool antigo = Versao() < 2;
    Gerador.wGrupo("veicProd", "J01");
    Gerador.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, tpOPToStr(v.tpOP), "Tipo da operação");
    Gerador.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Chassi do veículo");
    Gerador.wCampo(tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do veículo");
    Gerador.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da cor");
    Gerador.wCampo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência do motor");
    if (antigo)
        Gerador.wCampo(tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
    else
        Gerador.wCampo(tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
    Gerador.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso líquido");
    Gerador.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso bruto");
    Gerador.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Serial");
    Gerador.wCampo(tcStr, "J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
    Gerador.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número do motor");
    if (antigo)
        Gerador.wCampo(tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade máxima de tração");
    else
        Gerador.wCampo(tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade máxima de tração");
    Gerador.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre eixos");
    Gerador.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano modelo de fabricação");
    Gerador.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de fabricação");
    Gerador.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de pintura");
    Gerador.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de veículo");
    Gerador.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    Gerador.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    Gerador.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, condVeicToStr(v.condVeic), "Condição do veículo");
    Gerador.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Código marca modelo");
    if (!antigo) {
        Gerador.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da cor DENATRAN");
        Gerador.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Capacidade máxima de lotação");
        Gerador.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

void TNFeW::GerarMed(int i) {
    const TmedCollection &lista = NFe.Det[i].Prod.med;
    const bool v4 = Versao() >= 4;
    for (const auto &m_ : lista) {
        const auto &m = *m_;
        Gerador.wGrupo("med", "K01");
        // From layout 4 the medicine is identified by its ANVISA code and the batch data moves to
        // rastro; before that the batch is written here. Only the maximum consumer price is common
        // to both.
        if (v4) {
            Gerador.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA,
                           "Código de produto da ANVISA");
            // A text of 6 characters can only be the word "ISENTO", so any other text of that size
            // is reported. A code of 13 characters is not examined here.
            if (m.cProdANVISA.size() == 6 && m.cProdANVISA != "ISENTO")
                Gerador.wAlerta("K01a", "cProdANVISA", "Código de produto da ANVISA", "Valor inválido.");
            Gerador.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao,
                           "Motivo da isenção da ANVISA");
        } else {
            Gerador.wCampo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do lote do medicamento");
            Gerador.wCampoNumero(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote, "Quantidade de produtos no lote");
            Gerador.wCampo(tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
            Gerador.wCampo(tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
        }
        Gerador.wCampoNumero(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço máximo ao consumidor");
        Gerador.wGrupo("/med");
    }
    // The limit follows the layout: one medicine per item from 4.00, up to 500 batches before. Two
    // entries on a 4.00 item are both written and give one alert.
    wLimite("K01", "med", "Numero do item", lista.Count(), v4 ? 1 : 500);
}

void TNFeW::GerarArma(int i) {
    const TarmaCollection &lista = NFe.Det[i].Prod.arma;
    for (const auto &a_ : lista) {
        const auto &a = *a_;
        Gerador.wGrupo("arma", "L01");
        Gerador.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, tpArmaToStr(a.tpArma),
                       "Indicador do tipo de arma de fogo");
        Gerador.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série da arma");
        Gerador.wCampo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Número de série do cano");
        Gerador.wCampo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa da arma");
        Gerador.wGrupo("/arma");
    }
    wLimite("L01", "arma", "Numero do item", static_cast<int>(lista.Count()), 500);
}

void TNFeW::GerarComb(int i) {
    const TComb &c = NFe.Det[i].Prod.comb;
    const double v = Versao();
    Gerador.wGrupo("comb", "L01");
    Gerador.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código de produto da ANP");
    if (v >= 4) {
        Gerador.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        // The composition percentages and the starting value are written for this single product
        // code; other fuels skip them even when they are filled in the model.
        if (c.cProdANP == 210203001) {
            // Exactly 100 goes out with two decimals and as optional; any other percentage goes
            // with four decimals and as mandatory, so a share of zero still shows. A mix of 60, 40
            // and 0 therefore writes all three tags.
            auto percentual = [this](const char *ID, const char *TAG, Currency p, const char *Descricao) {
                if (p == Currency(100))
                    Gerador.wCampoNumero(tcDe2, ID, TAG, 1, 7, 0, p, Descricao);
                else
                    Gerador.wCampoNumero(tcDe4, ID, TAG, 1, 7, 1, p, Descricao);
            };
            percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo");
            percentual("LA03b", "pGNn", c.pGNn, "Percentual de gás natural nacional");
            percentual("LA03c", "pGNi", c.pGNi, "Percentual de gás natural importado");
            Gerador.wCampoNumero(tcDe2, "LA03d", "vPart", 1, 15, 1, c.vPart, "Valor de partida");
        }
    } else {
        Gerador.wCampoNumero(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de gás natural");
    }
    if (Preenchido(c.CODIF))
        Gerador.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização CODIF");
    // Written for any quantity other than zero, a negative one included, where most of the other
    // optional amounts ask for a positive one.
    if (!Zero(c.qTemp))
        Gerador.wCampoNumero(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                             "Quantidade de combustível faturada à temperatura ambiente");
    // Tells whether any amount of the fuel ICMS groups of the old layouts is in use. It matters
    // only below layout 2, as the test that follows lets the newer ones pass first.
    const bool icmsAntigo = Pos(c.ICMS.vBCICMS) || Pos(c.ICMS.vICMS) || Pos(c.ICMS.vBCICMSST) ||
                            Pos(c.ICMS.vICMSST) || Pos(c.ICMSInter.vBCICMSSTDest) ||
                            Pos(c.ICMSInter.vICMSSTDest) || Pos(c.ICMSCons.vBCICMSSTCons) ||
                            Pos(c.ICMSCons.vICMSSTCons);
    // Two shapes of the group. From layout 2, or without old ICMS amounts, the state of
    // consumption stands directly in comb. A 1.x note with, say, a positive vICMS gets the
    // ICMSComb, ICMSInter and ICMSCons groups instead, and the state is then written inside
    // ICMSCons.
    if (v >= 2 || !icmsAntigo) {
        Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
        if (!ValidarSiglaUF(c.UFcons))
            Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", kMsgInvalido);
        GerarCIDE(i);
        if (c.encerrante.nBico > 0)
            GerarEncerrante(i);
    } else {
        GerarCIDE(i);
        GerarICMSComb(i);
        GerarICMSInter(i);
        GerarICMSCons(i);
    }
    Gerador.wGrupo("/comb");
}

void TNFeW::GerarCIDE(int i) {
    const TCIDE &c = NFe.Det[i].Prod.comb.CIDE;
    // Any one positive amount brings out the group with all three fields mandatory, so the other
    // two are written even at zero.
    if (!(Pos(c.qBCProd) || Pos(c.vAliqProd) || Pos(c.vCIDE)))
        return;
    Gerador.wGrupo("CIDE", "L105");
    Gerador.wCampoNumero(tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd,
                         "Base de cálculo da CIDE em quantidade");
    Gerador.wCampoNumero(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Alíquota da CIDE em reais");
    Gerador.wCampoNumero(tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE");
    Gerador.wGrupo("/CIDE");
}

void TNFeW::GerarEncerrante(int i) {
    const Tencerrante &e = NFe.Det[i].Prod.comb.encerrante;
    Gerador.wGrupo("encerrante", "LA11");
    Gerador.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número do bico");
    Gerador.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número da bomba");
    Gerador.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número do tanque");
    Gerador.wCampoNumero(tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
                         "Valor do encerrante no início do abastecimento");
    Gerador.wCampoNumero(tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
                         "Valor do encerrante no final do abastecimento");
    Gerador.wGrupo("/encerrante");
}

void TNFeW::GerarICMSComb(int i) {
    const TICMSComb &c = NFe.Det[i].Prod.comb.ICMS;
    Gerador.wGrupo("ICMSComb", "L109");
    wValor("L110", "vBCICMS", c.vBCICMS, 1, "Base de cálculo do ICMS");
    wValor("L111", "vICMS", c.vICMS, 1, "Valor do ICMS");
    wValor("L112", "vBCICMSST", c.vBCICMSST, 1, "Base de cálculo do ICMS ST");
    wValor("L113", "vICMSST", c.vICMSST, 1, "Valor do ICMS ST");
    Gerador.wGrupo("/ICMSComb");
}

void TNFeW::GerarICMSInter(int i) {
    const TICMSInter &c = NFe.Det[i].Prod.comb.ICMSInter;
    // Optional within the old layouts, unlike ICMSComb, which is written whenever that branch of
    // GerarComb is taken.
    if (!(Pos(c.vBCICMSSTDest) || Pos(c.vICMSSTDest)))
        return;
    Gerador.wGrupo("ICMSInter", "L114");
    wValor("L115", "vBCICMSSTDest", c.vBCICMSSTDest, 1, "Base de cálculo do ICMS ST da UF de destino");
    wValor("L116", "vICMSSTDest", c.vICMSSTDest, 1, "Valor do ICMS ST da UF de destino");
    Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarICMSCons(int i) {
    const TICMSCons &c = NFe.Det[i].Prod.comb.ICMSCons;
    if (!(Pos(c.vBCICMSSTCons) || Pos(c.vICMSSTCons) || Preenchido(c.UFcons)))
        return;
    Gerador.wGrupo("ICMSCons", "L117");
    wValor("L118", "vBCICMSSTCons", c.vBCICMSSTCons, 1, "Base de cálculo do ICMS ST da UF de consumo");
    wValor("L119", "vICMSSTCons", c.vICMSSTCons, 1, "Valor do ICMS ST da UF de consumo");
    Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    if (!ValidarSiglaUF(c.UFcons))
        Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", kMsgInvalido);
    Gerador.wGrupo("/ICMSCons");
}

// ---------------------------------------------------------------- PIS, COFINS and their ST groups

// What tells the four groups apart: tag names, IDs and descriptions. The ST groups carry no situation
// code and write one group for each way of computing given (rate on a base, amount per unit).
namespace detail {

// The fields are filled by name in the constants below, and designated initialisers must follow
// the order of declaration, so moving a field here means moving it in the constants too. The views
// point to string literals, which live as long as the program.
struct TagsPisCofins {
    bool st = false;
    std::string_view grupo = ""; // "PIS"
    // The situation groups: by rate, per unit, not taxed, other operations.
    std::string_view grupoAliq = "", grupoQtde = "", grupoNT = "", grupoOutr = "";
    std::string_view idGrupo = ""; // "Q01"
    std::string_view idAliq = "", idQtde = "", idNT = "", idOutr = "";
    std::string_view descGrupo = ""; // the group named in the alert of a rate given with an amount per unit
    std::string_view idCST = "", descCST = "";
    std::string_view aliquota = "", valor = ""; // "pPIS", "vPIS"
    std::string_view idVBC = "", descVBC = "", idAliquota = "", descAliquota = "";
    std::string_view idQBCProd = "", idVAliqProd = "", descVAliqProd = "";
    std::string_view idValorAliq = "", idValorQtde = "", descValor = "";
    std::string_view idIndSoma = "", tagIndSoma = "", descIndSoma = "";
};

// One of the four groups' values, whatever its record.
struct ValoresPisCofins {
    std::string cst;
    // At most one of these is set by ClassificarSituacao. With none set, GerarPisCofins falls back
    // to the "other operations" group. The ST records leave them all false, since they have no
    // situation code.
    bool aliquota = false, quantidade = false, naoTributado = false, outrasOperacoes = false;
    // The base and rate pair and the quantity and amount-per-unit pair are the two ways to compute
    // the tax; v is the resulting amount and is written with either of them.
    Currency vBC, p, v, qBCProd, vAliqProd;
    std::string indSoma; // empty: not written
};

} // namespace detail

namespace {

using detail::TagsPisCofins;
using detail::ValoresPisCofins;

constexpr TagsPisCofins kPIS{.grupo = "PIS",
                             .grupoAliq = "PISAliq",
                             .grupoQtde = "PISQtde",
                             .grupoNT = "PISNT",
                             .grupoOutr = "PISOutr",
                             .idGrupo = "Q01",
                             .idAliq = "Q02",
                             .idQtde = "Q03",
                             .idNT = "Q04",
                             .idOutr = "Q05",
                             .descGrupo = "PIS outras operações",
                             .idCST = "Q06",
                             .descCST = "Código de situação tributária do PIS",
                             .aliquota = "pPIS",
                             .valor = "vPIS",
                             .idVBC = "Q07",
                             .descVBC = "Valor da base de cálculo do PIS",
                             .idAliquota = "Q08",
                             .descAliquota = "Alíquota do PIS (em percentual)",
                             .idQBCProd = "Q10",
                             .idVAliqProd = "Q11",
                             .descVAliqProd = "Alíquota do PIS (em reais)",
                             .idValorAliq = "Q09",
                             .idValorQtde = "Q09",
                             .descValor = "Valor do PIS"};

constexpr TagsPisCofins kCOFINS{.grupo = "COFINS",
                                .grupoAliq = "COFINSAliq",
                                .grupoQtde = "COFINSQtde",
                                .grupoNT = "COFINSNT",
                                .grupoOutr = "COFINSOutr",
                                .idGrupo = "S01",
                                .idAliq = "S02",
                                .idQtde = "S03",
                                .idNT = "S04",
                                .idOutr = "S05",
                                .descGrupo = "COFINS outras operações",
                                .idCST = "S06",
                                .descCST = "Código de situação tributária do COFINS",
                                .aliquota = "pCOFINS",
                                .valor = "vCOFINS",
                                .idVBC = "S07",
                                .descVBC = "Valor da base de cálculo do COFINS",
                                .idAliquota = "S08",
                                .descAliquota = "Alíquota do COFINS (em percentual)",
                                .idQBCProd = "S09",
                                .idVAliqProd = "S10",
                                .descVAliqProd = "Alíquota do COFINS (em reais)",
                                .idValorAliq = "S11",
                                .idValorQtde = "S11",
                                .descValor = "Valor do COFINS"};

// The names and codes of the situation groups and of the CST stay empty, because the ST branch of
// GerarPisCofins returns before it could use them.
constexpr TagsPisCofins kPISST{.st = true,
                               .grupo = "PISST",
                               .idGrupo = "R01",
                               .descGrupo = "PIS substituição tributária",
                               .aliquota = "pPIS",
                               .valor = "vPIS",
                               .idVBC = "R02",
                               .descVBC = "Valor da base de cálculo do PIS ST",
                               .idAliquota = "R03",
                               .descAliquota = "Alíquota do PIS ST (em percentual)",
                               .idQBCProd = "R04",
                               .idVAliqProd = "R05",
                               .descVAliqProd = "Alíquota do PIS ST (em reais)",
                               .idValorAliq = "R06",
                               .idValorQtde = "R06",
                               .descValor = "Valor do PIS ST",
                               .idIndSoma = "R07",
                               .tagIndSoma = "indSomaPISST",
                               .descIndSoma = "Indica se o valor do PISST compõe o valor total da NF-e"};

constexpr TagsPisCofins kCOFINSST{.st = true,
                                  .grupo = "COFINSST",
                                  .idGrupo = "T01",
                                  .descGrupo = "COFINS substituição tributária",
                                  .aliquota = "pCOFINS",
                                  .valor = "vCOFINS",
                                  .idVBC = "T02",
                                  .descVBC = "Valor da base de cálculo do COFINS ST",
                                  .idAliquota = "T03",
                                  .descAliquota = "Alíquota do COFINS ST (em percentual)",
                                  .idQBCProd = "T04",
                                  .idVAliqProd = "T05",
                                  .descVAliqProd = "Alíquota do COFINS ST (em reais)",
                                  .idValorAliq = "T06",
                                  .idValorQtde = "T06",
                                  .descValor = "Valor do COFINS ST",
                                  .idIndSoma = "T07",
                                  .tagIndSoma = "indSomaCOFINSST",
                                  .descIndSoma =
                                      "Indica se o valor do COFINS ST compõe o valor total da NF-e"};

// The situation codes of PIS and COFINS run in the same order: 01 and 02 by rate, 03 per unit, 04 to 09
// not taxed; 49 and 99 are written even when empty.
template <class CST>
void ClassificarSituacao(ValoresPisCofins &v, CST cst, CST c01, CST c02, CST c03, CST c04, CST c09, CST c49,
                         CST c99) {
    v.aliquota = cst == c01 || cst == c02;
    v.quantidade = cst == c03;
    // A range test, so it depends on the enumerators from c04 to c09 being declared next to each
    // other in that order; one inserted between them would count as not taxed. For instance 06
    // falls inside the range, while 49 does not.
    v.naoTributado = cst >= c04 && cst <= c09;
    // Only the two codes named here are flagged. The remaining ones, such as 50, also end up in
    // the "other operations" group, but a note other than model 55 leaves them out when all their
    // amounts are zero.
    v.outrasOperacoes = cst == c49 || cst == c99;
}

// All five parameters have the same type, so the compiler accepts them in any order. The callers
// must keep base, rate, amount, quantity and amount per unit in this sequence.
ValoresPisCofins Montantes(Currency vBC, Currency p, Currency v, Currency qBCProd, Currency vAliqProd) {
    ValoresPisCofins r;
    r.vBC = vBC;
    r.p = p;
    r.v = v;
    r.qBCProd = qBCProd;
    r.vAliqProd = vAliqProd;
    return r;
}

ValoresPisCofins Valores(const TPIS &p) {
    ValoresPisCofins v = Montantes(p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd);
    v.cst = CstPisParaTexto(p.CST);
    ClassificarSituacao(v, p.CST, pis01, pis02, pis03, pis04, pis09, pis49, pis99);
    return v;
}

ValoresPisCofins Valores(const TCOFINS &c) {
    ValoresPisCofins v = Montantes(c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd);
    v.cst = CstCofinsParaTexto(c.CST);
    ClassificarSituacao(v, c.CST, cof01, cof02, cof03, cof04, cof09, cof49, cof99);
    return v;
}

ValoresPisCofins Valores(const TPISST &p, bool comIndicador) {
    ValoresPisCofins v = Montantes(p.vBc, p.pPis, p.vPIS, p.qBCProd, p.vAliqProd);
    // The indicator exists from layout 4, which the caller passes as comIndicador, and only when a
    // choice was made. Otherwise indSoma stays empty and the writer leaves the tag out.
    if (comIndicador && p.indSomaPISST != ispNenhum)
        v.indSoma = IndSomaPISSTParaTexto(p.indSomaPISST);
    return v;
}

ValoresPisCofins Valores(const TCOFINSST &c, bool comIndicador) {
    ValoresPisCofins v = Montantes(c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd);
    if (comIndicador && c.indSomaCOFINSST != iscNenhum)
        v.indSoma = IndSomaCOFINSSTParaTexto(c.indSomaCOFINSST);
    return v;
}

} // namespace

// Writes one of PIS, COFINS, PISST or COFINSST: the tags say what each thing is called and the
// values say what to write. The small functions below are pieces of the layout, put together by
// the branch that the situation selects.
void TNFeW::GerarPisCofins(const detail::TagsPisCofins &t, const detail::ValoresPisCofins &v) {
    // The pair is judged by its sum, so one positive part is enough: a base of 200 with a rate of
    // 0 counts as given by rate.
    const bool porAliquota = Pos(v.vBC + v.p);
    const bool porQuantidade = Pos(v.vAliqProd + v.qBCProd);
    auto alertarAliquotaComQuantidade = [&](std::string_view id, std::string_view tag) {
        Gerador.wAlerta(id, tag, t.descGrupo,
                        std::string("As TAG <vBC> e <").append(t.aliquota) +
                            "> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
    };
    auto cst = [&] {
        // In an ST group this writes nothing, which lets the same two field writers serve both
        // kinds of group.
        if (!t.st)
            Gerador.wCampo(tcStr, t.idCST, "CST", 2, 2, 1, v.cst, t.descCST);
    };
    auto indSoma = [&] {
        if (!v.indSoma.empty())
            Gerador.wCampo(tcStr, t.idIndSoma, t.tagIndSoma, 1, 1, 1, v.indSoma, t.descIndSoma);
    };
    auto aliq = [&] {
        cst();
        wValor(t.idVBC, "vBC", v.vBC, 1, t.descVBC);
        wAliquota(t.idAliquota, t.aliquota, v.p, 1, t.descAliquota);
        wValor(t.idValorAliq, t.valor, v.v, 1, t.descValor);
        indSoma();
    };
    auto qtde = [&] {
        cst();
        Gerador.wCampoNumero(tcDe4, t.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "Quantidade vendida");
        Gerador.wCampoNumero(tcDe4, t.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, t.descVAliqProd);
        wValor(t.idValorQtde, t.valor, v.v, 1, t.descValor);
        indSoma();
    };
    auto grupo = [&](std::string_view nome, std::string_view id, auto &&campos) {
        Gerador.wGrupo(nome, id);
        campos();
        // The closing name is built on the stack to avoid a string for each group: copy returns
        // the number of characters placed after the slash and 1 is added for the slash, so
        // "PISAliq" gives a view of 8. The buffer holds names of up to 31 characters; the longest
        // ones in the tables have 10.
        char fecha[32] = "/";
        Gerador.wGrupo(std::string_view(fecha, nome.copy(fecha + 1, sizeof fecha - 1) + 1));
    };

    // ST has no situation code, so the amounts alone choose the form. A base of 200 and a rate of
    // 2 give one group with vBC and the rate. If quantity and amount per unit are filled as well,
    // an alert is raised and a second group of the same name follows.
    if (t.st) {
        if (!Pos(v.vBC) && !Pos(v.p) && !Pos(v.qBCProd) && !Pos(v.vAliqProd) && !Pos(v.v))
            return;
        if (porAliquota && porQuantidade)
            alertarAliquotaComQuantidade(t.idGrupo, t.grupo);
        if (porAliquota)
            grupo(t.grupo, t.idGrupo, aliq);
        if (porQuantidade)
            grupo(t.grupo, t.idGrupo, qtde);
        return;
    }

    // Model 55 writes the group in every case. Other models drop it when all amounts are zero,
    // unless the situation is one of 04 to 09, 49 or 99, whose code is information by itself.
    if (NFe.Ide.modelo != 55 && Zero(v.vBC) && Zero(v.p) && Zero(v.v) && Zero(v.qBCProd) &&
        Zero(v.vAliqProd) && !v.naoTributado && !v.outrasOperacoes)
        return;
    grupo(t.grupo, t.idGrupo, [&] {
        if (v.aliquota) {
            // For the situations 01 to 03 the code decides the form and not the amounts: an 01
            // with a quantity filled is still written by rate, and its quantity is ignored.
            grupo(t.grupoAliq, t.idAliq, aliq);
        } else if (v.quantidade) {
            grupo(t.grupoQtde, t.idQtde, qtde);
        } else if (v.naoTributado) {
            grupo(t.grupoNT, t.idNT, cst);
        } else {
            grupo(t.grupoOutr, t.idOutr, [&] {
                if (Pos(v.vBC + v.p) && porQuantidade)
                    alertarAliquotaComQuantidade(t.idOutr, t.grupoOutr);
                // In the last group the amounts choose the form. With quantity and amount per unit
                // both zero the rate form is used, so an empty 99 gives zeros in vBC, rate and
                // amount. If both ways are filled, the alert above is raised and only the quantity
                // form is written.
                if (Zero(v.vAliqProd + v.qBCProd))
                    aliq();
                else
                    qtde();
            });
        }
    });
}

void TNFeW::GerarImposto(int i) {
    const TImposto &imp = NFe.Det[i].Imposto;
    Gerador.wGrupo("imposto", "M01");
    Gerador.wCampoNumero(tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib,
                         "Valor aproximado total de tributos");
    // An item is either a service or a good. A service is recognised by its ISSQN situation or,
    // above layout 3, by a service list code, and then it gets no ICMS and no import tax.
    if (imp.ISSQN.cSitTrib != ISSQNcSitTribVazio || (Versao() > 3 && !imp.ISSQN.cListServ.empty())) {
        // Notes from layout 3 on may carry IPI beside the ISSQN, and it goes before it; older
        // layouts have only the ISSQN here.
        if (Versao() >= 3)
            GerarIPI(i);
        GerarISSQN(i);
    } else {
        GerarICMS(i);
        GerarIPI(i);
        GerarII(i);
    }
    GerarPisCofins(kPIS, Valores(imp.PIS));
    // The sum indicators of both ST groups belong to layout 4, so the version test is passed along
    // and not repeated in the conversion.
    GerarPisCofins(kPISST, Valores(imp.PISST, Versao() >= 4));
    GerarPisCofins(kCOFINS, Valores(imp.COFINS));
    GerarPisCofins(kCOFINSST, Valores(imp.COFINSST, Versao() >= 4));
    // The sharing percentage decides alone whether the destination-state group appears; the other
    // amounts of the group are not looked at.
    if (Pos(imp.ICMSUFDest.pICMSInterPart))
        GerarICMSUFDest(i);
    Gerador.wGrupo("/imposto");
}

// ---------------------------------------------------------------- ICMS of an item

// The ICMS group of one item: a table gives each situation its group and the writer of its fields;
// the writers share the blocks of fields the layout repeats from group to group.
class TNFeW::EscritorICMS {
public:
    // Holds references to the writer and to the ICMS record, so an instance must not outlive the
    // call that created it. The version is read once here, as it does not change while an item is
    // written.
    EscritorICMS(TNFeW &w, const TICMS &c) : w_(w), g_(w.Gerador), c_(c), v_(w.Versao()), v4_(v_ >= 4) {}

    void Gerar() {
        g_.wGrupo("ICMS", "N01");
        // The issuer's tax regime picks the family of codes: the simplified regime writes by CSOSN
        // and any other value writes by CST. The code of the family not in use is ignored even
        // when it is filled.
        if (w_.NFe.Emit.CRT == crtSimplesNacional)
            Simples();
        else
            Normal();
        g_.wGrupo("/ICMS");
    }

private:
    using Campos = void (EscritorICMS::*)();
    struct SituacaoCST {
        TpcnCSTIcms cst;
        const char *grupo;       // after "ICMS"
        const char *grupoAntes4; // the group before layout 4.00 when another one
        Campos campos;
    };
    struct SituacaoCSOSN {
        TpcnCSOSNIcms csosn;
        Campos campos;
    };

    TNFeW &w_;
    TGerador &g_;
    const TICMS &c_;
    // Must stay declared before v4_: members are initialised in the order of their declaration,
    // and v4_ is computed from this one.
    const double v_;
    const bool v4_;

    void Normal() {
        // The group name and the CST do not map one to one: 40, 41 and 50 share ICMS40, both
        // shared-base situations go to ICMSPart and both transfer ones to ICMSST. A new situation
        // needs a line here, otherwise it gets only the origin and the CST.
        static constexpr SituacaoCST kSituacoes[] = {
            {cst00, "00", nullptr, &EscritorICMS::Cst00},
            {cst10, "10", nullptr, &EscritorICMS::Cst10},
            {cst20, "20", nullptr, &EscritorICMS::Cst20},
            {cst30, "30", nullptr, &EscritorICMS::Cst30},
            {cst40, "40", nullptr, &EscritorICMS::Cst40},
            {cst41, "40", nullptr, &EscritorICMS::Cst40},
            {cst50, "40", nullptr, &EscritorICMS::Cst40},
            {cst51, "51", nullptr, &EscritorICMS::Cst51},
            {cst60, "60", nullptr, &EscritorICMS::Cst60},
            {cst70, "70", nullptr, &EscritorICMS::Cst70},
            {cst80, "80", nullptr, &EscritorICMS::Nenhum},
            {cst81, "81", nullptr, &EscritorICMS::Nenhum},
            {cst90, "90", nullptr, &EscritorICMS::Cst90},
            {cstPart10, "Part", nullptr, &EscritorICMS::Part10},
            {cstPart90, "Part", nullptr, &EscritorICMS::Part90},
            {cstRep41, "ST", nullptr, &EscritorICMS::Repasse},
            {cstRep60, "ST", "60", &EscritorICMS::Repasse},
        };
        const SituacaoCST *s = nullptr;
        // The search runs to the end of the table and keeps the last match, which makes no
        // difference while each situation appears once.
        for (const SituacaoCST &x : kSituacoes)
            if (x.cst == c_.CST)
                s = &x;
        // Before layout 4 the alternative name is used when the line has one, so cstRep60 opens
        // ICMS60 in 3.10 and ICMSST in 4.00. A situation missing from the table opens a plain
        // "ICMS" group.
        const std::string grupo = std::string("ICMS") + (!s                       ? ""
                                                         : !v4_ && s->grupoAntes4 ? s->grupoAntes4
                                                                                  : s->grupo);
        g_.wGrupo(grupo, "N" + CSTIcmsParaPosicaoGrupo(c_.CST));
        orig();
        g_.wCampo(tcStr, "N12", "CST", 2, 2, 1, CSTIcmsParaTexto(c_.CST), "Tributação do ICMS");
        if (s)
            (this->*s->campos)();
        g_.wGrupo("/" + grupo);
    }

    void Simples() {
        // Codes that are not listed still get their group with origin and CSOSN, which is complete
        // for situations without amounts. 202 and 203 have the same fields and share a writer.
        static constexpr SituacaoCSOSN kSituacoes[] = {
            {csosn101, &EscritorICMS::Sn101}, {csosn201, &EscritorICMS::Sn201},
            {csosn202, &EscritorICMS::Sn202}, {csosn203, &EscritorICMS::Sn202},
            {csosn500, &EscritorICMS::Sn500}, {csosn900, &EscritorICMS::Sn900},
        };
        const std::string grupo = "ICMSSN" + CSOSNIcmsParaGrupo(c_.CSOSN);
        g_.wGrupo(grupo, "N" + CSOSNIcmsParaPosicaoGrupo(c_.CSOSN));
        orig();
        g_.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(c_.CSOSN),
                  "Código de situação da operação no Simples Nacional");
        for (const SituacaoCSOSN &s : kSituacoes)
            if (s.csosn == c_.CSOSN)
                (this->*s.campos)();
        g_.wGrupo("/" + grupo);
    }

    // ---- one writer per shape of group

    void Nenhum() {}

    void Cst00() {
        blocoO();
        // The FCP of this group has no base field of its own, which is why blocoF is not used
        // here. Either of the two values brings out both.
        if (v4_ && (Pos(c_.pFCP) || Pos(c_.vFCP))) {
            w_.wAliquota("N17b", "pFCP", c_.pFCP, 1, "Percentual do FCP");
            w_.wValor("N17c", "vFCP", c_.vFCP, 1, "Valor do FCP");
        }
    }

    void Cst10() {
        // The sequence is that of the layout: own operation, its FCP, substitution, its FCP, and
        // last the ST relief. The blocks that belong only to layout 4 check the version
        // themselves.
        blocoO();
        blocoF(1);
        blocoS(false);
        blocoFS(1);
        blocoDS();
    }

    void Part10() {
        modBC();
        vBC();
        // The reduction comes after the base and is optional here, whereas Cst20 has it before the
        // base and mandatory. That is why this group does not use blocoO or pRedBC.
        g_.wCampoNumero(tcDe2, "N14", "pRedBC", 1, 5, 0, c_.pRedBC, "Percentual da redução de BC");
        pICMS();
        vICMS();
        blocoS(false);
        pBCOpUFST();
    }

    void Cst20() {
        modBC();
        // Mandatory, as this situation is the one with a reduced base: a reduction of zero is
        // written too.
        pRedBC(1);
        vBC();
        pICMS();
        vICMS();
        blocoF(1);
        if (v_ >= 3.1)
            blocoD();
    }

    void Cst30() {
        blocoS(false);
        blocoFS(1);
        if (v_ >= 3.1)
            blocoD();
    }

    void Cst40() {
        // From layout 3.10 an exempt item gives the relieved amount in vICMSDeson with its reason,
        // or nothing at all. Earlier layouts put that amount in vICMS, with the reason only when
        // it is positive.
        if (v_ >= 3.1) {
            if (Pos(c_.vICMSDeson)) {
                w_.wValor("N13a", "vICMSDeson", c_.vICMSDeson, 1, "Valor do ICMS desonerado");
                g_.wCampo(tcStr, "N13b", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(c_.motDesICMS),
                          "Motivo da desoneração do ICMS");
            }
        } else {
            w_.wValor("N17", "vICMS", c_.vICMS, 0, "Valor do ICMS");
            if (Pos(c_.vICMS))
                g_.wCampo(tcStr, "N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSParaTexto(c_.motDesICMS),
                          "Motivo da desoneração do ICMS");
        }
    }

    void Cst51() {
        // The base type may be left unset in a deferral, and then the tag is left out; the
        // remaining fields of the group are written in any case.
        if (c_.modBC != dbiNenhum)
            modBC();
        pRedBC(1);
        vBC();
        pICMS();
        // Three amounts tell the deferral: the tax of the operation, the deferred part and what
        // remains in vICMS. With 180 due and a pDif of 40, the caller is expected to hold 72 in
        // vICMSDif and 108 in vICMS; nothing is computed here.
        w_.wValor("N16a", "vICMSOp", c_.vICMSOp, 1, "Valor do ICMS da operação");
        w_.wAliquota("N16b", "pDif", c_.pDif, 1, "Percentual do diferimento");
        w_.wValor("N16c", "vICMSDif", c_.vICMSDif, 1, "Valor do ICMS diferido");
        vICMS();
        blocoF(1);
        if (v4_ && (Pos(c_.pFCPDif) || Pos(c_.vFCPDif) || Pos(c_.vFCPEfet))) {
            w_.wAliquota("N17d", "pFCPDif", c_.pFCPDif, 1, "Percentual do diferimento do FCP");
            w_.wValor("N17e", "vFCPDif", c_.vFCPDif, 1, "Valor do FCP diferido");
            w_.wValor("N17f", "vFCPEfet", c_.vFCPEfet, 0, "Valor efetivo do FCP");
        }
    }

    void Cst60() {
        // Layout 1.x gives the tax withheld earlier in the ordinary ST fields; from 2.00 the
        // fields ending in Ret replace them, so this branch returns before the newer blocks.
        if (v_ < 2) {
            w_.wValor("N21", "vBCST", c_.vBCST, 1, "Valor da BC do ICMS ST");
            w_.wValor("N23", "vICMSST", c_.vICMSST, 1, "Valor do ICMS ST");
            return;
        }
        blocoR("N26a");
        if (v4_) {
            blocoFR(1);
            blocoE();
        }
    }

    void Cst70() {
        modBC();
        pRedBC(1);
        vBC();
        pICMS();
        vICMS();
        blocoF(1);
        blocoS(false);
        blocoFS(1);
        if (v_ >= 3)
            blocoD();
        blocoDS();
    }

    // Own operation given only with a base or a value.
    void OperacaoPropriaSeHouver() {
        // For the "others" situations the own operation is optional as a whole: with neither a
        // base nor a value the five fields are skipped, even if a rate was filled in.
        if (Pos(c_.vBC) || Pos(c_.vICMS)) {
            modBC();
            vBC();
            pRedBC(0);
            pICMS();
            vICMS();
        }
    }

    void Cst90() {
        OperacaoPropriaSeHouver();
        // FCP is passed as optional here, so a zero among its three values is not forced out,
        // whereas the calls that pass 1 write all three.
        blocoF(0);
        if (Pos(c_.vBCST) || Pos(c_.vICMSST))
            blocoS(true);
        blocoFS(0);
        if (v_ >= 3.1)
            blocoD();
        blocoDS();
    }

    void Part90() {
        OperacaoPropriaSeHouver();
        if (Pos(c_.vBCST) || Pos(c_.vICMSST))
            blocoS(true);
        pBCOpUFST();
    }

    void Repasse() {
        const int occ938 = OcorrenciaTagRejeicao938();
        w_.wValor("N26", "vBCSTRet", c_.vBCSTRet, 1, "Valor da BC do ICMS ST retido na UF remetente");
        // The consumer's rate and the substitute's own tax are new in layout 4. Whether they
        // appear at zero depends on the option read by OcorrenciaTagRejeicao938.
        if (v4_) {
            w_.wAliquota("N26a", "pST", c_.pST, occ938, "Alíquota suportada pelo consumidor final");
            w_.wValor("N26b", "vICMSSubstituto", c_.vICMSSubstituto, occ938,
                      "Valor do ICMS próprio do substituto");
        }
        w_.wValor("N27", "vICMSSTRet", c_.vICMSSTRet, 1, "Valor do ICMS ST retido na UF remetente");
        if (Pos(c_.vBCFCPSTRet) || Pos(c_.pFCPSTRet) || Pos(c_.vFCPSTRet)) {
            w_.wValor("N27a", "vBCFCPSTRet", c_.vBCFCPSTRet, 0,
                      "Valor da base de cálculo do FCP retido anteriormente");
            w_.wAliquota("N27b", "pFCPSTRet", c_.pFCPSTRet, 0, "Percentual do FCP retido anteriormente");
            w_.wValor("N27c", "vFCPSTRet", c_.vFCPSTRet, 0, "Valor do FCP retido anteriormente");
        }
        w_.wValor("N31", "vBCSTDest", c_.vBCSTDest, 1, "Valor da BC do ICMS ST da UF destino");
        w_.wValor("N32", "vICMSSTDest", c_.vICMSSTDest, 1, "Valor do ICMS ST da UF destino");
        blocoE();
    }

    void Sn101() { credito(); }

    void Sn201() {
        blocoS(false);
        blocoFS(1);
        credito();
    }

    void Sn202() {
        blocoS(false);
        blocoFS(1);
    }

    void Sn500() {
        blocoR("N26.1");
        if (v4_) {
            blocoFR(1);
            blocoE();
        }
    }

    void Sn900() {
        OperacaoPropriaSeHouver();
        if (Pos(c_.vBCST) || Pos(c_.vICMSST))
            blocoS(false);
        blocoFS(1);
        // The credit fields depend on the rate alone: a credit amount without a rate is not
        // written in this group, while Sn101 and Sn201 write both fields in every case.
        if (Pos(c_.pCredSN))
            credito();
    }

    // ---- blocks of fields shared by the groups

    int OcorrenciaTagRejeicao938() const {
        // Turns the option into an occurrence: 1 forces the withheld-tax tags out even at zero and
        // 0 leaves them to their content. The two middle options compare with the note's
        // environment, so the same model can give different tags in test and in production.
        switch (w_.Opcoes.ForcarGerarTagRejeicao938) {
        case fgtSempre:
            return 1;
        case fgtSomenteProducao:
            return w_.NFe.Ide.tpAmb == taProducao ? 1 : 0;
        case fgtSomenteHomologacao:
            return w_.NFe.Ide.tpAmb == taHomologacao ? 1 : 0;
        default:
            return 0;
        }
    }
    void orig() {
        g_.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigemMercadoriaParaTexto(c_.orig), "Origem da mercadoria");
    }
    void modBC() {
        g_.wCampo(tcStr, "N13", "modBC", 1, 1, 1, DeterminacaoBaseIcmsParaTexto(c_.modBC),
                  "Modalidade de determinação da BC do ICMS");
    }
    void pRedBC(int occ) { w_.wAliquota("N14", "pRedBC", c_.pRedBC, occ, "Percentual da redução de BC"); }
    void vBC() { w_.wValor("N15", "vBC", c_.vBC, 1, "Valor da BC do ICMS"); }
    void pICMS() { w_.wAliquota("N16", "pICMS", c_.pICMS, 1, "Alíquota do imposto"); }
    void vICMS() { w_.wValor("N17", "vICMS", c_.vICMS, 1, "Valor do ICMS"); }
    void blocoO() {
        modBC();
        vBC();
        pICMS();
        vICMS();
    }
    void blocoF(int occ) {
        // Any of the three values opens the block and occ then decides about the others: with a
        // base of 100, a rate of 2 and a value of 0, an occ of 1 writes all three.
        if (v4_ && (Pos(c_.vBCFCP) || Pos(c_.pFCP) || Pos(c_.vFCP))) {
            w_.wValor("N17a", "vBCFCP", c_.vBCFCP, occ, "Valor da base de cálculo do FCP");
            w_.wAliquota("N17b", "pFCP", c_.pFCP, occ, "Percentual do FCP");
            w_.wValor("N17c", "vFCP", c_.vFCP, occ, "Valor do FCP");
        }
    }
    void blocoS(bool pMVASTdec2) {
        g_.wCampo(tcStr, "N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTParaTexto(c_.modBCST),
                  "Modalidade de determinação da BC do ICMS ST");
        // Both branches write the same optional tag and differ only in precision: two decimals at
        // all times, or four from layout 3.10 through wAliquota.
        if (pMVASTdec2)
            g_.wCampoNumero(tcDe2, "N19", "pMVAST", 1, 5, 0, c_.pMVAST,
                            "Percentual da margem de valor adicionado do ICMS ST");
        else
            w_.wAliquota("N19", "pMVAST", c_.pMVAST, 0,
                         "Percentual da margem de valor adicionado do ICMS ST");
        w_.wAliquota("N20", "pRedBCST", c_.pRedBCST, 0, "Percentual da redução de BC do ICMS ST");
        w_.wValor("N21", "vBCST", c_.vBCST, 1, "Valor da BC do ICMS ST");
        w_.wAliquota("N22", "pICMSST", c_.pICMSST, 1, "Alíquota do imposto do ICMS ST");
        w_.wValor("N23", "vICMSST", c_.vICMSST, 1, "Valor do ICMS ST");
    }
    void blocoFS(int occ) {
        if (v4_ && (Pos(c_.vBCFCPST) || Pos(c_.pFCPST) || Pos(c_.vFCPST))) {
            w_.wValor("N23a", "vBCFCPST", c_.vBCFCPST, occ, "Valor da base de cálculo do FCP retido por ST");
            w_.wAliquota("N23b", "pFCPST", c_.pFCPST, occ, "Percentual do FCP retido por ST");
            w_.wValor("N23d", "vFCPST", c_.vFCPST, occ, "Valor do FCP retido por ST");
        }
    }
    void blocoD() {
        // Amount and reason go together: the reason is not written without a positive relieved
        // amount, even if one is set in the model.
        if (Pos(c_.vICMSDeson)) {
            w_.wValor("N27a", "vICMSDeson", c_.vICMSDeson, 1, "Valor do ICMS desonerado");
            g_.wCampo(tcStr, "N28", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(c_.motDesICMS),
                      "Motivo da desoneração do ICMS");
        }
    }
    void blocoDS() {
        if (v4_ && Pos(c_.vICMSSTDeson)) {
            w_.wValor("N33a", "vICMSSTDeson", c_.vICMSSTDeson, 1, "Valor do ICMS ST desonerado");
            g_.wCampo(tcStr, "N33b", "motDesICMSST", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(c_.motDesICMSST),
                      "Motivo da desoneração do ICMS ST");
        }
    }
    void blocoR(const char *idpST) {
        const int occ938 = OcorrenciaTagRejeicao938();
        // The group is written when any withheld amount is given or when the option forces it.
        // With everything at zero and the option at "always", vBCSTRet, pST, vICMSSubstituto and
        // vICMSSTRet all come out as zeros in layout 4.
        if (Pos(c_.vBCSTRet) || Pos(c_.pST) || Pos(c_.vICMSSubstituto) || Pos(c_.vICMSSTRet) || occ938 == 1) {
            w_.wValor("N26", "vBCSTRet", c_.vBCSTRet, 1, "Valor da BC do ICMS ST retido");
            if (v4_) {
                w_.wAliquota(idpST, "pST", c_.pST, 1, "Alíquota suportada pelo consumidor final");
                w_.wValor("N26b", "vICMSSubstituto", c_.vICMSSubstituto, occ938,
                          "Valor do ICMS próprio do substituto");
            }
            w_.wValor("N27", "vICMSSTRet", c_.vICMSSTRet, 1, "Valor do ICMS ST retido");
        }
    }
    void blocoFR(int occ) {
        // Has no version test of its own, unlike blocoF and blocoFS: the callers invoke it only
        // from layout 4 on.
        if (Pos(c_.vBCFCPSTRet) || Pos(c_.pFCPSTRet) || Pos(c_.vFCPSTRet)) {
            w_.wValor("N27a", "vBCFCPSTRet", c_.vBCFCPSTRet, occ,
                      "Valor da base de cálculo do FCP retido anteriormente");
            w_.wAliquota("N27b", "pFCPSTRet", c_.pFCPSTRet, occ, "Percentual do FCP retido anteriormente");
            w_.wValor("N27d", "vFCPSTRet", c_.vFCPSTRet, occ, "Valor do FCP retido anteriormente");
        }
    }
    void blocoE() {
        // The effective values form a set: one positive value writes all four, so a reduction of
        // zero appears next to a filled base.
        if (Pos(c_.pRedBCEfet) || Pos(c_.vBCEfet) || Pos(c_.pICMSEfet) || Pos(c_.vICMSEfet)) {
            w_.wAliquota("N34", "pRedBCEfet", c_.pRedBCEfet, 1,
                         "Percentual de redução da base de cálculo efetiva");
            w_.wValor("N35", "vBCEfet", c_.vBCEfet, 1, "Valor da base de cálculo efetiva");
            w_.wAliquota("N36", "pICMSEfet", c_.pICMSEfet, 1, "Alíquota do ICMS efetiva");
            w_.wValor("N37", "vICMSEfet", c_.vICMSEfet, 1, "Valor do ICMS efetivo");
        }
    }
    void pBCOpUFST() {
        // The state or a percentage other than zero brings out both fields as mandatory, so having
        // one without the other shows up as an alert or a zero. The percentage goes first,
        // although its layout code is the higher one.
        if (!c_.UFST.empty() || !Zero(c_.pBCOp)) {
            w_.wAliquota("N25", "pBCOp", c_.pBCOp, 1, "Percentual da BC operação própria");
            g_.wCampo(tcStr, "N24", "UFST", 2, 2, 1, c_.UFST, "UF para qual é devido o ICMS ST");
        }
    }
    void credito() {
        w_.wAliquota("N29", "pCredSN", c_.pCredSN, 1, "Alíquota aplicável de cálculo do crédito");
        w_.wValor("N30", "vCredICMSSN", c_.vCredICMSSN, 1,
                  "Valor do crédito do ICMS que pode ser aproveitado");
    }
};

void TNFeW::GerarICMS(int i) {
    // A temporary is enough, because the object keeps nothing between items beyond its references
    // and the version.
    EscritorICMS(*this, NFe.Det[i].Imposto.ICMS).Gerar();
}

// ---------------------------------------------------------------- the other taxes of an item

void TNFeW::GerarIPI(int i) {
    TIPI &ipi = NFe.Det[i].Imposto.IPI;
    // Only model 55 has IPI, so for a consumer note the data is ignored without an alert.
    if (NFe.Ide.modelo != 55)
        return;
    // ipi00 is a real situation as well as the one of an untouched record, so the CST alone cannot
    // tell whether IPI was filled in. The group is skipped only if the framework code is empty and
    // all amounts are zero too.
    if (ipi.cEnq.empty() && ipi.CST == ipi00 && Zero(ipi.vBC) && Zero(ipi.qUnid) && Zero(ipi.vUnid) &&
        Zero(ipi.pIPI) && Zero(ipi.vIPI))
        return;
    Gerador.wGrupo("IPI", "O01");
    if (Versao() < 4)
        Gerador.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI");
    Gerador.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd, "CNPJ do produtor da mercadoria");
    Gerador.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo de controle IPI");
    Gerador.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    // The code is mandatory, so a missing one becomes "999" and is stored in the model. On a later
    // run the test above no longer sees an empty cEnq and the group keeps being written.
    if (ipi.cEnq.empty())
        ipi.cEnq = "999";
    Gerador.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de enquadramento legal do IPI");
    // These four situations carry amounts and use IPITrib; any other writes just its CST inside
    // IPINT, and amounts filled for it are not written.
    const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
    if (tributado) {
        const bool porQuantidade = Pos(ipi.vUnid + ipi.qUnid);
        if (Pos(ipi.vBC + ipi.pIPI) && porQuantidade)
            Gerador.wAlerta(
                "O07", "IPITrib", "IPI tributado",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        Gerador.wGrupo("IPITrib", "O07");
        Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST),
                       "Código da situação tributária do IPI");
        // The quantity form wins when both are filled: a base of 100 with a rate of 5 and a
        // quantity of 10 raises the alert and writes only qUnid and vUnid, followed by the amount.
        if (Zero(ipi.vUnid + ipi.qUnid)) {
            wValor("O10", "vBC", ipi.vBC, 1, "Valor da BC do IPI");
            wAliquota("O13", "pIPI", ipi.pIPI, 1, "Alíquota do IPI");
        } else {
            Gerador.wCampoNumero(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                                 "Quantidade total na unidade padrão");
            Gerador.wCampoNumero(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por unidade tributável");
        }
        wValor("O14", "vIPI", ipi.vIPI, 1, "Valor do IPI");
        Gerador.wGrupo("/IPITrib");
    } else {
        Gerador.wGrupo("IPINT", "O08");
        Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST),
                       "Código da situação tributária do IPI");
        Gerador.wGrupo("/IPINT");
    }
    Gerador.wGrupo("/IPI");
}

void TNFeW::GerarII(int i) {
    const TII &ii = NFe.Det[i].Imposto.II;
    const std::string &cfop = NFe.Det[i].Prod.CFOP;
    // A CFOP beginning with 3 requires the group even when all amounts are zero, so an import item
    // writes four zeros. The empty test has to come before the access to the first character.
    if (!(Pos(ii.vBc) || Pos(ii.vDespAdu) || Pos(ii.vII) || Pos(ii.vIOF) ||
          (!cfop.empty() && cfop[0] == '3')))
        return;
    Gerador.wGrupo("II", "P01");
    wValor("P02", "vBC", ii.vBc, 1, "Valor da BC do imposto de importação");
    wValor("P03", "vDespAdu", ii.vDespAdu, 1, "Valor das despesas aduaneiras");
    wValor("P04", "vII", ii.vII, 1, "Valor do imposto de importação");
    wValor("P05", "vIOF", ii.vIOF, 1, "Valor do IOF");
    Gerador.wGrupo("/II");
}

void TNFeW::GerarISSQN(int i) {
    const TISSQN &s = NFe.Det[i].Imposto.ISSQN;
    const double v = Versao();
    // GerarImposto may choose the service branch by the situation code alone; with no amount, city
    // or list code to show, the item then gets no ISSQN group.
    if (!(Pos(s.vBC) || Pos(s.vAliq) || Pos(s.vISSQN) || s.cMunFG > 0 || !s.cListServ.empty()))
        return;
    Gerador.wGrupo("ISSQN", "U01");
    wValor("U02", "vBC", s.vBC, 1, "Valor da base de cálculo do ISSQN");
    wAliquota("U03", "vAliq", s.vAliq, 1, "Alíquota do ISSQN");
    wValor("U04", "vISSQN", s.vISSQN, 1, "Valor do ISSQN");
    Gerador.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG,
                   "Código do município de ocorrência do fato gerador");
    if (!ValidarCodigoMunicipio(s.cMunFG))
        Gerador.wAlerta("U05", "cMunFG", "Código do município de ocorrência do fato gerador", kMsgInvalido);
    // The list code grew from 3 or 4 characters to exactly 5 with layout 3.10, as in "14.01",
    // which has 5 with its point. The text goes out as the model holds it.
    if (v >= 3.1)
        Gerador.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Item da lista de serviços");
    else
        Gerador.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Item da lista de serviços");
    // The taxation code lives only in the 2.x layouts; from 3.10 on indISS takes over the question
    // of how the tax is due.
    if (v >= 2 && v < 3)
        Gerador.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribParaTexto(s.cSitTrib),
                       "Código de tributação do ISSQN");
    if (v >= 3.1) {
        wValor("U07", "vDeducao", s.vDeducao, 0, "Valor dedução para redução da base de cálculo");
        wValor("U08", "vOutro", s.vOutro, 0, "Valor outras retenções");
        wValor("U09", "vDescIncond", s.vDescIncond, 0, "Valor desconto incondicionado");
        wValor("U10", "vDescCond", s.vDescCond, 0, "Valor desconto condicionado");
        wValor("U12", "vISSRet", s.vISSRet, 0, "Valor da retenção do ISS");
        Gerador.wCampo(tcStr, "U13", "indISS", 1, 1, 1, IndISSParaTexto(s.indISS),
                       "Indicador da exigibilidade do ISS");
        Gerador.wCampo(tcStr, "U14", "cServico", 1, 20, 0, s.cServico,
                       "Código do serviço prestado dentro do município");
        Gerador.wCampo(tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código do município de incidência do imposto");
        Gerador.wCampo(tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do país onde o serviço foi prestado");
        Gerador.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso,
                       "Número do processo judicial ou administrativo");
        Gerador.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoParaTexto(s.indIncentivo),
                       "Indicador de incentivo fiscal");
    }
    Gerador.wGrupo("/ISSQN");
}

void TNFeW::GerarICMSUFDest(int i) {
    const TICMSUFDest &d = NFe.Det[i].Imposto.ICMSUFDest;
    Gerador.wGrupo("ICMSUFDest", "NA01");
    wValor("NA03", "vBCUFDest", d.vBCUFDest, 1, "Valor da BC do ICMS na UF de destino");
    // The separate base for the FCP came with layout 4; before that the group has a single base.
    if (Versao() >= 4)
        wValor("NA04", "vBCFCPUFDest", d.vBCFCPUFDest, 1, "Valor da BC do FCP na UF de destino");
    wAliquota("NA05", "pFCPUFDest", d.pFCPUFDest, 1, "Percentual do FCP na UF de destino");
    wAliquota("NA07", "pICMSUFDest", d.pICMSUFDest, 1, "Alíquota interna da UF de destino");
    // Fixed at two decimals in every layout, so it does not go through wAliquota like the rates
    // around it.
    Gerador.wCampoNumero(tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter,
                         "Alíquota interestadual das UF envolvidas");
    wAliquota("NA11", "pICMSInterPart", d.pICMSInterPart, 1,
              "Percentual provisório de partilha do ICMS interestadual");
    wValor("NA13", "vFCPUFDest", d.vFCPUFDest, 1, "Valor do FCP da UF de destino");
    wValor("NA15", "vICMSUFDest", d.vICMSUFDest, 1, "Valor do ICMS interestadual para a UF de destino");
    wValor("NA17", "vICMSUFRemet", d.vICMSUFRemet, 1, "Valor do ICMS interestadual para a UF do remetente");
    Gerador.wGrupo("/ICMSUFDest");
}

void TNFeW::GerarImpostoDevol(int i) {
    const TDetCollectionItem &d = NFe.Det[i];
    Gerador.wGrupo("impostoDevol", "U50");
    Gerador.wCampoNumero(tcDe2, "U51", "pDevol", 1, 5, 1, d.pDevol, "Percentual da mercadoria devolvida");
    // This IPI group is not the one of GerarIPI: it sits inside impostoDevol and holds just the
    // returned amount. It is written even when that amount is zero.
    Gerador.wGrupo("IPI", "U60");
    wValor("U61", "vIPIDevol", d.vIPIDevol, 1, "Valor do IPI devolvido");
    Gerador.wGrupo("/IPI");
    Gerador.wGrupo("/impostoDevol");
}

// ---------------------------------------------------------------- totals and closing groups

void TNFeW::GerarTotal() {
    // The totals are taken from the model as given; they are not added up from the items, so
    // keeping them in agreement is up to the caller.
    Gerador.wGrupo("total", "W01");
    GerarICMSTot();
    GerarISSQNtot();
    GerarRetTrib();
    Gerador.wGrupo("/total");
}

void TNFeW::GerarICMSTot() {
    const TICMSTot &t = NFe.Total.ICMSTot;
    const double v = Versao();
    Gerador.wGrupo("ICMSTot", "W02");
    wValor("W03", "vBC", t.vBC, 1, "Base de cálculo do ICMS");
    wValor("W04", "vICMS", t.vICMS, 1, "Valor total do ICMS");
    if (v >= 3.1) {
        // The relief total is mandatory from 3.10, while the three interstate totals after it are
        // optional and vanish at zero.
        wValor("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor total do ICMS desonerado");
        wValor("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor total do FCP da UF de destino");
        wValor("W04e", "vICMSUFDest", t.vICMSUFDest, 0,
               "Valor total do ICMS interestadual para a UF de destino");
        wValor("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0,
               "Valor total do ICMS interestadual para a UF do remetente");
    }
    if (v >= 4)
        wValor("W04h", "vFCP", t.vFCP, 1, "Valor total do FCP");
    wValor("W05", "vBCST", t.vBCST, 1, "Base de cálculo do ICMS ST");
    wValor("W06", "vST", t.vST, 1, "Valor total do ICMS ST");
    // The FCP totals are spread over the group and not kept together, because each one has to
    // follow the tax it belongs to in the layout's order.
    if (v >= 4) {
        wValor("W06a", "vFCPST", t.vFCPST, 1, "Valor total do FCP retido por substituição tributária");
        wValor("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor total do FCP retido anteriormente por ST");
    }
    wValor("W07", "vProd", t.vProd, 1, "Valor total dos produtos e serviços");
    wValor("W08", "vFrete", t.vFrete, 1, "Valor total do frete");
    wValor("W09", "vSeg", t.vSeg, 1, "Valor total do seguro");
    wValor("W10", "vDesc", t.vDesc, 1, "Valor total do desconto");
    wValor("W11", "vII", t.vII, 1, "Valor total do II");
    wValor("W12", "vIPI", t.vIPI, 1, "Valor total do IPI");
    if (v >= 4)
        wValor("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor total do IPI devolvido");
    wValor("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    wValor("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
    wValor("W15", "vOutro", t.vOutro, 1, "Outras despesas acessórias");
    wValor("W16", "vNF", t.vNF, 1, "Valor total da NF-e");
    wValor("W16a", "vTotTrib", t.vTotTrib, 0, "Valor aproximado total de tributos");
    Gerador.wGrupo("/ICMSTot");
}

void TNFeW::GerarISSQNtot() {
    const TISSQNtot &t = NFe.Total.ISSQNtot;
    // Only these five totals are looked at. Deductions, discounts or withheld ISS alone do not
    // bring out the group.
    if (!(Pos(t.vServ) || Pos(t.vBC) || Pos(t.vISS) || Pos(t.vPIS) || Pos(t.vCOFINS)))
        return;
    Gerador.wGrupo("ISSQNtot", "W17");
    wValor("W18", "vServ", t.vServ, 0, "Valor total dos serviços sob não incidência do ICMS");
    wValor("W19", "vBC", t.vBC, 0, "Base de cálculo do ISS");
    wValor("W20", "vISS", t.vISS, 0, "Valor total do ISS");
    wValor("W21", "vPIS", t.vPIS, 0, "Valor do PIS sobre serviços");
    wValor("W22", "vCOFINS", t.vCOFINS, 0, "Valor do COFINS sobre serviços");
    if (Versao() >= 3.1) {
        // The date of the service is mandatory inside the group from 3.10, so a missing one raises
        // an alert even if all the amounts are right.
        Gerador.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da prestação do serviço");
        wValor("W22b", "vDeducao", t.vDeducao, 0, "Valor total dedução para redução da base de cálculo");
        wValor("W22c", "vOutro", t.vOutro, 0, "Valor total outras retenções");
        wValor("W22d", "vDescIncond", t.vDescIncond, 0, "Valor total desconto incondicionado");
        wValor("W22e", "vDescCond", t.vDescCond, 0, "Valor total desconto condicionado");
        wValor("W22f", "vISSRet", t.vISSRet, 0, "Valor total retenção ISS");
        if (t.cRegTrib != RTISSNenhum)
            Gerador.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNParaTexto(t.cRegTrib),
                           "Código do regime especial de tributação");
    }
    Gerador.wGrupo("/ISSQNtot");
}

void TNFeW::GerarRetTrib() {
    const TretTrib &r = NFe.Total.retTrib;
    // The fields are all optional, so the group must be tested first: otherwise a note without
    // withholdings would carry an empty retTrib.
    if (!(Pos(r.vRetPIS) || Pos(r.vRetCOFINS) || Pos(r.vRetCSLL) || Pos(r.vBCIRRF) || Pos(r.vIRRF) ||
          Pos(r.vBCRetPrev) || Pos(r.vRetPrev)))
        return;
    Gerador.wGrupo("retTrib", "W23");
    wValor("W24", "vRetPIS", r.vRetPIS, 0, "Valor retido de PIS");
    wValor("W25", "vRetCOFINS", r.vRetCOFINS, 0, "Valor retido de COFINS");
    wValor("W26", "vRetCSLL", r.vRetCSLL, 0, "Valor retido de CSLL");
    wValor("W27", "vBCIRRF", r.vBCIRRF, 0, "Base de cálculo do IRRF");
    wValor("W28", "vIRRF", r.vIRRF, 0, "Valor retido do IRRF");
    wValor("W29", "vBCRetPrev", r.vBCRetPrev, 0, "Base de cálculo da retenção da previdência social");
    wValor("W30", "vRetPrev", r.vRetPrev, 0, "Valor da retenção da previdência social");
    Gerador.wGrupo("/retTrib");
}

void TNFeW::GerarTransp() {
    // Written for every note, since the freight mode is mandatory; the parts after it appear only
    // when they have content.
    Gerador.wGrupo("transp", "X01");
    Gerador.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(NFe.Transp.modFrete),
                   "Modalidade do frete");
    GerarTransporta();
    GerarRetTransp();
    GerarVeicTransp();
    GerarReboque();
    Gerador.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, NFe.Transp.vagao, "Identificação do vagão");
    Gerador.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, NFe.Transp.balsa, "Identificação da balsa");
    GerarVol();
    Gerador.wGrupo("/transp");
}

void TNFeW::GerarTransporta() {
    const TTransporta &t = NFe.Transp.Transporta;
    if (!(Preenchido(t.CNPJCPF) || Preenchido(t.xNome) || Preenchido(t.IE) || Preenchido(t.xEnder) ||
          Preenchido(t.xMun) || Preenchido(t.UF)))
        return;
    Gerador.wGrupo("transporta", "X03");
    if (Preenchido(t.CNPJCPF))
        Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF);
    Gerador.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou nome do transportador");
    // Blanks around "ISENTO" are tolerated and removed here. Any other registration is reduced to
    // digits, and with none left the optional tag is omitted.
    const std::string ie = Aparar(t.IE) == "ISENTO" ? std::string("ISENTO") : ExtrairDigitos(t.IE);
    Gerador.wCampo(tcStr, "X07", "IE", 2, 14, 0, ie, "Inscrição estadual do transportador");
    Gerador.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço completo");
    Gerador.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
    if (Preenchido(t.UF)) {
        Gerador.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        // The state is checked only when one is present, as a carrier may be given without it.
        if (!ValidarSiglaUF(t.UF))
            Gerador.wAlerta("X10", "UF", "Sigla da UF", kMsgInvalido);
    }
    Gerador.wGrupo("/transporta");
}

void TNFeW::GerarRetTransp() {
    const TretTransp &r = NFe.Transp.retTransp;
    if (!(Pos(r.vServ) || Pos(r.vBCRet) || Pos(r.pICMSRet) || Pos(r.vICMSRet) || Preenchido(r.CFOP) ||
          r.cMunFG > 0))
        return;
    Gerador.wGrupo("retTransp", "X11");
    wValor("X12", "vServ", r.vServ, 1, "Valor do serviço");
    wValor("X13", "vBCRet", r.vBCRet, 1, "BC da retenção do ICMS");
    Gerador.wCampoNumero(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da retenção");
    wValor("X15", "vICMSRet", r.vICMSRet, 1, "Valor do ICMS retido");
    Gerador.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, ExtrairDigitos(r.CFOP), "CFOP");
    // Written as text with an exact size of 7, so a city left at 0 becomes the single character
    // "0", which is too short for the field.
    Gerador.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG),
                   "Código do município de ocorrência do fato gerador do ICMS do transporte");
    if (!ValidarCodigoMunicipio(r.cMunFG))
        Gerador.wAlerta("X17", "cMunFG",
                        "Código do município de ocorrência do fato gerador do ICMS do transporte",
                        kMsgInvalido);
    Gerador.wGrupo("/retTransp");
}

void TNFeW::GerarVeicTransp() {
    const TveicTransp &v = NFe.Transp.veicTransp;
    if (!(Preenchido(v.placa) || Preenchido(v.UF) || Preenchido(v.RNTC)))
        return;
    Gerador.wGrupo("veicTransp", "X18");
    Gerador.wCampo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do veículo");
    Gerador.wCampo(tcStr, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF");
    if (!v.UF.empty() && !ValidarSiglaUF(v.UF))
        Gerador.wAlerta("X20", "UF", "Sigla da UF", kMsgInvalido);
    Gerador.wCampo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro nacional de transportador de carga");
    Gerador.wGrupo("/veicTransp");
}

void TNFeW::GerarReboque() {
    const TreboqueCollection &lista = NFe.Transp.Reboque;
    // The limit is tested ahead of the loop, so its alert comes before those of the individual
    // trailers; the trailers beyond the fifth are still written.
    wLimite("X22", "reboque", "Reboque", static_cast<int>(lista.Count()), 5);
    for (const auto &r_ : lista) {
        const auto &r = *r_;
        Gerador.wGrupo("reboque", "X22");
        Gerador.wCampo(tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do veículo");
        Gerador.wCampo(tcStr, "X24", "UF", 2, 2, 0, r.UF, "Sigla da UF");
        if (!r.UF.empty() && !ValidarSiglaUF(r.UF))
            Gerador.wAlerta("X24", "UF", "Sigla da UF", kMsgInvalido);
        Gerador.wCampo(tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC, "Registro nacional de transportador de carga");
        Gerador.wGrupo("/reboque");
    }
}

void TNFeW::GerarVol() {
    const TVolCollection &lista = NFe.Transp.Vol;
    for (int i = 0; i < static_cast<int>(lista.Count()); ++i) {
        const TVolCollectionItem &v = lista[i];
        Gerador.wGrupo("vol", "X26");
        Gerador.wCampo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
        Gerador.wCampo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
        Gerador.wCampo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
        Gerador.wCampo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
        Gerador.wCampoNumero(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso líquido (em kg)");
        Gerador.wCampoNumero(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso bruto (em kg)");
        // The seals belong to their volume and have to be written before vol is closed; they are
        // looked up by the volume's index.
        GerarLacres(i);
        Gerador.wGrupo("/vol");
    }
}

void TNFeW::GerarLacres(int i) {
    for (const auto &l_ : NFe.Transp.Vol[i].Lacres) {
        const auto &l = *l_;
        Gerador.wGrupo("lacres", "X33");
        Gerador.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos lacres");
        Gerador.wGrupo("/lacres");
    }
}

void TNFeW::GerarCobr() {
    const TCobr &c = NFe.Cobr;
    // The group opens for invoice data or for at least one instalment. GerarFat repeats the
    // invoice test, because instalments may come without any invoice.
    if (!(Preenchido(c.Fat.nFat) || Pos(c.Fat.vOrig) || Pos(c.Fat.vDesc) || Pos(c.Fat.vLiq) ||
          c.Dup.Count() > 0))
        return;
    Gerador.wGrupo("cobr", "Y01");
    GerarFat();
    GerarDup();
    Gerador.wGrupo("/cobr");
}

void TNFeW::GerarFat() {
    const TFat &f = NFe.Cobr.Fat;
    if (!(Preenchido(f.nFat) || Pos(f.vOrig) || Pos(f.vDesc) || Pos(f.vLiq)))
        return;
    // Both the option and layout 4 are needed to make the four fields mandatory. With them, an
    // invoice without a discount writes vDesc as zero; without them the tag is left out.
    const int occ = Opcoes.CamposFatObrigatorios && Versao() >= 4 ? 1 : 0;
    Gerador.wGrupo("fat", "Y02");
    Gerador.wCampo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
    wValor("Y04", "vOrig", f.vOrig, occ, "Valor original da fatura");
    wValor("Y05", "vDesc", f.vDesc, occ, "Valor do desconto");
    wValor("Y06", "vLiq", f.vLiq, occ, "Valor líquido da fatura");
    Gerador.wGrupo("/fat");
}

void TNFeW::GerarDup() {
    const TDupCollection &lista = NFe.Cobr.Dup;
    // Number and due date of an instalment became mandatory with layout 4; before that a missing
    // one is skipped without an alert. The value is mandatory in all layouts.
    const int occ = Versao() >= 4 ? 1 : 0;
    for (const auto &d_ : lista) {
        const auto &d = *d_;
        Gerador.wGrupo("dup", "Y07");
        Gerador.wCampo(tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
        Gerador.wCampo(tcDat, "Y09", "dVenc", 10, 10, occ, d.dVenc, "Data de vencimento");
        wValor("Y10", "vDup", d.vDup, 1, "Valor da duplicata");
        Gerador.wGrupo("/dup");
    }
    wLimite("Y07", "dup", "Duplicata", static_cast<int>(lista.Count()), 120);
}

void TNFeW::GerarPag() {
    const TpagCollection &lista = NFe.pag;
    const bool v4 = Versao() >= 4;
    auto detalhe = [&](const TpagCollectionItem &p) {
        Gerador.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p.tPag), "Forma de pagamento");
        Gerador.wCampo(tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição do meio de pagamento");
        wValor("YA03", "vPag", p.vPag, 1, "Valor do pagamento");
        // The card group is for credit and debit only, and needs either the acquirer's CNPJ or a
        // chosen integration type. A card payment with neither is written without the group,
        // though its flag or authorisation number may be filled.
        if ((p.tPag == fpCartaoCredito || p.tPag == fpCartaoDebito) &&
            (!p.CNPJ.empty() || p.tpIntegra != tiNaoInformado)) {
            Gerador.wGrupo("card", "YA04");
            Gerador.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaTexto(p.tpIntegra),
                           "Tipo de integração do processo de pagamento");
            Gerador.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ da credenciadora de cartão");
            Gerador.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p.tBand),
                           "Bandeira da operadora de cartão");
            Gerador.wCampo(tcStr, "YA07", "cAut", 1, 20, 0, p.cAut, "Número de autorização da operação");
            Gerador.wGrupo("/card");
        }
    };
    // Layout 4 has one pag that holds a detPag for each payment and the change at the end; earlier
    // layouts repeat pag itself for each payment. The common fields come from detalhe in both.
    if (v4) {
        Gerador.wGrupo("pag", "YA01");
        for (const auto &p_ : lista) {
            const auto &p = *p_;
            Gerador.wGrupo("detPag", "YA01a");
            Gerador.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p.indPag),
                           "Indicador da forma de pagamento");
            detalhe(p);
            Gerador.wGrupo("/detPag");
        }
        // The change belongs to the whole list and not to one payment, so it is read from the
        // collection and written once after the last detPag.
        wValor("YA09", "vTroco", lista.vTroco, 0, "Valor do troco");
        Gerador.wGrupo("/pag");
    } else {
        for (const auto &p_ : lista) {
            const auto &p = *p_;
            Gerador.wGrupo("pag", "YA01");
            detalhe(p);
            Gerador.wGrupo("/pag");
        }
    }
    wLimite("YA01", "pag", "", static_cast<int>(lista.Count()), 100);
}

void TNFeW::GerarInfIntermed() {
    const TinfIntermed &t = NFe.infIntermed;
    // Either field opens the group and both are mandatory inside it, so a marketplace given by
    // half is reported by an alert.
    if (!(Preenchido(t.CNPJ) || Preenchido(t.idCadIntTran)))
        return;
    Gerador.wGrupo("infIntermed", "YB01");
    Gerador.wCampo(tcStr, "YB02", "CNPJ", 14, 14, 1, t.CNPJ, "CNPJ do intermediador da transação");
    Gerador.wCampo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, t.idCadIntTran,
                   "Identificador cadastrado no intermediador");
    Gerador.wGrupo("/infIntermed");
}

void TNFeW::GerarInfAdic() {
    const TInfAdic &a = NFe.InfAdic;
    // A filled text or any entry in the three lists is enough. The texts are optional, so a note
    // with only observations opens the group without them.
    if (!(Preenchido(a.infAdFisco) || Preenchido(a.infCpl) || a.obsCont.Count() > 0 ||
          a.obsFisco.Count() > 0 || a.procRef.Count() > 0))
        return;
    Gerador.wGrupo("infAdic", "Z01");
    Gerador.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
                   "Informações adicionais de interesse do fisco");
    Gerador.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
                   "Informações complementares de interesse do contribuinte");
    GerarObsCont();
    GerarObsFisco();
    GerarProcRef();
    Gerador.wGrupo("/infAdic");
}

// One observation group per item. Only the tax authority's keeps its field name trimmed in the
// attribute; the taxpayer's goes as it was given.
template <class Lista> void TNFeW::GerarObservacoes(const Lista &lista, const Observacao &o) {
    // Counted before writing; an eleventh observation raises the alert and is written all the
    // same.
    wLimite(o.codigoGrupo, o.grupo, o.descricao, static_cast<int>(lista.Count()), 10);
    for (const auto &item : lista) {
        // Trimmed for the checks in both kinds of list, so blanks around a name do not count
        // towards the 20 characters and a name made of blanks is reported as missing. The
        // observation is written even after either alert.
        const std::string campo = Aparar(item->xCampo);
        if (campo.size() > 20)
            Gerador.wAlerta(o.codigoCampo, "xCampo", "Identificação do campo",
                            "Tamanho maior que o máximo permitido");
        else if (campo.empty())
            Gerador.wAlerta(o.codigoCampo, "xCampo", "Identificação do campo", "Nenhum valor informado");
        // Both choices are strings that already exist, so this binds to one of them without a
        // copy; campo lives until the end of this turn of the loop.
        const std::string &atributo = o.apararCampo ? campo : item->xCampo;
        Gerador.wGrupo(std::string(o.grupo) + " xCampo=\"" +
                           base::EscaparXML(atributo, base::EscapeXML::Atributo) + "\"",
                       o.codigoGrupo);
        Gerador.wCampo(tcStr, o.codigoTexto, "xTexto", 1, 60, 1, item->xTexto, "Conteúdo do campo");
        Gerador.wGrupo(std::string("/") + o.grupo);
    }
}

void TNFeW::GerarObsCont() {
    // Values by position: group, description, layout codes of group, name and text, and whether to
    // trim the name. The order must match the fields of Observacao.
    GerarObservacoes(NFe.InfAdic.obsCont,
                     {"obsCont", "Observação do contribuinte", "Z04", "Z05", "Z06", false});
}

void TNFeW::GerarObsFisco() {
    GerarObservacoes(NFe.InfAdic.obsFisco, {"obsFisco", "Observação do fisco", "Z07", "Z08", "Z09", true});
}

void TNFeW::GerarProcRef() {
    for (const auto &p_ : NFe.InfAdic.procRef) {
        const auto &p = *p_;
        Gerador.wGrupo("procRef", "Z10");
        Gerador.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc,
                       "Identificador do processo ou ato concessório");
        Gerador.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaTexto(p.indProc),
                       "Origem do processo");
        Gerador.wGrupo("/procRef");
    }
}

void TNFeW::GerarExporta() {
    const TExporta &e = NFe.exporta;
    // The tag names changed with layout 3.10 and the model has separate fields for each form. Data
    // filled only in the fields of the other form is ignored and gives no group.
    if (Versao() >= 3.1) {
        if (!(Preenchido(e.UFSaidaPais) || Preenchido(e.xLocExporta)))
            return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais,
                       "Sigla da UF de embarque ou transposição");
        if (!ValidarSiglaUF(e.UFSaidaPais))
            Gerador.wAlerta("ZA02", "UFSaidaPais", "Sigla da UF de embarque ou transposição", kMsgInvalido);
        Gerador.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta,
                       "Local de embarque ou transposição");
        // The dispatch place exists only in the newer form. It does not open the group by itself,
        // as the test above looks just at the state and the place of exit.
        Gerador.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de despacho");
    } else {
        if (!(Preenchido(e.UFembarq) || Preenchido(e.xLocEmbarq)))
            return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, "Sigla da UF de embarque");
        if (!ValidarSiglaUF(e.UFembarq))
            Gerador.wAlerta("ZA02", "UFEmbarq", "Sigla da UF de embarque", kMsgInvalido);
        Gerador.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, "Local de embarque");
    }
    Gerador.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
    const TCompra &c = NFe.compra;
    if (!(Preenchido(c.xNEmp) || Preenchido(c.xPed) || Preenchido(c.xCont)))
        return;
    Gerador.wGrupo("compra", "ZB01");
    Gerador.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de empenho");
    Gerador.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    Gerador.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    Gerador.wGrupo("/compra");
}

void TNFeW::GerarCana() {
    const TCana &c = NFe.cana;
    // Totals alone do not open the group: it takes the harvest, the reference month, a daily
    // supply or a deduction.
    if (!(Preenchido(c.safra) || Preenchido(c.ref) || c.fordia.Count() > 0 || c.deduc.Count() > 0))
        return;
    Gerador.wGrupo("cana", "ZC01");
    Gerador.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    Gerador.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    // The daily supplies go between the reference and the monthly totals, and the deductions
    // between the quantities and the values; both positions are part of the layout's sequence.
    GerarForDia();
    Gerador.wCampoNumero(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade total do mês");
    Gerador.wCampoNumero(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade total anterior");
    Gerador.wCampoNumero(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade total geral");
    GerarDeduc();
    wValor("ZC13", "vFor", c.vFor, 1, "Valor dos fornecimentos");
    wValor("ZC14", "vTotDed", c.vTotDed, 1, "Valor total da dedução");
    wValor("ZC15", "vLiqFor", c.vLiqFor, 1, "Valor líquido dos fornecimentos");
    Gerador.wGrupo("/cana");
}

void TNFeW::GerarForDia() {
    const TForDiaCollection &lista = NFe.cana.fordia;
    wLimite("ZC04", "forDia", "Fornecimento diário", static_cast<int>(lista.Count()), 31);
    for (const auto &f_ : lista) {
        const auto &f = *f_;
        // The day is an attribute of the group and not a field, so it is written without a check
        // of its range. Only the number of entries is limited, to 31.
        Gerador.wGrupo("forDia dia=\"" + std::to_string(f.dia) + "\"", "ZC04");
        Gerador.wCampoNumero(tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade");
        Gerador.wGrupo("/forDia");
    }
}

void TNFeW::GerarDeduc() {
    const TDeducCollection &lista = NFe.cana.deduc;
    wLimite("ZC10", "deduc", "Dedução", static_cast<int>(lista.Count()), 10);
    for (const auto &d_ : lista) {
        const auto &d = *d_;
        Gerador.wGrupo("deduc", "ZC10");
        Gerador.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da dedução");
        wValor("ZC12", "vDed", d.vDed, 1, "Valor da dedução");
        Gerador.wGrupo("/deduc");
    }
}

void TNFeW::GerarInfRespTec() {
    const TinfRespTec &r = NFe.infRespTec;
    // The CNPJ of the technical contact decides for the group; once it is present, the contact's
    // name, e-mail and phone are mandatory.
    if (r.CNPJ.empty())
        return;
    Gerador.wGrupo("infRespTec", "#081");
    Gerador.wCampoCNPJ("#082", r.CNPJ, 1058, true);
    Gerador.wCampo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa de contato");
    Gerador.wCampo(tcStr, "#084", "email", 6, 60, 1, r.email, "E-mail da pessoa de contato");
    Gerador.wCampo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone da pessoa de contato");
    // The hash needs both the number and the secret text, so having only one of them omits the
    // pair. It covers the access key that GerarXml stored in ChaveNFe, hence the key has to be
    // built before infNFe is written, and another key gives another hash.
    if (IdCSRT != 0 && !CSRT.empty()) {
        Gerador.wCampo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador do CSRT");
        Gerador.wCampo(tcStr, "#087", "hashCSRT", 28, 28, 1, CalcularHashCSRT(CSRT, ChaveNFe),
                       "Hash do CSRT");
    }
    Gerador.wGrupo("/infRespTec");
}

} // namespace zv::nfe
