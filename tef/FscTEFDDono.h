#pragma once

#include <string>

#include "tef/FscTEFDTipos.h"

namespace zv::tef {

class TFscTEFDReq;

// What a manager driver needs of the TEF component that owns it: its settings, its state and the events
// through which the host keeps the screen alive, locks input and shows messages. The component
// implements it; tests implement it with a plain object.
class TFscTEFDDono {
public:
    virtual ~TFscTEFDDono() = default;

    // Milliseconds each wait sleeps between two looks at the manager's files.
    virtual int EsperaSleep() const = 0;
    virtual bool MultiplosCartoes() const = 0;
    virtual bool ConfirmarAntesDosComprovantes() const = 0;
    virtual TFscTEFDTipo GPAtual() const = 0;

    virtual void SetEstadoReq(TFscTEFDReqEstado estado) = 0;
    virtual void SetEstadoResp(TFscTEFDRespEstado estado) = 0;

    virtual bool TecladoBloqueado() const = 0;
    virtual void BloquearMouseTeclado(bool Bloqueia) = 0;
    virtual void RestaurarFocoAplicacao() = 0;

    // Called repeatedly during waits, where the host processes its pending events; SegundosTimeOut -1 marks
    // the end of a wait. Setting Interromper ends the wait.
    virtual void AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper) = 0;
    // Lets the host add fields before a request is handed over.
    virtual void AntesFinalizarRequisicao(TFscTEFDReq &Req) = 0;
    // Lets the host take over a log line; true when it did.
    virtual bool GravarLog(TFscTEFDTipo GP, const std::string &ALogLine) = 0;
    // Shows (or removes) a message and returns the modal result (6 = yes).
    virtual int DoExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem) = 0;
};

} // namespace zv::tef
