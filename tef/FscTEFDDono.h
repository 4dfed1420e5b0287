#pragma once

#include <string>
#include <vector>

#include "tef/FscTEFDResp.h"
#include "tef/FscTEFDTipos.h"

namespace zv::tef {

class TFscTEFDReq;

// What a manager driver needs of the TEF component that owns it: its settings, its state, the pending
// payments of the sale, the fiscal document ("ECF") callbacks and the events through which the host keeps
// the screen alive, locks input and shows messages. The component implements it.
class TFscTEFDDono {
public:
    virtual ~TFscTEFDDono() = default;

    // Milliseconds each wait sleeps between two looks at the manager's files.
    virtual int EsperaSleep() const = 0;
    virtual bool MultiplosCartoes() const = 0;
    virtual int NumeroMaximoCartoes() const = 0;
    virtual bool ConfirmarAntesDosComprovantes() const = 0;
    virtual bool AutoEfetuarPagamento() const = 0;
    virtual bool AutoFinalizarCupom() const = 0;
    virtual bool CHQEmGerencial() const = 0;
    virtual bool ImprimirViaClienteReduzida() const = 0;
    virtual double TrocoMaximo() const = 0;
    // Folder of the backup files of approved, unfinished transactions.
    virtual std::string PathBackup() const = 0;
    // How many times a confirmation, cancellation or file deletion is tried before the till gives up.
    virtual int MaximoTentativas() const = 0;
    // The sale whose cards are being charged, as the host names it (empty: none); its payments carry it.
    virtual std::string VendaAtual() const { return {}; }

    virtual TFscTEFDTipo GPAtual() const = 0;
    virtual void SetGPAtual(TFscTEFDTipo gp) = 0;
    virtual TFscTEFDRespostasPendentes &RespostasPendentes() = 0;

    virtual void SetEstadoReq(TFscTEFDReqEstado estado) = 0;
    virtual void SetEstadoResp(TFscTEFDRespEstado estado) = 0;

    virtual bool TecladoBloqueado() const = 0;
    virtual void BloquearMouseTeclado(bool Bloqueia) = 0;
    virtual void RestaurarFocoAplicacao() = 0;
    // Lets the host run its pending events during a wait.
    virtual void ProcessarMensagens() = 0;

    // Called repeatedly during waits, where the host processes its pending events; SegundosTimeOut -1 marks
    // the end of a wait. Setting Interromper ends the wait.
    virtual void AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper) = 0;
    // Lets the host add fields before a request is handed over.
    virtual void AntesFinalizarRequisicao(TFscTEFDReq &Req) = 0;
    // Lets the host take over a log line; true when it did.
    virtual bool GravarLog(TFscTEFDTipo GP, const std::string &ALogLine) = 0;
    // Shows (or removes) a message and returns the modal result (mrYes = yes).
    virtual int DoExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem) = 0;

    // The fiscal document: its state letter, its amounts and its commands; failures raise EFscTEFDECF.
    virtual char EstadoECF() = 0;
    virtual double InfoECFAsDouble(TFscTEFDInfoECF Operacao, double DefaultValue) = 0;
    // Readers pass this as the default of an amount that must be readable.
    static constexpr double kErroInfoECF = -98787158;
    virtual int ComandarECF(TFscTEFDOperacaoECF Operacao) = 0;
    virtual void ECFPagamento(const std::string &Indice, double Valor) = 0;
    virtual void ECFImprimeVia(TFscTEFDTipoRelatorio TipoRelatorio, int Via,
                               const std::vector<std::string> &ImagemComprovante) = 0;

    // The end of a sale's card payments.
    virtual void CancelarTransacoesPendentes() = 0;
    virtual void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) = 0;
    virtual void ImprimirTransacoesPendentes() = 0;

    // Tell the host which transactions were confirmed or cancelled.
    virtual void DepoisConfirmarTransacoes(TFscTEFDRespostasPendentes &Respostas) = 0;
    virtual void AntesCancelarTransacao(TFscTEFDResp &Resposta) = 0;
    virtual void DepoisCancelarTransacoes(TFscTEFDRespostasPendentes &Respostas) = 0;
};

// Locks keyboard and mouse for its life; on the way out (errors too) leaves them unlocked, or as they
// were before when asked to.
class TBloqueioTeclado {
public:
    TBloqueioTeclado(TFscTEFDDono &dono, bool restaurarAnterior)
        : dono_(dono), final_(restaurarAnterior && dono.TecladoBloqueado()) {
        dono_.BloquearMouseTeclado(true);
    }
    ~TBloqueioTeclado() {
        try {
            if (dono_.TecladoBloqueado() != final_)
                dono_.BloquearMouseTeclado(final_);
        } catch (...) {
            // A host that fails to unlock must not turn a finished payment into an error.
        }
    }
    TBloqueioTeclado(const TBloqueioTeclado &) = delete;
    TBloqueioTeclado &operator=(const TBloqueioTeclado &) = delete;

private:
    TFscTEFDDono &dono_;
    bool final_;
};

} // namespace zv::tef
