#pragma once

// What the CF-e writer and the cancellation writer share: the field writer, the options, the start of a
// generation, the signature and the file name.

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/nfe/Signature.h"
#include "fiscal/sat/DocumentoCFe.h"

#include <string>
#include <string_view>

namespace zv::sat {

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

class TEscritorCFe {
public:
    virtual ~TEscritorCFe() = default;

    base::TGerador Gerador;
    TGeradorOpcoes Opcoes;

    // Writes into Gerador.ArquivoFormatoXML; true when no alert was raised (alerts never stop it).
    virtual bool GerarXml(bool ApenasTagsAplicacao) = 0;
    // The digits of the document's key followed by the kind's suffix ("-cfe.xml", "-can-cfe.xml").
    virtual std::string ObterNomeArquivo() const = 0;

protected:
    TEscritorCFe();

    bool FApenasTagsAplicacao = false;

    // Empties the field writer for a new generation of the application's data or the complete document.
    void Iniciar(bool ApenasTagsAplicacao);
    // The state's code, with its alert when it is not one.
    void GerarCUF(int cUF, int Ocorrencias);
    // The issuer's name and address; Ocorrencias 1 makes the fields the layout may require required.
    void GerarNomeEEndereco(const TEmitCFe &Emit, int Ocorrencias);
    // The state registration, its digits padded with blanks to 12 for the size checks only: no IE gives an
    // empty element without alert, and the element holds the digits alone.
    void GerarIE(const std::string &IE);
    // Closes infCFe, adds the signature and closes the root element; true when no alert was raised.
    bool Concluir(std::string_view Raiz, nfe::TSignature &Assinatura, const std::string &ID);
    // The Signature element, as the options ask: always, only for a signed document, only for an
    // unsigned one, or never. ID is the document's key.
    void GerarAssinatura(nfe::TSignature &Assinatura, const std::string &ID);
    static std::string NomeArquivo(const std::string &ID, std::string_view Sufixo);
};

namespace detail {

// Text safe inside a double-quoted attribute.
std::string EscaparAtributo(std::string_view Texto);

} // namespace detail

} // namespace zv::sat
