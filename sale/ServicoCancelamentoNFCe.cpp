/*
 * Turns a request to cancel a note into one outcome, and records the sale as cancelled only when
 * that outcome allows it. CancelaNFCe runs the caller's step before sending, sends through the
 * given interface, and has DesfechoCancelamento classify the answer. A cancelled note goes on to
 * GravaNFCeCancelada, which can also be called alone with an answer kept earlier. Failures thrown
 * as std::exception in these steps come back inside the result.
 */
#include "sale/ServicoCancelamentoNFCe.h"

#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CupomCancelado.h"

namespace zv::sale {

using Desfecho = ResultadoCancelamentoNFCe::Desfecho;
using Situacao = RespostaCancelamentoNFCe::Situacao;

// Lot status 128 means the lot was processed, so the event's own status counts: 128 with 573 gives
// 573, while a lot answered 215 gives 215.
int CStatRecusa(const RespostaCancelamentoNFCe &r) {
    return r.cStatLote != 128 ? r.cStatLote : r.cStatEvento;
}

// The order of the tests matters. A consultation alone is settled first, then a registered event
// wins even if the answer is also marked as an error, and only what is left counts as refused.
Desfecho DesfechoCancelamento(const RespostaCancelamentoNFCe &r) {
    if (r.soConsultada)
        return r.consultaRespondida && NotaCanceladaNaConsulta(r.cStatConsulta) ? Desfecho::Cancelado
                                                                                : Desfecho::NaoEnviado;
    if (r.cStatLote == 128 && (r.cStatEvento == 135 || r.cStatEvento == 155))
        return Desfecho::Cancelado;
    if (r.situacao == Situacao::Erro)
        return Desfecho::NaoEnviado;
    if (r.cStatLote == 128 && r.cStatEvento == 573)
        return r.consultaRespondida && NotaCanceladaNaConsulta(r.cStatConsulta) ? Desfecho::Cancelado
                                                                                : Desfecho::SemConfirmacao;
    return Desfecho::Recusado;
}

// Does not check the answer itself: call it only for a note the authority holds cancelled. The
// caller's rows and the cancellation share one transaction, and a failure up to the commit gives
// NaoGravado with its text.
ResultadoCancelamentoNFCe GravaNFCeCancelada(platform::db::Conexao &local,
                                             const PedidoCancelamentoNFCe &pedido,
                                             const RespostaCancelamentoNFCe &resposta) {
    ResultadoCancelamentoNFCe r;
    r.resposta = resposta;
    r.desfecho = Desfecho::Cancelado;
    try {
        platform::db::Transaction t(local);
        if (pedido.antesDeGravar)
            pedido.antesDeGravar();
        GravaCupomCancelado(local, pedido.codigoCupom, CancelamentoRegistrado::Nota, pedido.supervisor);
        t.commit();
    } catch (const std::exception &e) {
        r.desfecho = Desfecho::NaoGravado;
        r.erroGravacao = e.what();
    }
    return r;
}

ResultadoCancelamentoNFCe CancelaNFCe(CancelamentoNFCe &sefaz, platform::db::Conexao &local,
                                      const PedidoCancelamentoNFCe &pedido) {
    RespostaCancelamentoNFCe resposta;
    try {
        if (pedido.antesDeEnviar)
            pedido.antesDeEnviar();
    } catch (const std::exception &e) {
        resposta.situacao = Situacao::Erro;
        resposta.erro = e.what();
        // The outcome keeps its default, NaoEnviado, because Cancelar was not called.
        ResultadoCancelamentoNFCe r;
        r.resposta = std::move(resposta);
        return r;
    }
    try {
        resposta = sefaz.Cancelar({base::Aparar(pedido.chave), pedido.data, pedido.justificativa,
                                   pedido.arquivo, pedido.soJaCancelada});
    } catch (const std::exception &e) {
        resposta.situacao = Situacao::Erro;
        resposta.erro = e.what();
    }
    const Desfecho desfecho = DesfechoCancelamento(resposta);
    if (desfecho == Desfecho::Cancelado)
        return GravaNFCeCancelada(local, pedido, resposta);
    ResultadoCancelamentoNFCe r;
    r.resposta = std::move(resposta);
    r.desfecho = desfecho;
    return r;
}

std::vector<std::pair<std::string, std::string>>
VariaveisComprovanteCancelamento(const std::string &numero, const std::string &chave,
                                 const std::string &protocolo, double valor, const QDateTime &hora) {
    // The hour has no AM/PM mark, so it runs from 00 to 23: 2:07 in the afternoon prints as
    // 14:07:00.
    return {{"numero", numero},
            {"chave", chave},
            {"protocolo", protocolo},
            {"valor", base::FormatarValorBr(valor, "#,##0.00")},
            {"hora", hora.toString(QStringLiteral("dd/MM/yy hh:mm:ss")).toStdString()}};
}

} // namespace zv::sale
