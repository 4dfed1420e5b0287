/*
 * Turns event XML into the fields of TRetEventoNFe. LerXml looks for two independent parts in the
 * same text, the event that was sent and the reply to it, and hands each one found to its own
 * reader. Both readers work through the shared Leitor: rExtrai selects a group and the field reads
 * that follow depend on that selection, so the order of extractions matters as much as the order
 * of fields. Results go straight into the object's public members, so a read that fails halfway
 * leaves them partly filled.
 */
#include "fiscal/dfe/RetEventoNFe.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"

#include <exception>

namespace zv::dfe {

namespace {

using base::tcDatHor;
using base::tcDe2;
using base::tcDe6;
using base::tcInt;
using base::tcStr;

// Narrows the reader's 64-bit integer to 32 bits, so it suits short codes and sequence numbers;
// idLote is read without it for that reason.
int32_t inteiro(base::TLeitor &l, const char *tag) {
    return static_cast<int32_t>(l.rCampo(tcInt, tag).AsInt64());
}

std::string texto(base::TLeitor &l, const char *tag) {
    return l.rCampo(tcStr, tag).AsString();
}

// The amount passes through a double read as tcDe2 before it becomes a Currency.
base::Currency dinheiro(base::TLeitor &l, const char *tag) {
    return base::Currency::FromDouble(l.rCampo(tcDe2, tag).AsDouble());
}

} // namespace

// Each item has its own heap allocation, so the returned reference stays valid while later calls
// grow the vector; Clear ends its life.
TRetInfEventoCollectionItem &TRetInfEventoCollection::Add() {
    FItens.push_back(std::make_unique<TRetInfEventoCollectionItem>());
    return *FItens.back();
}

// Fills InfEvento and signature from the evento group that LerXml has just selected. An evento
// without infEvento returns at once and changes neither of them.
void TRetEventoNFe::lerEvento() {
    bool ok = false;
    auto &l = Leitor;
    auto &ev = InfEvento;
    if (l.rExtrai(2, "infEvento").empty())
        return;
    ev.id = l.rAtributo("Id=", "infEvento");
    ev.SetcOrgao(inteiro(l, "cOrgao"));
    ev.tpAmb = base::TextoParaTipoAmbiente(ok, texto(l, "tpAmb"));
    ev.CNPJ = l.rCampoCNPJCPF();
    ev.chNFe = texto(l, "chNFe");
    ev.dhEvento = l.rCampo(tcDatHor, "dhEvento").AsDouble();
    // The ok flag is overwritten by each conversion and not examined here, so an unlisted event
    // code shows up only as teNaoMapeado, the first row of the converter's table.
    ev.tpEvento = nfe::StrToTpEventoNFe(ok, texto(l, "tpEvento"));
    ev.nSeqEvento = inteiro(l, "nSeqEvento");
    // The version is read as a number and formatted again with a '.' separator, so the stored text
    // is rebuilt and not copied from the XML.
    ev.versaoEvento = base::NumeroParaTexto(l.rCampo(base::tcDe2, "verEvento").AsDouble(), '.',
                                            base::MascaraDecimais(2, false));

    if (!l.rExtrai(3, "detEvento").empty()) {
        auto &d = ev.detEvento;
        d.versao = l.rAtributo("versao", "detEvento");
        d.descEvento = texto(l, "descEvento");
        d.xCorrecao = texto(l, "xCorrecao");
        d.SetxCondUso(texto(l, "xCondUso"));
        d.nProt = texto(l, "nProt");
        d.xJust = texto(l, "xJust");
        d.cOrgaoAutor = inteiro(l, "cOrgaoAutor");
        d.tpAutor = base::TextoParaTipoAutor(ok, texto(l, "tpAutor"));
        d.verAplic = texto(l, "verAplic");
        d.dhEmi = l.rCampo(tcDatHor, "dhEmi").AsDouble();
        d.tpNF = base::TextoParaTipoNFe(ok, texto(l, "tpNF"));
        d.IE = texto(l, "IE");
        d.dhEntrega = l.rCampo(tcDatHor, "dhEntrega").AsDouble();
        d.nDoc = texto(l, "nDoc");
        d.xNome = texto(l, "xNome");
        d.latGPS = l.rCampo(tcDe6, "latGPS").AsDouble();
        d.longGPS = l.rCampo(tcDe6, "longGPS").AsDouble();
        d.hashComprovante = texto(l, "hashComprovante");
        d.dhHashComprovante = l.rCampo(tcDatHor, "dhHashComprovante").AsDouble();
        d.nProtEvento = texto(l, "nProtEvento");
        d.tpAutorizacao = nfe::StrToAutorizacao(ok, texto(l, "tpAutorizacao"));
        // The three totals are read while dest is the selected group, so an event without dest
        // leaves vNF, vICMS and vST as they were.
        if (!l.rExtrai(4, "dest").empty()) {
            d.dest.UF = texto(l, "UF");
            d.dest.CNPJCPF = l.rCampoCNPJCPF();
            d.dest.idEstrangeiro = texto(l, "idEstrangeiro");
            d.dest.IE = texto(l, "IE");
            d.vNF = dinheiro(l, "vNF");
            d.vICMS = dinheiro(l, "vICMS");
            d.vST = dinheiro(l, "vST");
        }
        // Emptied first because the loop only appends; reading a second text with the same object
        // would otherwise keep the old entries.
        d.autXML.clear();
        // Occurrences are numbered from 1 and the first empty extraction ends the loop: with two
        // autXML groups, i takes 1 and 2 and stops at 3.
        for (int i = 1; !l.rExtrai(4, "autXML", "", i).empty(); ++i)
            d.autXML.push_back({l.rCampoCNPJCPF()});
    }

    if (!l.rExtrai(2, "Signature").empty()) {
        signature.URI = l.rAtributo("Reference URI=");
        signature.DigestValue = texto(l, "DigestValue");
        signature.SignatureValue = texto(l, "SignatureValue");
        signature.X509Certificate = texto(l, "X509Certificate");
    }
}

// Fills the reply's header fields first, while the root group chosen by LerXml is still selected,
// and then one retEvento item for each infEvento.
void TRetEventoNFe::lerRetorno() {
    bool ok = false;
    auto &l = Leitor;
    // Kept because the extractions in the loop below replace Grupo; it is put back at the end so
    // the reader leaves on the same root it came in with.
    const std::string raiz = l.Grupo;
    versao = l.rAtributo("versao");
    idLote = l.rCampo(base::tcInt64, "idLote").AsInt64();
    tpAmb = base::TextoParaTipoAmbiente(ok, texto(l, "tpAmb"));
    verAplic = texto(l, "verAplic");
    cOrgao = inteiro(l, "cOrgao");
    cStat = inteiro(l, "cStat");
    xMotivo = texto(l, "xMotivo");

    retEvento.Clear();
    for (int i = 1; !l.rExtrai(2, "infEvento", "", i).empty(); ++i) {
        // The reference can be held through the whole pass because items do not move when the list
        // grows.
        auto &r = retEvento.Add().RetInfEvento;
        r.XML = base::ConverterXMLParaUTF8(l.Grupo);
        r.Id = l.rAtributo("Id=", "infEvento");
        r.tpAmb = base::TextoParaTipoAmbiente(ok, texto(l, "tpAmb"));
        r.verAplic = texto(l, "verAplic");
        r.cOrgao = inteiro(l, "cOrgao");
        r.cStat = inteiro(l, "cStat");
        r.xMotivo = texto(l, "xMotivo");
        r.chNFe = texto(l, "chNFe");
        r.tpEvento = nfe::StrToTpEventoNFe(ok, texto(l, "tpEvento"));
        r.xEvento = texto(l, "xEvento");
        r.nSeqEvento = inteiro(l, "nSeqEvento");
        r.CNPJDest = texto(l, "CNPJDest");
        // The recipient may be identified by either tag; CPFDest is consulted only when CNPJDest
        // gave nothing, and both end up in the same field.
        if (r.CNPJDest.empty())
            r.CNPJDest = texto(l, "CPFDest");
        r.emailDest = texto(l, "emailDest");
        r.cOrgaoAutor = inteiro(l, "cOrgaoAutor");
        r.dhRegEvento = l.rCampo(tcDatHor, "dhRegEvento").AsDouble();
        r.nProt = texto(l, "nProt");
        const std::string item = l.Grupo;
        // Each pending key is cut out of its own element, between the first '>' and the closing
        // '</', and then unescaped: <chNFePend>123</chNFePend> adds "123".
        for (int k = 1; !l.rExtrai(3, "chNFePend", "", k).empty(); ++k)
            r.chNFePend.push_back(base::RestaurarTextoXML(base::ConteudoEntre(l.Grupo, ">", "</")));
        // The key loop ends on a failed extraction, so the item's own group is selected again
        // before the next round.
        l.Grupo = item;
    }
    l.Grupo = raiz;
}

bool TRetEventoNFe::LerXml() {
    bool resultado = false;
    try {
        if (!Leitor.rExtrai(1, "evento").empty()) {
            lerEvento();
            resultado = true;
        }
        // The || stops at retEnvEvento when there is one, so the batch stays selected and its own
        // header is read; a lone retEvento is tried only after that fails.
        if (!Leitor.rExtrai(1, "retEnvEvento").empty() || !Leitor.rExtrai(1, "retEvento").empty()) {
            lerRetorno();
            resultado = true;
        }
        // True when at least one of the two parts was found; a text with neither gives false
        // without an exception.
        return resultado;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
