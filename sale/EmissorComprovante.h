#pragma once

// The receipt branch of the finishing: the non-fiscal receipt document of the open coupon.

#include "sale/EmissorDocumento.h"

#include <functional>

namespace zv::sale {

class EmissorComprovante : public EmissorDocumento {
public:
    // Prints the receipt document from its file with the finishing's options (the DANFC-e template of
    // the receipt). Without one the receipt is not printed and the log says so; the document stays in
    // its folder for a reprint.
    using Impressao = std::function<void(const DocumentoEmitido &, const ImpressaoDocumento &)>;

    explicit EmissorComprovante(Impressao impressao = {}) : impressao_(std::move(impressao)) {}

    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }

    // GeraComprovante of the confirmed coupon; the document is the file written ("CP" + COO + ".xml"),
    // issued without the authority (never sent).
    DocumentoEmitido Emitir(SaleSession &sessao, const Cupom &cupom) override;
    void Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) override;

private:
    Impressao impressao_;
    SaleSession *sessao_ = nullptr;
};

} // namespace zv::sale
