#pragma once

#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/NFeWebService.h"
#include "fiscal/dfe/RetConsSitNFe.h"
#include "fiscal/nfe/ProcNFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

class TNotasFiscais;

// Asks the situation of one note by its access key (consSitNFe). The protocol of a note loaded in the
// component is brought into it: an authorised note gets its nfeProc, a cancelled one its status, and the
// note file is rewritten.
class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeConsulta() override;

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeConsulta"; }

    const std::string &NFeChave() const { return FNFeChave; }
    // Stores the key's digits; a value that is not a valid access key raises EFscNFeException.
    void SetNFeChave(const std::string &AValue);
    bool ExtrairEventos = false;

    const std::string &Protocolo() const { return FProtocolo; }
    // The key the reply is about (its own chNFe, else its protocol's): empty when it names none.
    const std::string &ChaveRespondida() const { return FChaveRespondida; }
    // The reply named another key than the one asked: it was read as no answer (cStat 0).
    bool OutraChave() const { return !FChaveRespondida.empty() && FChaveRespondida != FNFeChave; }
    base::TDateTime DhRecbto() const { return FDhRecbto; }
    const std::string &XMotivo() const { return FCabecalho.xMotivo; }
    base::TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string &RetNFeDFe() const { return FRetNFeDFe; }
    nfe::TProcNFe &protNFe() const { return *FprotNFe; }
    const TRetCancNFe &retCancNFe() const { return FretCancNFe; }
    // The note's events found in the reply.
    const TRetEventoNFeCollection &procEventoNFe() const { return FprocEventoNFe; }

    // Saves each procEventoNFe of the text as its own file in the events folder.
    void SalvarEventosConsulta(const std::string &Eventos);

    // The protNFe element written anew from its parsed tree: attributes in double quotes, every text
    // value as it was. Empty when it is not well-formed.
    static std::string NormalizarElemento(const std::string &Elemento);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;
    std::string GerarUFSoap() override;

private:
    void atualizarNota(NotaFiscal &Nota, const TRetConsSitNFe &Ret, bool Resultado);
    // The reply from the first procEventoNFe up to the end of its root's content.
    std::string textoEventos() const;

    TNotasFiscais &FNotasFiscais;
    std::string FNFeChave;
    std::string FProtocolo;
    std::string FChaveRespondida;
    base::TDateTime FDhRecbto = 0;
    base::TpcnTipoAmbiente FTpAmb = base::taHomologacao;
    std::string FRetNFeDFe;
    std::unique_ptr<nfe::TProcNFe> FprotNFe;
    TRetCancNFe FretCancNFe;
    TRetEventoNFeCollection FprocEventoNFe;
};

} // namespace zv::dfe
