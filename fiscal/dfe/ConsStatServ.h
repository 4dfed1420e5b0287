#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"

#include <string>

namespace zv::dfe {

// The status request consStatServ.
class TConsStatServ {
public:
    // ANameSpace: the whole attribute (xmlns="..."); AtagGrupoMsg: suffix of the root tag.
    TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, bool AGerarcUF);

    base::TGerador Gerador;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    int cUF = 0;

    // True when the writer raised no alert; the XML is in Gerador.ArquivoFormatoXML.
    bool GerarXML();

private:
    std::string FVersao, FNameSpace, FtagGrupoMsg;
    bool FGerarcUF;
};

} // namespace zv::dfe
