#pragma once

#include "fiscal/sat/EscritorCFe.h"

#include <string>

namespace zv::sat::canc {

class TCFeCanc;

// Writes a TCFeCanc: the cancellation data sent with CancelarUltimaVenda (ApenasTagsAplicacao) or the
// complete cancellation.
class TCFeCancW : public TEscritorCFe {
public:
    explicit TCFeCancW(TCFeCanc &AOwner);

    TCFeCanc &CFeCanc;

    bool GerarXml(bool ApenasTagsAplicacao) override;
    std::string ObterNomeArquivo() const override;

private:
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarTotal();
    void GerarInfAdic();
};

} // namespace zv::sat::canc

namespace zv::sat {
using canc::TCFeCancW;
} // namespace zv::sat
