/*
 * Copies the shared parts of the CF-e texts out of the reader into the document records. LerIde
 * and LerEndereco pick fields from whatever group the reader last extracted, so the caller has to
 * extract it first. LerEnderEmit moves to its own group before calling LerEndereco.
 */
#include "fiscal/sat/LeitorCFe.h"

#include "fiscal/sat/LeituraCFe.h"

namespace zv::sat {

void TLeitorCFe::LerIde(TIdeCFe &ide) {
    detail::LerInteiros(Leitor, ide,
                        {{&TIdeCFe::cUF, "cUF"},
                         {&TIdeCFe::cNF, "cNF"},
                         {&TIdeCFe::modelo, "mod"},
                         {&TIdeCFe::nserieSAT, "nserieSAT"},
                         {&TIdeCFe::nCFe, "nCFe"},
                         {&TIdeCFe::cDV, "cDV"},
                         {&TIdeCFe::numeroCaixa, "numeroCaixa"}});
    // An impossible date or time throws here, with the integers above already stored.
    ide.dEmi(detail::DataCFe(Leitor, "dEmi"));
    ide.hEmi(detail::HoraCFe(Leitor, "hEmi"));
    detail::LerTextos(Leitor, ide,
                      {{&TIdeCFe::CNPJ, "CNPJ"},
                       {&TIdeCFe::signAC, "signAC"},
                       {&TIdeCFe::assinaturaQRCODE, "assinaturaQRCODE"}});
}

void TLeitorCFe::LerEndereco(TEnderecoCFe &end) {
    detail::LerTextos(Leitor, end,
                      {{&TEnderecoCFe::xLgr, "xLgr"},
                       {&TEnderecoCFe::nro, "nro"},
                       {&TEnderecoCFe::xCpl, "xCpl"},
                       {&TEnderecoCFe::xBairro, "xBairro"},
                       {&TEnderecoCFe::xMun, "xMun"}});
}

void TLeitorCFe::LerEnderEmit(TenderEmit &end) {
    // Level 2 is cut from the level 1 group, so emit must be current. Without an address, end
    // stays untouched.
    if (Leitor.rExtrai(2, "enderEmit").empty())
        return;
    LerEndereco(end);
    // Read as a number, so leading zeros drop: "01310100" becomes 1310100.
    end.CEP = detail::Inteiro(Leitor, "CEP");
}

void TLeitorCFe::LerAssinatura(nfe::TSignature &assinatura) {
    // Replaces the current group, so a later field read needs a new extraction.
    Leitor.Grupo = Leitor.Arquivo;
    assinatura.URI = Leitor.rAtributo("Reference URI=");
    assinatura.DigestValue = detail::Texto(Leitor, "DigestValue");
    assinatura.SignatureValue = detail::Texto(Leitor, "SignatureValue");
    assinatura.X509Certificate = detail::Texto(Leitor, "X509Certificate");
}

} // namespace zv::sat
