/*
 * Declares the situation query; chNFe and Versao start empty and must be set before GerarXML.
 */
#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"

#include <string>

namespace zv::dfe {

// The situation query consSitNFe.
class TConsSitNFe {
public:
    base::TGerador Gerador;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string chNFe;
    std::string Versao;

    bool GerarXML();
};

} // namespace zv::dfe
