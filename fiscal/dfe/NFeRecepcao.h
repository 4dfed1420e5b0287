#pragma once

#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/NFeWebService.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

class TNotasFiscais;
class TRetConsSitNFe;
class TretEnvNFe;

// A call about a batch of notes (the authorisation and its receipt query): version, environment, address
// and service follow the batch's notes.
class TNFeServicoLote : public TNFeWebService {
public:
    base::TpcnTipoAmbiente TpAmb() const { return FTpAmb; }

protected:
    TNFeServicoLote(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais, bool Retorno, const char *Servico,
                    const char *Acao);

    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;

    TNotasFiscais &FNotasFiscais;
    nfe::TpcnVersaoDF FVersaoDF = nfe::ve400;
    base::TpcnTipoAmbiente FTpAmb = base::taHomologacao;

private:
    const bool FRetorno;
    const char *const FServico;
    const char *const FAcao;
};

// Sends the signed notes for authorisation (enviNFe). Synchronous: the reply carries the note's protocol,
// applied at once. Asynchronous: the reply carries the receipt to query.
class TNFeRecepcao : public TNFeServicoLote {
public:
    TNFeRecepcao(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeRecepcao() override;

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeRecepcao"; }

    std::string Lote() const;
    void SetLote(const std::string &valor) { FLote = valor; }
    bool Sincrono = false;
    bool Zipado = false;
    std::string Recibo() const;

    base::TDateTime dhRecbto() const { return FdhRecbto; }
    int32_t TMed() const { return FTMed; }
    const std::string &Protocolo() const { return FProtocolo; }

    // Longest batch message the authority accepts.
    static constexpr size_t kTamanhoMaximoDados = 512000;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    bool tratarAssincrono(const std::string &Resposta);
    bool tratarSincrono(const std::string &Resposta);

    std::unique_ptr<TretEnvNFe> FRetornoAssinc;
    std::unique_ptr<TRetConsSitNFe> FRetornoSinc;
    std::string FLote;
    std::string FRecibo;
    base::TDateTime FdhRecbto = 0;
    int32_t FTMed = 0;
    std::string FProtocolo;
};

// A receipt number names files: only the layout's 15 digits are taken.
void ConferirRecibo(const std::string &Recibo);

} // namespace zv::dfe
