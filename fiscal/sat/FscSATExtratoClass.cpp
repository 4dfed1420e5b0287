/*
 * Links a receipt to its SAT component, chooses the documents to print and passes control to the
 * derived engine. Each print method settles documents and layout before calling Imprimir, which
 * reads both through the accessors.
 */
#include "fiscal/sat/FscSATExtratoClass.h"

#include "fiscal/base/texto.h"
#include "fiscal/sat/FscSAT.h"

namespace zv::sat {

TFscSATExtratoClass::~TFscSATExtratoClass() {
    if (FFscSAT)
        FFscSAT->Extrato(nullptr);
}

void TFscSATExtratoClass::FscSAT(IFscSATDono *AValue) {
    // A null AValue also casts to null, so the next test tells unlinking from a wrong type.
    auto *sat = dynamic_cast<TFscSAT *>(AValue);
    if (AValue && !sat)
        throw EFscSATErro("FscSATExtrato.SAT deve ser do tipo TFscSAT");
    if (sat == FFscSAT)
        return;
    // FFscSAT is not assigned here: the component, a friend, maintains it.
    if (sat)
        sat->Extrato(this);
    else if (FFscSAT)
        FFscSAT->Extrato(nullptr);
}

void TFscSATExtratoClass::Documentos(TCFe *ACFe, canc::TCFeCanc *ACFeCanc, bool cancelamento) {
    if ((!ACFe || (cancelamento && !ACFeCanc)) && !FFscSAT)
        throw EFscSATErro("Componente FscSAT não atribuído");
    // Borrowed pointers: the documents must outlive the printing.
    FCFe = ACFe ? ACFe : &FFscSAT->CFe();
    FCFeCanc = cancelamento ? (ACFeCanc ? ACFeCanc : &FFscSAT->CFeCanc()) : nullptr;
}

void TFscSATExtratoClass::ImprimirExtrato(TCFe *ACFe) {
    Documentos(ACFe, nullptr, false);
    FLayOut = lCompleto;
    Imprimir();
}

void TFscSATExtratoClass::ImprimirExtratoResumido(TCFe *ACFe) {
    Documentos(ACFe, nullptr, false);
    FLayOut = lResumido;
    Imprimir();
}

void TFscSATExtratoClass::ImprimirExtratoCancelamento(TCFe *ACFe, canc::TCFeCanc *ACFeCanc) {
    Documentos(ACFe, ACFeCanc, true);
    FLayOut = lCancelamento;
    Imprimir();
}

std::string TFscSATExtratoClass::CalcularConteudoQRCode(const std::string &ID, base::TDateTime dEmi_hEmi,
                                                        double Valor, const std::string &CNPJCPF,
                                                        const std::string &assinaturaQRCODE) {
    // For 2024-03-05 14:07:09 and 12.5 the middle fields are 20240305140709 and 12.50.
    return ID + "|" + base::FormatarDataHora("yyyymmddhhnnss", dEmi_hEmi) + "|" +
           base::NumeroParaTexto(Valor, '.', "0.00") + "|" + base::Aparar(CNPJCPF) + "|" + assinaturaQRCODE;
}

} // namespace zv::sat
