/*
 * Fills a cancellation document from its XML, one top-level group after another. Field reads apply
 * to the group extracted last, so each group's values are taken before the next extraction. A
 * group that is absent keeps the cleared values.
 */
#include "fiscal/sat/CFeCancR.h"

#include "fiscal/base/texto.h"
#include "fiscal/sat/CFeCanc.h"
#include "fiscal/sat/LeituraCFe.h"

namespace zv::sat::canc {

TCFeCancR::TCFeCancR(TCFeCanc &AOwner) : CFeCanc(AOwner) {}

bool TCFeCancR::LerXml() {
    CFeCanc.Clear();

    if (!Leitor.rExtrai(1, "infCFe").empty()) {
        TInfCFe &inf = CFeCanc.infCFe;
        // Upper-casing first lets one replacement match the prefix in whatever case it came:
        // "CFe3525" becomes "CFE3525" and then "3525". The chCanc attribute below keeps its
        // prefix.
        inf.ID = base::SubstituirTextoRapido(base::Maiusculas(Leitor.rAtributo("Id")), "CFE", "");
        inf.versao = base::TextoParaNumeroPadrao(Leitor.rAtributo("versao"), 0);
        inf.chCanc = Leitor.rAtributo("chCanc");
        inf.dEmi(detail::DataCFe(Leitor, "dEmi"));
        inf.hEmi(detail::HoraCFe(Leitor, "hEmi"));
    }

    if (!Leitor.rExtrai(1, "ide").empty()) {
        LerIde(CFeCanc.ide);
    }

    if (!Leitor.rExtrai(1, "emit").empty()) {
        TEmit &e = CFeCanc.Emit;
        e.CNPJ = Leitor.rCampoCNPJCPF();
        e.xNome = detail::Texto(Leitor, "xNome");
        e.xFant = detail::Texto(Leitor, "xFant");
        e.IE = detail::Texto(Leitor, "IE");
        e.IM = detail::Texto(Leitor, "IM");
        LerEnderEmit(e.EnderEmit);
    }

    if (!Leitor.rExtrai(1, "dest").empty())
        CFeCanc.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (!Leitor.rExtrai(1, "total").empty())
        CFeCanc.Total.vCFe = detail::Dinheiro(Leitor, "vCFe");
    if (!Leitor.rExtrai(1, "infAdic").empty()) {
        // Occurrences count from 1, and the first one not found ends the list.
        for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
            auto &nota = CFeCanc.InfAdic.obsFisco.New();
            nota.xCampo = Leitor.rAtributo("xCampo");
            nota.xTexto = detail::Texto(Leitor, "xTexto");
        }
    }

    LerAssinatura(CFeCanc.signature);
    return true;
}

} // namespace zv::sat::canc
