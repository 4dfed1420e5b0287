// Cancellations of finished coupons that the SAT equipment or the tax authority holds and the till did not
// record (a stop, a refused record), settled at the start and before the next sale's document.

#include "sale/ControleCancelamento.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "sale/CancelamentoSAT.h"
#include "sale/CouponState.h"
#include "sale/CupomCancelado.h"
#include "sale/EmissorDocumento.h"
#include "sale/ServicoCancelamentoNFCe.h"

#include <QString>

#include <vector>

namespace zv::sale {

using platform::db::Query;

namespace {

// A finished coupon's row as the settlement needs it.
struct CupomPendente {
    std::string codigo, numero, documento;
    QDate data;
};

std::string numeroDoCupom(const std::string &texto) {
    bool ok = false;
    const long long n = QString::fromStdString(texto).trimmed().toLongLong(&ok);
    return ok ? app::CompletaZeros(std::to_string(n), 6) : app::Aparado(texto);
}

} // namespace

void ControleCancelamento::AcertaCancelamentosPendentes() {
    try {
        if (emissao.ModoSAT)
            AcertaCancelamentoCFePendente();
        else
            AcertaCancelamentoNFCePendente();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Cancelamentos pendentes não verificados: ") + e.what());
    }
}

void ControleCancelamento::AcertaCancelamentoCFePendente() {
    if (!CancelarSAT)
        return;
    // The equipment cancels only its last CF-e, and an ask left pending is settled before the next one is
    // issued: only the till's latest live CF-e can carry the mark.
    CupomPendente c;
    {
        Query q(conexao(), dados().PrimeiraLinha("CODIGO, NUMERO, CHAVE_NFCE",
                                                 "CUPOM where COD_CAIXA = :CAIXA and CANCELADO = 0 and "
                                                 "CHAVE_NFCE is not null order by NUMERO desc"));
        q.bind(":CAIXA", modulo().CodCaixa).exec();
        if (!q.next())
            return;
        c = {q.texto("CODIGO"), numeroDoCupom(q.texto("NUMERO")), app::Aparado(q.texto("CHAVE_NFCE")), {}};
    }
    if (!CancelamentoCFePedido(c.documento))
        return;
    // A mark that names the filed cancellation saw the equipment's 7000; an empty one is asked again, and
    // the equipment's "already cancelled" settles it.
    const bool respondido = CancelamentoCFeRespondido(c.documento);
    const RespostaCancelamentoSAT r = CancelarSAT(c.documento);
    if (!r.cancelado && !respondido) {
        ctx_.logs.Log("Cancelamento do CF-e do cupom " + c.numero +
                      " pedido ao SAT e não confirmado: " + r.mensagem);
        if (r.recusado) {
            // The equipment holds it valid: the ask is over and the coupon stays a sale.
            EsqueceCancelamentoCFe(c.documento);
            dialogos().ExibeDialogo("O cancelamento do cupom " + c.numero +
                                        " foi pedido ao SAT, que não o cancelou:\r" + r.mensagem +
                                        "\rO cupom continua válido.",
                                    "SAT", app::tdtErro);
        }
        return;
    }
    try {
        GravaCupomCancelado(conexao(), c.codigo, CancelamentoRegistrado::Caixa);
    } catch (const std::exception &e) {
        ctx_.logs.Log("Cancelamento do cupom " + c.numero + " feito no SAT e não gravado: " + e.what());
        dialogos().ExibeDialogo("O cupom " + c.numero + " foi cancelado no SAT, mas o cancelamento não foi " +
                                    "gravado no caixa:\r" + e.what() + "\rCancele o cupom outra vez (F4).",
                                "SAT", app::tdtErro);
        return;
    }
    if (CancelamentoSATGravado)
        CancelamentoSATGravado(c.documento);
    LiberaAbastecimentosDoCupomCancelado(ctx_, c.codigo);
    ctx_.logs.Log("Cancelamento do cupom " + c.numero +
                  " feito no SAT e gravado na verificação dos "
                  "cancelamentos pendentes: " +
                  c.documento);
    dialogos().ExibeDialogo("O cancelamento do cupom " + c.numero +
                                ", feito no SAT e não gravado no caixa, foi gravado agora.",
                            "SAT", app::tdtInfo);
}

void ControleCancelamento::AcertaCancelamentoNFCePendente() {
    if (!cancelamentoNFCe)
        cancelamentoNFCe = std::make_unique<CancelamentoNFCeComponente>(dados(), modulo());
    // A note reaches the cancelled folder only once the authority registered its cancellation: a live
    // coupon with such a note had its record refused (or cut short) after that.
    std::vector<CupomPendente> pendentes;
    for (const std::string &chave : cancelamentoNFCe->NotasCanceladas(relogio().Agora().date())) {
        Query q(conexao(),
                "select CODIGO, NUMERO, DATA from CUPOM where CHAVE_NFCE = :CHAVE and CANCELADO = 0");
        q.bind(":CHAVE", chave).exec();
        while (q.next())
            pendentes.push_back(
                {q.texto("CODIGO"), numeroDoCupom(q.texto("NUMERO")), chave, q.value("DATA").toDate()});
    }
    for (const CupomPendente &c : pendentes) {
        PedidoCancelamentoNFCe pedido{c.codigo, c.documento, c.data, {}};
        pedido.soJaCancelada = true;
        const ResultadoCancelamentoNFCe r = CancelaNFCe(*cancelamentoNFCe, conexao(), pedido);
        const std::string nota = r.resposta.nNF.empty() ? c.documento : r.resposta.nNF;
        using Desfecho = ResultadoCancelamentoNFCe::Desfecho;
        if (r.desfecho == Desfecho::Cancelado) {
            ctx_.logs.Log("Cancelamento da NFCe " + nota + " (cupom " + c.numero +
                          ") registrado na SEFAZ e gravado na verificação dos cancelamentos pendentes");
            dialogos().ExibeDialogo("O cancelamento da NFC-e " + nota + " (cupom " + c.numero +
                                        "), registrado na SEFAZ e não gravado no caixa, foi gravado agora.",
                                    "NFCe", app::tdtInfo);
        } else if (r.desfecho == Desfecho::NaoGravado) {
            ctx_.logs.Log("Cancelamento da NFCe " + nota +
                          " registrado na SEFAZ e não gravado: " + r.erroGravacao);
            dialogos().ExibeDialogo("O cancelamento da NFC-e " + nota + " (cupom " + c.numero +
                                        ") está registrado na SEFAZ, mas não foi gravado no caixa:\r" +
                                        r.erroGravacao,
                                    "NFCe", app::tdtErro);
        } else {
            ctx_.logs.Log("Cancelamento da NFCe " + nota + " (cupom " + c.numero +
                          ") na pasta de canceladas não confirmado: " + r.resposta.erro);
        }
    }
}

} // namespace zv::sale
