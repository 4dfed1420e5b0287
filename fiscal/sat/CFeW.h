#pragma once

#include "fiscal/sat/EscritorCFe.h"

#include <string>

namespace zv::sat {

class TCFe;

// Writes a TCFe as CF-e XML: the sale data the till sends to the equipment (ApenasTagsAplicacao: only
// the tags the application fills) or the complete CF-e.
class TCFeW : public TEscritorCFe {
public:
    explicit TCFeW(TCFe &AOwner);

    TCFe &CFe;

    bool GerarXml(bool ApenasTagsAplicacao) override;
    std::string ObterNomeArquivo() const override;

private:
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet();
    void GerarTotal();
    void GerarPagto();
    void GerarInfAdic();
    void GerarObsFiscoDocumento();
};

} // namespace zv::sat
