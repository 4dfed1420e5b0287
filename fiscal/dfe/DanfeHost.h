#pragma once

#include "fiscal/base/enumerados.h"

namespace zv::nfe {
class TNFe;
}

namespace zv::dfe {

class DanfeNFe;

// The side of the NF-e component that the DANFE link needs; the component implements it so that the
// link holds both ways.
class DanfeHost {
public:
    virtual DanfeNFe *DANFE() const = 0;
    virtual void SetDANFE(DanfeNFe *danfe) = 0;

protected:
    ~DanfeHost() = default;
};

// The DANFE component as the NF-e component and its notes use it; the report layer implements it, so
// the fiscal layer prints without depending on the painting code.
class DanfeNFe {
public:
    // The component served; setting it unlinks the previous one and makes the new one point back.
    virtual DanfeHost *FscNFe() const = 0;
    virtual void FscNFe(DanfeHost *valor) = 0;
    virtual base::TpcnTipoImpressao TipoDANFE() const = 0;
    // NFE nullptr means every note of the linked component's list.
    virtual void ImprimirDANFE(const nfe::TNFe *NFE = nullptr) = 0;
    virtual void ImprimirDANFEResumido(const nfe::TNFe *NFE = nullptr) = 0;
    virtual void ImprimirDANFEPDF(const nfe::TNFe *NFE = nullptr) = 0;

protected:
    ~DanfeNFe() = default;
};

} // namespace zv::dfe
