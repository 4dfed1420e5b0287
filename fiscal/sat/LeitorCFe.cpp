#include "fiscal/sat/LeitorCFe.h"

#include "fiscal/sat/LeituraCFe.h"

namespace zv::sat {

void TLeitorCFe::LerIde(TIdeCFe &ide) {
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

void TLeitorCFe::LerEndereco(TEnderecoCFe &end) {
    end.xLgr = detail::Texto(Leitor, "xLgr");
    end.nro = detail::Texto(Leitor, "nro");
    end.xCpl = detail::Texto(Leitor, "xCpl");
    end.xBairro = detail::Texto(Leitor, "xBairro");
    end.xMun = detail::Texto(Leitor, "xMun");
}

void TLeitorCFe::LerEnderEmit(TenderEmit &end) {
    if (Leitor.rExtrai(2, "enderEmit").empty())
        return;
    LerEndereco(end);
    end.CEP = detail::Inteiro(Leitor, "CEP");
}

void TLeitorCFe::LerAssinatura(nfe::TSignature &assinatura) {
    Leitor.Grupo = Leitor.Arquivo;
    assinatura.URI = Leitor.rAtributo("Reference URI=");
    assinatura.DigestValue = detail::Texto(Leitor, "DigestValue");
    assinatura.SignatureValue = detail::Texto(Leitor, "SignatureValue");
    assinatura.X509Certificate = detail::Texto(Leitor, "X509Certificate");
}

} // namespace zv::sat
