/*
 * Reads a receipt reply from the XML reader into the header fields and a list of protocols. The
 * element names are built from the group tag given at construction, so one class serves several
 * document kinds. The reader works on a current group that each extraction replaces, hence header
 * fields come first and the protocols after them.
 */
#include "fiscal/dfe/RetConsReciDFe.h"

#include "fiscal/base/conversores.h"

#include <exception>

namespace zv::dfe {

bool TRetConsReciDFe::LerXML() {
    using base::tcDatHor;
    using base::tcInt;
    using base::tcStr;
    try {
        const std::string grupo = "retConsReci" + FtagGrupoMsg;
        // A reply without the group leaves the fields of an earlier reading as they were.
        if (Leitor.rExtrai(1, grupo).empty())
            return false;
        bool ok = false;
        versao = Leitor.rAtributo("versao", grupo);
        tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
        verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
        nRec = Leitor.rCampo(tcStr, "nRec").AsString();
        cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInt64());
        // xMotivo, cMsg and xMsg also occur inside the protocols, so these reads name the protocol
        // element as well.
        xMotivo = Leitor.rCampo(tcStr, "xMotivo", "prot" + FtagGrupoMsg).AsString();
        cUF = static_cast<int32_t>(Leitor.rCampo(tcInt, "cUF").AsInt64());
        cMsg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg", "prot" + FtagGrupoMsg).AsInt64());
        xMsg = Leitor.rCampo(tcStr, "xMsg", "prot" + FtagGrupoMsg).AsString();

        // Emptied before the status test, so a reader used again with a status other than 104
        // succeeds with no protocols.
        ProtDFe.clear();
        if (cStat != 104)
            return true;
        const std::string prot = "prot" + FtagGrupoMsg;
        // Occurrences count from 1, and the first empty extraction ends the list.
        for (int i = 1; !Leitor.rExtrai(2, prot, "", i).empty(); ++i) {
            auto item = std::make_unique<TProtDFeCollectionItem>();
            // Must be kept before infProt is extracted, which narrows Grupo to the inner element.
            item->XMLprotDFe = Leitor.Grupo;
            Leitor.rExtrai(3, "infProt");
            item->Id = Leitor.rAtributo("Id", "infProt");
            item->tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
            item->verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
            item->chDFe = Leitor.rCampo(tcStr, "ch" + FtagGrupoMsg).AsString();
            item->dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDouble();
            item->nProt = Leitor.rCampo(tcStr, "nProt").AsString();
            item->digVal = Leitor.rCampo(tcStr, "digVal").AsString();
            item->cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInt64());
            item->xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
            item->cMsg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg").AsInt64());
            item->xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
            // Added only once fully read; if a field raises, this item is dropped and the earlier
            // ones stay.
            ProtDFe.push_back(std::move(item));
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace zv::dfe
