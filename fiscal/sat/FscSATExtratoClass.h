#pragma once

// The SAT receipt ("extrato") as the SAT component sees it: the linked component, the documents and the
// layout to print, and the options every receipt engine honours. The engine that lays the receipt out and
// prints it derives from this class (printing/).

#include "fiscal/base/datahora.h"

#include <string>

namespace zv::sat {

class IFscSATDono;
class TFscSAT;
class TCFe;
namespace canc {
class TCFeCanc;
}

enum TFscSATExtratoFiltro { fiNenhum, fiPDF, fiHTML };
enum TFscSATExtratoLayOut { lCompleto, lResumido, lCancelamento };

// Linking is kept both ways: a receipt destroyed leaves the component without a receipt, and a component
// destroyed leaves the receipt without a component.
class TFscSATExtratoClass {
public:
    TFscSATExtratoClass() = default;
    virtual ~TFscSATExtratoClass();
    TFscSATExtratoClass(const TFscSATExtratoClass &) = delete;
    TFscSATExtratoClass &operator=(const TFscSATExtratoClass &) = delete;

    TFscSAT *FscSAT() const { return FFscSAT; }
    // Only a SAT component is accepted ("FscSATExtrato.SAT deve ser do tipo TFscSAT"); null unlinks.
    void FscSAT(IFscSATDono *AValue);

    static constexpr const char *kMsgAppQRCodePadrao =
        "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
        "(Android)";

    bool ImprimeQRCode = true;
    bool ImprimeMsgOlhoNoImposto = true;
    bool ImprimeCPFNaoInformado = true;
    bool ImprimeQRCodeLateral = true;
    bool ImprimeLogoLateral = true;
    TFscSATExtratoFiltro Filtro = fiNenhum;
    std::string MsgAppQRCode = kMsgAppQRCodePadrao;
    // The logo's image bytes (PNG, JPEG, BMP); empty: none.
    std::string PictureLogo;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeCodigoEan = false;

    TCFe *CFe() const { return FCFe; }
    canc::TCFeCanc *CFeCanc() const { return FCFeCanc; }
    TFscSATExtratoLayOut LayOut() const { return FLayOut; }

    // The document given, or the linked component's CF-e ("Componente FscSAT não atribuído" without
    // either); then the engine prints it in the full or the short layout.
    virtual void ImprimirExtrato(TCFe *ACFe = nullptr);
    virtual void ImprimirExtratoResumido(TCFe *ACFe = nullptr);
    // The sale and its cancellation, given or the linked component's.
    virtual void ImprimirExtratoCancelamento(TCFe *ACFe = nullptr, canc::TCFeCanc *ACFeCanc = nullptr);

    // ID|yyyymmddhhnnss|value with "." and two decimals|the trimmed CNPJ/CPF|the QR signature.
    static std::string CalcularConteudoQRCode(const std::string &ID, base::TDateTime dEmi_hEmi, double Valor,
                                              const std::string &CNPJCPF,
                                              const std::string &assinaturaQRCODE);

protected:
    // Prints CFe() (and CFeCanc() for the cancellation) in LayOut().
    virtual void Imprimir() = 0;

private:
    friend class TFscSAT;
    void Documentos(TCFe *ACFe, canc::TCFeCanc *ACFeCanc, bool cancelamento);

    TFscSAT *FFscSAT = nullptr;
    TCFe *FCFe = nullptr;
    canc::TCFeCanc *FCFeCanc = nullptr;
    TFscSATExtratoLayOut FLayOut = lCompleto;
};

} // namespace zv::sat
