#pragma once

#include "printing/FscDFeDANFeReport.h"

#include "fiscal/base/Currency.h"

#include <set>
#include <string>

namespace zv::nfe {
struct TpagCollectionItem;
}

namespace zv::printing {

// Parts of a payment line on the DANFC-e.
enum TpcnInfoCartao { icaTipo, icaBandeira, icaAutorizacao };
using TDescricaoPagamentos = std::set<TpcnInfoCartao>;

// The NFC-e flavour of the DANFE report: item and QR-code layout switches, the payment line and the
// change printed when the note carries none.
class TFscNFeDANFCEClass : public TFscDFeDANFeReport {
public:
    TFscNFeDANFCEClass() = default;

    std::string ClassName() const override { return "TFscNFeDANFCEClass"; }

    bool ImprimeItens = true;          // False leaves the items dataset empty
    bool ImprimeDescAcrescItem = true; // per-item discount and surcharge lines
    bool ImprimeQRCodeLateral = false; // the QR code beside the consultation data
    TDescricaoPagamentos DescricaoPagamentos{icaTipo, icaBandeira};
    bool ViaConsumidor = false;
    base::Currency vTroco; // change printed when the note itself carries none

    // One-line and two-line item layouts exclude each other: setting one clears the other.
    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void ImprimeEmUmaLinha(bool valor);
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void ImprimeEmDuasLinhas(bool valor);

    // The text of a payment line: kind, card brand and authorisation as DescricaoPagamentos asks; the
    // brand and authorisation only for an integrated card payment or one with an authorisation code.
    virtual std::string ManterDescricaoPagamentos(const nfe::TpagCollectionItem &aPagto) const;

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

} // namespace zv::printing
