#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

// What the authority's protocol says of one note.
struct TProtocoloNFe {
    base::TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int32_t cStat = 0;
    std::string xMotivo;
    int32_t cMsg = 0;
    std::string xMsg;
};

// Authorisation protocol of a note (protNFe) and the builder of the authorised document nfeProc,
// which wraps the signed NFe and its protNFe.
class TProcNFe : public TProtocoloNFe {
public:
    // GerarXML leaves its result in Gerador.ArquivoFormatoXML and its alerts in Gerador.ListaDeAlertas.
    base::TGerador Gerador;
    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    std::string chNFe;
    std::string Versao;
    std::string XML_NFe;
    std::string XML_prot;

    // Builds nfeProc from XML_NFe and XML_prot, or, when both are empty, from the note file and a
    // reply file or the protocol fields. True when it wrote nfeProc without alerts.
    bool GerarXML();

private:
    std::string ProtocoloDoRecibo(const std::string &reply);
    std::string ProtocoloDaSituacao(const std::string &reply);
    std::string ProtocoloDosCampos() const;
    bool EscolherProtocolo();
};

} // namespace zv::nfe
