/*
 * Gives a new note its Brazilian address defaults and formats the layout version as an attribute.
 */
#include "fiscal/nfe/NFe.h"

#include "fiscal/base/texto.h"

namespace zv::nfe {

std::string TInfNFe::VersaoStr() const {
    if (FVersao <= 0)
        return "versao=\"2.00\"";
    // Two decimals are forced, so 3.1 gives 3.10.
    return "versao=\"" + base::NumeroParaTexto(FVersao, '.', "#0.00") + "\"";
}

TNFe::TNFe() {
    Emit.EnderEmit.xPais = "BRASIL";
    Dest.EnderDest.xPais = "BRASIL";
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.cPais = 1058;
}

} // namespace zv::nfe
