/*
 * Declares the receipt query, whose tpAmb and nRec are to be filled before GerarXML, which leaves
 * the XML in Gerador and returns false on alerts.
 */
#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"

#include <string>

namespace zv::dfe {

// The receipt query consReci<tag> (consReciNFe).
class TConsReciDFe {
public:
    TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg);

    base::TGerador Gerador;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string nRec;

    bool GerarXML();

private:
    std::string FVersao, FNameSpace, FtagGrupoMsg;
};

} // namespace zv::dfe
