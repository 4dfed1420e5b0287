/*
 * Reads a situation reply in three steps: the header, then the protocol and cancellation blocks
 * that depend on the header's cStat, and last the events, which are looked for whatever the
 * status. All steps share one reader whose current group moves with each extraction, so their
 * order matters. An exception turns into false, and fields already read keep their new values.
 */
#include "fiscal/dfe/RetConsSitNFe.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/xmltexto.h"

#include <algorithm>
#include <array>
#include <exception>

namespace zv::dfe {

// Allocated here because LerXml writes through the pointer without testing it.
TRetConsSitNFe::TRetConsSitNFe() : protNFe(std::make_unique<nfe::TProcNFe>()) {}

bool TRetConsSitNFe::LerXml() {
    using base::tcDatHor;
    using base::tcInt;
    using base::tcStr;
    try {
        if (Leitor.rExtrai(1, "retConsSitNFe").empty())
            return false;
        // A copy of the whole reply, since later extractions replace Grupo and the protocol's text
        // is cut from it.
        const std::string raiz = Leitor.Grupo;
        bool ok = false;
        LerCabecalho(Leitor, "retConsSitNFe");
        nRec = Leitor.rCampo(tcStr, "nRec").AsString();
        dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDouble();
        chNfe = Leitor.rCampo(tcStr, "chNFe").AsString();

        static constexpr std::array kComProtocolo{100, 101, 104, 110, 150, 151, 155, 301, 302, 303};
        // The status is tested first, so for any other value protNFe is not extracted and the
        // current group does not move.
        if (std::find(kComProtocolo.begin(), kComProtocolo.end(), cStat) != kComProtocolo.end() &&
            !Leitor.rExtrai(2, "protNFe").empty()) {
            XMLprotNFe = base::ConteudoEntre(raiz, "<protNFe", "</protNFe>", true);
            Leitor.rExtrai(3, "infProt");
            auto &p = *protNFe;
            p.tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
            p.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
            p.chNFe = Leitor.rCampo(tcStr, "chNFe").AsString();
            p.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDouble();
            p.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
            p.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
            p.cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInt64());
            p.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
            p.cMsg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg").AsInt64());
            p.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
        }

        // Cleared so that a status from an earlier reading does not remain when this reply has no
        // cancellation.
        retCancNFe.cStat = 0;
        // These three values are also in kComProtocolo, so a reply with 101 can fill both the
        // protocol and the cancellation, while one with 100 fills the protocol alone.
        if ((cStat == 101 || cStat == 151 || cStat == 155) && !Leitor.rExtrai(2, "infCanc").empty()) {
            retCancNFe.LerCabecalho(Leitor);
            retCancNFe.chNFE = Leitor.rCampo(tcStr, "chNFe").AsString();
            retCancNFe.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDouble();
            retCancNFe.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
        }

        procEventoNFe.clear();
        for (int i = 1; !Leitor.rExtrai(1, "procEventoNFe", "", i).empty(); ++i) {
            auto item = std::make_unique<TRetEventoNFeCollectionItem>();
            // Each event gets a reader of its own, loaded with just its element, so parsing it
            // does not move the group this loop depends on.
            item->RetEventoNFe.Leitor.Arquivo = Leitor.Grupo;
            item->RetEventoNFe.XML = Leitor.Grupo;
            item->RetEventoNFe.LerXml();
            procEventoNFe.push_back(std::move(item));
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
