#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"

#include <string>

namespace zv::sat {

class TCFe;

// Options of the CF-e writers (distinct from the field writer's own options).
class TGeradorOpcoes {
public:
    // Street numbers of one or two digits are padded to three.
    bool AjustarTagNro = true;
    bool GerarTXTSimultaneamente = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    base::TpcnTagAssinatura GerarTagAssinatura = base::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    // Checks cServTribMun's service item against the service list.
    bool ValidarListaServicos = false;
};

// Writes a TCFe as CF-e XML: the sale data the till sends to the equipment (ApenasTagsAplicacao: only
// the tags the application fills) or the complete CF-e.
class TCFeW {
public:
    explicit TCFeW(TCFe &AOwner);

    base::TGerador Gerador;
    TCFe &CFe;
    TGeradorOpcoes Opcoes;

    // Writes into Gerador.ArquivoFormatoXML; true when no alert was raised (alerts never stop it).
    bool GerarXml(bool ApenasTagsAplicacao);
    // The digits of infCFe.ID followed by "-cfe.xml".
    std::string ObterNomeArquivo() const;

private:
    bool FApenasTagsAplicacao = false;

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

namespace detail {

// Text safe inside a double-quoted attribute.
std::string EscaparAtributo(std::string_view Texto);

} // namespace detail

} // namespace zv::sat
