#pragma once

// The receipt branch of the finishing: the non-fiscal receipt document of the open coupon.

#include "sale/Comprovante.h"
#include "sale/EmissorDocumento.h"

#include <functional>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class EmissorComprovante : public EmissorDocumento {
public:
    // Prints the receipt document from its file with the finishing's options (the DANFC-e template of
    // the receipt). Without one the receipt is not printed and the log says so; the document stays in
    // its folder for a reprint.
    using Impressao = std::function<void(const DocumentoEmitido &, const ImpressaoDocumento &)>;

    // Logging to the program's logs, reading the products on the data module's local database.
    explicit EmissorComprovante(app::TContexto &contexto, Impressao impressao = {})
        : ctx_(contexto), impressao_(std::move(impressao)) {}

    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }

    // GeraComprovante of the confirmed coupon; the document is the file written ("CP" + COO + ".xml"),
    // issued without the authority (never sent).
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta) override;
    void Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) override;

    // Builds the confirmed coupon (its number the COO) as an NFC-e into nota and saves it unsigned as
    // "CP" + COO + ".xml" in PASTA_XML_COMPROVANTES, copied into the outbox when the till synchronises with
    // the web module; the progress on the display line, errors shown (logged in order-module mode).
    ComprovanteResultado GeraComprovante(nfe::TNFe &nota, const Cupom &cupom, const AjustesEmissao &ajustes,
                                         PortaEmissao &porta);

private:
    app::TContexto &ctx_;
    Impressao impressao_;
};

} // namespace zv::sale
