#include "fiscal/sat/CFeCancR.h"

#include "fiscal/base/texto.h"
#include "fiscal/sat/CFeCanc.h"

namespace zv::sat::canc {

TCFeCancR::TCFeCancR(TCFeCanc &AOwner) : CFeCanc(AOwner) {}

bool TCFeCancR::LerXml() {
    CFeCanc.Clear();

    if (!Leitor.rExtrai(1, "infCFe").empty()) {
        TInfCFe &inf = CFeCanc.infCFe;
        inf.ID = base::SubstituirTextoRapido(base::Maiusculas(Leitor.rAtributo("Id")), "CFE", "");
        inf.versao = base::TextoParaNumeroPadrao(Leitor.rAtributo("versao"), 0);
        inf.chCanc = Leitor.rAtributo("chCanc");
        inf.dEmi(Leitor.rCampoDatCFe("dEmi"));
        inf.hEmi(Leitor.rCampoHorCFe("hEmi"));
    }

    if (!Leitor.rExtrai(1, "ide").empty()) {
        Tide &ide = CFeCanc.ide;
        ide.cUF = static_cast<int>(Leitor.rCampoInt("cUF"));
        ide.cNF = static_cast<int>(Leitor.rCampoInt("cNF"));
        ide.modelo = static_cast<int>(Leitor.rCampoInt("mod"));
        ide.nserieSAT = static_cast<int>(Leitor.rCampoInt("nserieSAT"));
        ide.nCFe = static_cast<int>(Leitor.rCampoInt("nCFe"));
        ide.dEmi(Leitor.rCampoDatCFe("dEmi"));
        ide.hEmi(Leitor.rCampoHorCFe("hEmi"));
        ide.cDV = static_cast<int>(Leitor.rCampoInt("cDV"));
        ide.CNPJ = Leitor.rCampoStr("CNPJ");
        ide.signAC = Leitor.rCampoStr("signAC");
        ide.assinaturaQRCODE = Leitor.rCampoStr("assinaturaQRCODE");
        ide.numeroCaixa = static_cast<int>(Leitor.rCampoInt("numeroCaixa"));
    }

    if (!Leitor.rExtrai(1, "emit").empty()) {
        TEmit &e = CFeCanc.Emit;
        e.CNPJ = Leitor.rCampoCNPJCPF();
        e.xNome = Leitor.rCampoStr("xNome");
        e.xFant = Leitor.rCampoStr("xFant");
        e.IE = Leitor.rCampoStr("IE");
        e.IM = Leitor.rCampoStr("IM");
        if (!Leitor.rExtrai(2, "enderEmit").empty()) {
            TenderEmit &end = e.EnderEmit;
            end.xLgr = Leitor.rCampoStr("xLgr");
            end.nro = Leitor.rCampoStr("nro");
            end.xCpl = Leitor.rCampoStr("xCpl");
            end.xBairro = Leitor.rCampoStr("xBairro");
            end.xMun = Leitor.rCampoStr("xMun");
            end.CEP = static_cast<int>(Leitor.rCampoInt("CEP"));
        }
    }

    if (!Leitor.rExtrai(1, "dest").empty())
        CFeCanc.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (!Leitor.rExtrai(1, "total").empty())
        CFeCanc.Total.vCFe = Leitor.rCampoDinheiro("vCFe");
    if (!Leitor.rExtrai(1, "infAdic").empty()) {
        for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
            auto &nota = CFeCanc.InfAdic.obsFisco.New();
            nota.xCampo = Leitor.rAtributo("xCampo");
            nota.xTexto = Leitor.rCampoStr("xTexto");
        }
    }

    Leitor.Grupo = Leitor.Arquivo;
    CFeCanc.signature.URI = Leitor.rAtributo("Reference URI=");
    CFeCanc.signature.DigestValue = Leitor.rCampoStr("DigestValue");
    CFeCanc.signature.SignatureValue = Leitor.rCampoStr("SignatureValue");
    CFeCanc.signature.X509Certificate = Leitor.rCampoStr("X509Certificate");
    return true;
}

} // namespace zv::sat::canc
