/*
 * Joins a signed note and its authorisation protocol into one nfeProc document. GerarXML takes
 * both texts from XML_NFe and XML_prot or, when both are empty, reads the note from disk and
 * obtains the protocol from a receipt reply, a status reply or the object's own fields. The key
 * found in the note is the shared state that ties the steps together: it must be in chNFe before a
 * protocol is looked for, and it is compared again before joining. Problems are collected as
 * alerts in Gerador, and a single alert is enough to stop the document from being written.
 */
#include "fiscal/nfe/ProcNFe.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace zv::nfe {

namespace {

// Values that may come from the tax authority's reply cannot change the markup.
std::string Escapado(std::string_view s) {
    return base::TratarEntidadesXML(s, false);
}

// Declared on nfeProc as the default namespace, so a protNFe built here without an xmlns of its
// own inherits it.
constexpr const char *kNamespaceNFe = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Reads in binary mode so that line ends inside a signed note reach the output unchanged. An empty
// path or a file that does not open gives false and leaves conteudo untouched; an empty file
// counts as read and gives an empty text.
bool LerArquivo(const std::string &caminho, std::string &conteudo) {
    if (caminho.empty())
        return false;
    std::ifstream f(caminho, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    conteudo = ss.str();
    return true;
}

// Matches an opening tag without attributes. Elements that carry some, such as infProt with its
// Id, have to be searched for by an open prefix instead.
std::string ConteudoDe(const std::string &texto, const std::string &tag) {
    return base::ConteudoEntre(texto, "<" + tag + ">", "</" + tag + ">");
}

// The element with its tags and content copied from a text ("" between the tags when absent).
std::string CopiaElemento(const std::string &texto, const std::string &tag) {
    return "<" + tag + ">" + ConteudoDe(texto, tag) + "</" + tag + ">";
}

// The i-th (from 0) element `tag` of a text, whole; empty when there is none.
std::string ElementoNumero(const std::string &texto, const std::string &tag, int i) {
    // Left without its closing bracket so that a tag with attributes matches too, as in <protNFe
    // versao="4.00">.
    const std::string abre = "<" + tag;
    const std::string fecha = "</" + tag + ">";
    size_t pos = 0;
    for (int n = 0;; ++n) {
        size_t a = texto.find(abre, pos);
        // Skip longer names that share the prefix (protNFe vs protNFeX).
        while (a != std::string::npos && a + abre.size() < texto.size() &&
               !(texto[a + abre.size()] == '>' || texto[a + abre.size()] == '/' ||
                 std::isspace(static_cast<unsigned char>(texto[a + abre.size()]))))
            a = texto.find(abre, a + 1);
        if (a == std::string::npos)
            return "";
        // An element that is never closed ends the search with an empty result, the same answer as
        // when there are no more elements. Callers rely on that empty text to leave their loops.
        const size_t b = texto.find(fecha, a);
        if (b == std::string::npos)
            return "";
        if (n == i)
            return texto.substr(a, b + fecha.size() - a);
        // Counting resumes after the closing tag: with two elements and i = 1, the first pass ends
        // here with n = 0 and the second returns the later element.
        pos = b + fecha.size();
    }
}

} // namespace

// Walks the protNFe elements of a receipt reply, which may answer for several notes, and returns
// the matching one whole. On success it also stores the protocol number in nProt; otherwise it
// raises an alert and returns an empty text.
std::string TProcNFe::ProtocoloDoRecibo(const std::string &reply) {
    // Only the protocol whose key is the note's own is attached.
    for (int i = 0;; ++i) {
        const std::string prot = ElementoNumero(reply, "protNFe", i);
        if (prot.empty())
            break;
        // With no key of its own the note can match nothing, so each element is passed over and
        // the alert below is reached.
        if (chNFe.empty() || base::Aparar(ConteudoDe(prot, "chNFe")) != chNFe)
            continue;
        const std::string numero = base::Aparar(ConteudoDe(prot, "nProt"));
        if (numero.empty())
            continue;
        nProt = numero;
        return prot;
    }
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
    return "";
}

// Builds a protNFe from a status reply by copying its elements as they stand. They are already XML
// text there, unlike the plain values in ProtocoloDosCampos, which need escaping.
std::string TProcNFe::ProtocoloDaSituacao(const std::string &L2) {
    const std::string chaveResposta = base::Aparar(ConteudoDe(L2, "chNFe"));
    if (!chNFe.empty() && chaveResposta != chNFe) {
        Gerador.wAlerta("XR01", "SITUAÇÃO/chNFe", "Chave de acesso",
                        "Chave da resposta diferente da chave da NFe");
        return "";
    }
    const std::string status = base::Aparar(ConteudoDe(L2, "cStat"));
    // For these three status codes the protocol number and receipt time are taken from infCanc,
    // otherwise from infProt. The remaining elements come from the whole reply.
    const std::string L3 = (status == "101" || status == "151" || status == "155")
                               ? base::ConteudoEntre(L2, "<infCanc", "</infCanc>")
                               : base::ConteudoEntre(L2, "<infProt", "</infProt>");
    return "<protNFe versao=\"" + Versao + "\">" + "<infProt Id=\"ID" + ConteudoDe(L3, "nProt") + "\">" +
           CopiaElemento(L2, "tpAmb") + CopiaElemento(L2, "verAplic") + CopiaElemento(L2, "chNFe") +
           CopiaElemento(L3, "dhRecbto") + CopiaElemento(L3, "nProt") + CopiaElemento(L2, "digVal") +
           CopiaElemento(L2, "cStat") + CopiaElemento(L2, "xMotivo") + CopiaElemento(L2, "cMsg") +
           CopiaElemento(L2, "xMsg") + "</infProt>" + "</protNFe>";
}

// Builds the protNFe from the object's own fields, for when neither reply path is given. The state
// is needed just for the UTC offset of the receipt time.
std::string TProcNFe::ProtocoloDosCampos() const {
    std::string uf = verAplic.substr(0, 2);
    // A version text starting with SV does not give the state, so it is taken from the first two
    // digits of the key: '3' and '5' make 3 * 10 + 5 = 35, which is then turned into the state's
    // abbreviation.
    if (uf == "SV") {
        int codigo = 0;
        if (chNFe.size() >= 2 && std::isdigit(static_cast<unsigned char>(chNFe[0])) &&
            std::isdigit(static_cast<unsigned char>(chNFe[1])))
            codigo = (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
        uf = base::CodigoUFParaSigla(codigo);
    }
    const base::TPartesDataHora dh = base::DecodificarDataHora(dhRecbto);
    std::string recebimento = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", dh.Ano, dh.Mes, dh.Dia,
                                          dh.Hora, dh.Minuto, dh.Segundo);
    // The versions are compared as text: "4.00" gets the offset, while "2.00" sorts before "3.10"
    // and keeps the bare local time.
    if (Versao >= "3.10")
        recebimento += base::ObterFusoHorario(uf, dhRecbto);
    // The Id attribute needs the ID prefix, so it is added unless the number already contains it.
    const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;

    // The values may come from the tax authority's reply: escaped, so they cannot change the markup.
    return "<protNFe versao=\"" + Escapado(Versao) + "\">" + "<infProt Id=\"" + Escapado(id) + "\">" +
           "<tpAmb>" + base::TipoAmbienteParaTexto(tpAmb) + "</tpAmb>" + "<verAplic>" + Escapado(verAplic) +
           "</verAplic>" + "<chNFe>" + Escapado(chNFe) + "</chNFe>" + "<dhRecbto>" + recebimento +
           "</dhRecbto>" + "<nProt>" + Escapado(nProt) + "</nProt>" + "<digVal>" + Escapado(digVal) +
           "</digVal>" + "<cStat>" + std::to_string(cStat) + "</cStat>" + "<xMotivo>" + Escapado(xMotivo) +
           "</xMotivo>" + "<cMsg>" + std::to_string(cMsg) + "</cMsg>" + "<xMsg>" + Escapado(xMsg) +
           "</xMsg>" + "</infProt>" + "</protNFe>";
}

// Checks the note and the protocol before they are joined: a note must be there, and the protocol
// attached must be the one of the note's key (a reply holding several gives up the matching one).
bool TProcNFe::EscolherProtocolo() {
    const size_t inicioNFe = XML_NFe.find("<NFe xmlns");
    if (base::Aparar(XML_NFe).empty()) {
        Gerador.wAlerta("XR04", "NFE", "NFE", "Nenhum valor informado");
        return false;
    }
    // GerarXML cuts the note at these two markers without testing them again, so this check must
    // come before the cut.
    if (inicioNFe == std::string::npos || XML_NFe.find("</NFe>", inicioNFe) == std::string::npos) {
        Gerador.wAlerta("XR04", "NFE", "NFE", "Conteúdo inválido");
        return false;
    }
    if (base::Aparar(XML_prot).empty()) {
        Gerador.wAlerta("XR01", "PROTOCOLO", "Protocolo", "Nenhum valor informado");
        return false;
    }

    // The search text includes the NFe prefix of the Id, so what is left is the bare key and
    // compares directly with chNFe.
    const std::string chave = base::ConteudoEntre(XML_NFe, "Id=\"NFe", "\"");
    if (chave.empty())
        return true;
    // Index 1 is the second element, so the loop runs when there are at least two protocols.
    // XML_prot is then replaced by the matching one; a sole protocol stays as it was given.
    if (!ElementoNumero(XML_prot, "protNFe", 1).empty()) {
        for (int i = 0;; ++i) {
            const std::string prot = ElementoNumero(XML_prot, "protNFe", i);
            if (prot.empty())
                break;
            if (base::Aparar(ConteudoDe(prot, "chNFe")) == chave) {
                XML_prot = prot;
                return true;
            }
        }
    }
    const std::string chaveProtocolo = base::Aparar(ConteudoDe(XML_prot, "chNFe"));
    if (!chaveProtocolo.empty() && chaveProtocolo != chave) {
        Gerador.wAlerta("XR01", "PROTOCOLO/chNFe", "Chave de acesso",
                        "Chave do protocolo diferente da chave da NFe");
        return false;
    }
    return true;
}

bool TProcNFe::GerarXML() {
    Gerador.ListaDeAlertas.clear();

    if (XML_NFe.empty() && XML_prot.empty()) {
        std::string L1;
        if (!LerArquivo(PathNFe, L1))
            Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");

        // Replaces whatever the caller had put in chNFe, and must precede the protocol lookup,
        // which compares against it.
        chNFe = base::ConteudoEntre(L1, "Id=\"NFe", "\"");
        if (base::Aparar(chNFe).empty())
            Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

        std::string protocolo;
        // The receipt reply takes precedence over the status reply, and both over the fields. A
        // named file that cannot be read raises an alert and does not fall back to the next
        // source.
        if (!PathRetConsReciNFe.empty()) {
            std::string reply;
            if (!LerArquivo(PathRetConsReciNFe, reply))
                Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
            else
                protocolo = ProtocoloDoRecibo(reply);
        } else if (!PathRetConsSitNFe.empty()) {
            std::string L2;
            if (!LerArquivo(PathRetConsSitNFe, L2))
                Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
            else
                protocolo = ProtocoloDaSituacao(L2);
        } else if (!chNFe.empty() || !nProt.empty()) {
            protocolo = ProtocoloDosCampos();
        } else {
            Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
        }

        // The texts stay in the object, so a later call works from them and does not read the
        // files again until both are emptied.
        XML_NFe = L1;
        XML_prot = protocolo;
    }

    // EscolherProtocolo may narrow XML_prot to one element, so it has to run before anything is
    // written.
    if (Gerador.ListaDeAlertas.empty() && EscolherProtocolo()) {
        const size_t inicio = XML_NFe.find("<NFe xmlns");
        const size_t fim = XML_NFe.find("</NFe>", inicio);
        const size_t depois = inicio + std::string_view("<NFe xmlns").size();

        Gerador.ArquivoFormatoXML.clear();
        Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
        Gerador.wGrupo("nfeProc versao=\"" + Versao + "\" " + kNamespaceNFe);
        // Copies from the NFe tag to its end, dropping any XML declaration before it, since
        // nfeProc has already written its own. The signed content in between is not altered.
        Gerador.wTexto("<NFe xmlns" + XML_NFe.substr(depois, fim - depois) + "</NFe>");
        Gerador.wTexto(XML_prot);
        Gerador.wGrupo("/nfeProc");
    }

    // EscolherProtocolo raises an alert before each false return, so an empty list also means that
    // the document was written.
    return Gerador.ListaDeAlertas.empty();
}

} // namespace zv::nfe
