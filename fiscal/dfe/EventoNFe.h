#pragma once

#include "fiscal/base/Currency.h"
#include "fiscal/base/Gerador.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/nfe/ConversaoNFe.h"
#include "fiscal/nfe/Signature.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

inline constexpr const char *kNameSpaceEvento = "http://www.portalfiscal.inf.br/nfe";

// Recipient of an EPEC event.
struct TDestinatario {
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

struct TitemPedido {
    int32_t numItem = 0;
    base::Currency qtdeItem;
};

struct TautXML {
    std::string CNPJCPF;
};

// The details (detEvento) of one event; the fields used depend on its kind.
class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    const std::string &xCondUso() const { return FxCondUso; }
    // An empty value stores the correction letter's fixed conditions of use.
    void SetxCondUso(const std::string &valor);
    std::string nProt;
    std::string xJust;
    int32_t cOrgaoAutor = 0;
    base::TpcnTipoAutor tpAutor{};
    std::string verAplic;
    std::string chNFeRef;
    base::TDateTime dhEmi = 0;
    base::TpcnTipoNFe tpNF = base::tnSaida;
    std::string IE;
    TDestinatario dest;
    base::Currency vNF;
    base::Currency vICMS;
    base::Currency vST;
    std::vector<TitemPedido> itemPedido;
    std::string idPedidoCancelado;
    base::TDateTime dhEntrega = 0;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;
    base::TDateTime dhHashComprovante = 0;
    std::string nProtEvento;
    std::vector<TautXML> autXML;
    nfe::TAutorizacao tpAutorizacao = nfe::taNaoPermite;

private:
    std::string FxCondUso;
};

// The infEvento of one event.
class TInfEvento {
public:
    // "ID" + event code + key digits + two-digit sequence; written by the batch writer.
    std::string id;
    // The stored organ, or when 0 the key's state code (0 when the key does not start with digits).
    int32_t cOrgao() const;
    void SetcOrgao(int32_t valor) { FcOrgao = valor; }
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string CNPJ;
    std::string chNFe;
    base::TDateTime dhEvento = 0;
    base::TpcnTpEvento tpEvento = base::teCCe;
    int32_t nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;

    std::string DescEvento() const;
    // Six-digit code of tpEvento; empty when it has none.
    std::string TipoEvento() const;
    // Printed title of a kind of event.
    static std::string DescricaoTipoEvento(base::TpcnTpEvento TipoEvento);

private:
    int32_t FcOrgao = 0;
};

// The infEvento of one retEvento.
class TRetInfEvento {
public:
    std::string Id;
    // Full name of the file saved for the event.
    std::string NomeArquivo;
    base::TpcnTipoAmbiente tpAmb = base::taHomologacao;
    std::string verAplic;
    int32_t cOrgao = 0;
    int32_t cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    base::TpcnTpEvento tpEvento = base::teNaoMapeado;
    std::string xEvento;
    int32_t nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int32_t cOrgaoAutor = 0;
    base::TDateTime dhRegEvento = 0;
    std::string nProt;
    std::vector<std::string> chNFePend;
    // The element, or after sending the whole procEventoNFe (UTF-8 with its declaration).
    std::string XML;
};

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    nfe::TSignature signature;
    TRetInfEvento RetInfEvento;
    std::string XML;
};

class TInfEventoCollection {
public:
    TInfEventoCollectionItem &Add();
    void Clear() { FItens.clear(); }
    int Count() const { return static_cast<int>(FItens.size()); }
    // Raises std::out_of_range for an index outside the list.
    TInfEventoCollectionItem &Items(int Index) const { return *FItens.at(static_cast<size_t>(Index)); }
    TInfEventoCollectionItem &operator[](int Index) const { return Items(Index); }

private:
    std::vector<std::unique_ptr<TInfEventoCollectionItem>> FItens;
};

// A batch of events (envEvento) and its writer.
class TEventoNFe {
public:
    base::TGerador Gerador;
    int64_t idLote = 0;
    TInfEventoCollection Evento;
    // Version of the event service ("1.00").
    std::string Versao;

    // Writes envEvento into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXML();

private:
    void gerarAutor(const TInfEvento &Evento);
    void gerarDetalhes(const TInfEvento &Evento);
    void gerarDestinatario(const TDestinatario &Dest);
    std::string dataHoraComFuso(base::TDateTime DataHora, int32_t cOrgao) const;
};

} // namespace zv::dfe

namespace zv::dfe {

// A further event batch for correction letters, kept with the component; the till sends none.
class TCartaCorrecao {
public:
    TEventoNFe CCe;
};

} // namespace zv::dfe
