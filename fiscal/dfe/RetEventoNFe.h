#pragma once

#include "fiscal/base/Leitor.h"
#include "fiscal/dfe/EventoNFe.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};

class TRetInfEventoCollection {
public:
    TRetInfEventoCollectionItem &Add();
    void Clear() { FItens.clear(); }
    int Count() const { return static_cast<int>(FItens.size()); }
    // Raises std::out_of_range for an index outside the list.
    TRetInfEventoCollectionItem &Items(int Index) const { return *FItens.at(static_cast<size_t>(Index)); }

private:
    std::vector<std::unique_ptr<TRetInfEventoCollectionItem>> FItens;
};

// An event reply read back: a retEnvEvento, a lone retEvento, or a procEventoNFe (event and reply).
class TRetEventoNFe {
public:
    base::TLeitor Leitor;
    int64_t idLote = 0;
    std::string versao;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string verAplic;
    int32_t cOrgao = 0;
    int32_t cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    nfe::TSignature signature;
    TRetInfEventoCollection retEvento;
    std::string XML;

    // Reads Leitor.Arquivo; false on a text that could not be read (what was read stays).
    bool LerXml();

private:
    void lerEvento();
    void lerRetorno();
};

// The events of a consult reply, in reply order.
struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = std::vector<std::unique_ptr<TRetEventoNFeCollectionItem>>;

} // namespace zv::dfe
