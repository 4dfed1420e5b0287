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
        inf.ID = base::SubstituirTextoRapido(base::Maiusculas(Leitor.rAtributo("Id")), "CFE", "");
        inf.versao = base::TextoParaNumeroPadrao(Leitor.rAtributo("versao"), 0);
        inf.chCanc = Leitor.rAtributo("chCanc");
        inf.dEmi(detail::DataCFe(Leitor, "dEmi"));
        inf.hEmi(detail::HoraCFe(Leitor, "hEmi"));
    }

    if (!Leitor.rExtrai(1, "ide").empty()) {
        Tide &ide = CFeCanc.ide;
        ide.cUF = detail::Inteiro(Leitor, "cUF");
        ide.cNF = detail::Inteiro(Leitor, "cNF");
        ide.modelo = detail::Inteiro(Leitor, "mod");
        ide.nserieSAT = detail::Inteiro(Leitor, "nserieSAT");
        ide.nCFe = detail::Inteiro(Leitor, "nCFe");
        ide.dEmi(detail::DataCFe(Leitor, "dEmi"));
        ide.hEmi(detail::HoraCFe(Leitor, "hEmi"));
        ide.cDV = detail::Inteiro(Leitor, "cDV");
        ide.CNPJ = detail::Texto(Leitor, "CNPJ");
        ide.signAC = detail::Texto(Leitor, "signAC");
        ide.assinaturaQRCODE = detail::Texto(Leitor, "assinaturaQRCODE");
        ide.numeroCaixa = detail::Inteiro(Leitor, "numeroCaixa");
    }

    if (!Leitor.rExtrai(1, "emit").empty()) {
        TEmit &e = CFeCanc.Emit;
        e.CNPJ = Leitor.rCampoCNPJCPF();
        e.xNome = detail::Texto(Leitor, "xNome");
        e.xFant = detail::Texto(Leitor, "xFant");
        e.IE = detail::Texto(Leitor, "IE");
        e.IM = detail::Texto(Leitor, "IM");
        if (!Leitor.rExtrai(2, "enderEmit").empty()) {
            TenderEmit &end = e.EnderEmit;
            end.xLgr = detail::Texto(Leitor, "xLgr");
            end.nro = detail::Texto(Leitor, "nro");
            end.xCpl = detail::Texto(Leitor, "xCpl");
            end.xBairro = detail::Texto(Leitor, "xBairro");
            end.xMun = detail::Texto(Leitor, "xMun");
            end.CEP = detail::Inteiro(Leitor, "CEP");
        }
    }

    if (!Leitor.rExtrai(1, "dest").empty())
        CFeCanc.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (!Leitor.rExtrai(1, "total").empty())
        CFeCanc.Total.vCFe = detail::Dinheiro(Leitor, "vCFe");
    if (!Leitor.rExtrai(1, "infAdic").empty()) {
        for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
            auto &nota = CFeCanc.InfAdic.obsFisco.New();
            nota.xCampo = Leitor.rAtributo("xCampo");
            nota.xTexto = detail::Texto(Leitor, "xTexto");
        }
    }

    Leitor.Grupo = Leitor.Arquivo;
    CFeCanc.signature.URI = Leitor.rAtributo("Reference URI=");
    CFeCanc.signature.DigestValue = detail::Texto(Leitor, "DigestValue");
    CFeCanc.signature.SignatureValue = detail::Texto(Leitor, "SignatureValue");
    CFeCanc.signature.X509Certificate = detail::Texto(Leitor, "X509Certificate");
    return true;
}

} // namespace zv::sat::canc
