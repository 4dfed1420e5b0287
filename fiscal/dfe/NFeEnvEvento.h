#pragma once

#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/NFeWebService.h"
#include "fiscal/dfe/RetEventoNFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

class TEventoNFe;

// Sends the component's event batch (envEvento): every event signed on its own, the batch and each
// event's details checked against their schemas, and for every event the authority registered the
// procEventoNFe (event and reply) assembled and saved.
class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TFscNFe &AOwner, TEventoNFe &AEvento);
    ~TNFeEnvEvento() override;

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeEnvEvento"; }

    int64_t idLote = 0;
    base::TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    TRetEventoNFe &EventoRetorno() const { return *FEventoRetorno; }

    // The schema takes a cancellation's justification only with 15 to 255 characters; refused here in
    // words the operator understands, before anything is signed or sent.
    static void ConferirJustificativas(const TEventoNFe &Evento);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    std::string montarProcEvento(int IndiceEvento, int IndiceRetorno, const std::string &Retorno);
    std::string pastaEventos();

    TEventoNFe &FEvento;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
    base::TpcnTipoAmbiente FTpAmb = base::taHomologacao;
    std::string FCNPJ;
    std::string FIE;
};

// Name of an event file from its id: the 52 digits after "ID", otherwise the current time. Keeps a name
// taken from a reply inside the events folder.
std::string NomeArquivoEvento(const std::string &Id);

} // namespace zv::dfe
