#pragma once

#include "fiscal/sat/CFeW.h"

#include <string>

namespace zv::sat::canc {

class TCFeCanc;

// Writes a TCFeCanc: the cancellation data sent with CancelarUltimaVenda (ApenasTagsAplicacao) or the
// complete cancellation.
class TCFeCancW {
public:
    explicit TCFeCancW(TCFeCanc &AOwner);

    base::TGerador Gerador;
    TCFeCanc &CFeCanc;
    TGeradorOpcoes Opcoes;

    // Writes into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The digits of infCFe.ID followed by "-can-cfe.xml".
    std::string ObterNomeArquivo() const;

private:
    bool FApenasTagsAplicacao = false;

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
