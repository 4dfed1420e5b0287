#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/base/enumerados.h"

#include <cstdint>
#include <string>

namespace zv::dfe {

// What every reply of the authority opens with.
struct TCabecalhoRetorno {
    std::string versao;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string verAplic;
    int32_t cStat = 0;
    std::string xMotivo;
    int32_t cUF = 0;

    // Reads the fields from the group the reader last extracted; `versao` from the attribute of
    // `grupo`, when one is named.
    void LerCabecalho(base::TLeitor &Leitor, const std::string &grupo = "");
};

} // namespace zv::dfe
