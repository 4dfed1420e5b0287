#pragma once

// The SAT branch of the finishing: the CF-e of the open coupon, built, handed to the SAT equipment
// through the data module's SAT component and filed by it.

#include "sale/EmissorDocumento.h"
#include "sale/MontaCFe.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv::app {
class TContexto;
}
namespace zv::sat {
class TFscSAT;
}

namespace zv::sale {

class EmissorSAT : public EmissorDocumento {
public:
    // Prints the SAT receipt of the CF-e the component holds, with the finishing's options. Without one
    // the receipt is not printed and the log says so; the CF-e stays filed for a reprint.
    using Impressao =
        std::function<void(sat::TFscSAT &, const DocumentoEmitido &, const ImpressaoDocumento &)>;

    // On the data module's SAT component, logging to the program's logs.
    explicit EmissorSAT(app::TContexto &contexto, Impressao impressao = {})
        : ctx_(contexto), impressao_(std::move(impressao)) {}

    TipoDocumento Tipo() const override { return TipoDocumento::SAT; }

    // EmiteCFe: the CF-e numbered PARAMETROS.NFCE_NUMERO, sent with the closing panel's amounts. The
    // document is the equipment's nCFe, its file (filed under the CF-e folder) and its key.
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta) override;
    void Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) override;

private:
    // EmiteCFe and MontaCFe of the sale screen, on the data module's SAT component. MontaCFe builds, sends
    // and checks the answer: an error code shows the equipment's message and releases the input; only an
    // answer 6000 (sale issued, its CF-e returned and filed) is a success. Any error is logged with
    // "Erro na geração da CFE\rErro: " and the progress marker. An answer 6000 whose CF-e could not be read
    // or filed still issued the sale's document: it is given in `emitidoIlegivel`, taken from the answer's
    // own fields, and the result is True. EmiteCFe sets `erroGeracao` when the CF-e was not made. The data
    // module's warnings of an issued sale go to `avisos`, to be shown once the CF-e is the coupon's; without
    // an issued CF-e they show at once.
    bool MontaCFe(sat::TFscSAT &sat, const std::string &numero, const Cupom &cupom,
                  const AjustesEmissao &ajustes, PortaEmissao &porta,
                  std::optional<DocumentoEmitido> &emitidoIlegivel, std::vector<std::string> &avisos);
    bool EmiteCFe(sat::TFscSAT &sat, const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta,
                  std::optional<DocumentoEmitido> &emitidoIlegivel, std::vector<std::string> &avisos,
                  bool &erroGeracao);
    // The CF-e the equipment issued does not carry the sale's total: cancelled on the equipment, the
    // cashier told, nothing issued for the sale.
    DocumentoEmitido TotalDivergente(sat::TFscSAT &sat, const Cupom &cupom, const DocumentoEmitido &emitido,
                                     PortaEmissao &porta);
    void log(const std::string &texto);

    app::TContexto &ctx_;
    Impressao impressao_;
    bool semExtrato_ = false; // the CF-e was issued but came back unreadable: recorded, not printed
};

} // namespace zv::sale
