// What the manager base does with a response once read: the checks before a payment, the processing of
// approved and refused payments, backups, vouchers and pending transactions. These are the smallest
// forms the request cycle needs; the pending-transaction layer fills them in.

#include <cmath>

#include <fmt/format.h>

#include "tef/FscTEFDClass.h"

namespace zv::tef {

void TFscTEFDClass::CopiarResposta(std::string &ArqBackup) {
    ArqBackup.clear();
}

void TFscTEFDClass::ProcessarResposta() {
    VerificarRequisicaoIniciada();
    GravaLog(Name + " ProcessarResposta: " + Req().Header());
    Owner().SetEstadoResp(respProcessando);
    if (Resp().QtdLinhasComprovante == 0 && !Resp().TextoEspecialOperador.empty())
        Owner().DoExibeMsg(opmOK, Resp().TextoEspecialOperador);
}

bool TFscTEFDClass::ProcessarRespostaPagamento(const std::string &IndiceFPG_ECF, double Valor) {
    LerRespostaRequisicao();
    GravaLog(fmt::format("{} ProcessarRespostaPagamento: {} - {} Indice: {} Valor:{:.2f}", Name,
                         Resp().Header, Resp().ID, IndiceFPG_ECF, Valor));
    const bool aprovada = Resp().TransacaoAprovada();
    if (aprovada) {
        Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
        FinalizarResposta(false);
    } else {
        ProcessarResposta();
        FinalizarResposta(true);
    }
    return aprovada;
}

void TFscTEFDClass::ImprimirRelatorio() {}

void TFscTEFDClass::ConfirmarRespostasDoBackup() {}

void TFscTEFDClass::ValidarPagamento(double Valor) {
    if (std::round(Valor * 100.0) / 100.0 <= 0)
        throw EFscTEFDErro("Valor inválido");
}

void TFscTEFDClass::VerificarTransacoesPendentesClass(bool) {}

void TFscTEFDClass::CancelarTransacoesPendentesClass() {}

void TFscTEFDClass::ConfirmarTransacoesAnteriores() {
    GravaLog("ConfirmarTransacoesAnteriores");
}

} // namespace zv::tef
