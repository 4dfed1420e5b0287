#pragma once

// The cancellation of an authorised NFC-e, whichever window asks for it (the sale screen's F4, the NFC-e
// manager, the pending cancellation of a sale cancelled at the till): the event sent at the tax
// authority and the sale recorded by one rule.
//
// The sale is recorded cancelled only when the authority's answers show the note cancelled: the event
// registered (135, or 155 out of time), whatever the consultation then says or whether it answers; or
// the event found registered already (573, "Duplicidade de evento") and the consultation answering the
// note cancelled (101, 151, 155); or the note found in the cancelled folder (its event registered at an
// earlier try whose record failed) and the consultation answering it cancelled. Only the answers about this
// note's key count. Once the authority holds the note cancelled the sale is never left live: when the
// local record fails, the answer is kept by the caller and recorded at the next try.

#include "sale/CancelamentoCupom.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct PedidoCancelamentoNFCe {
    std::string codigoCupom; // CUPOM.CODIGO recorded cancelled
    std::string chave;       // the note's access key
    QDate data;              // the sale's date (the note's folder)
    std::string justificativa;
    std::optional<int> supervisor{}; // who authorised it (COD_SUP_AUT; none: NULL)
    std::string arquivo{};           // the note's file when the caller holds it, else found by `data`
    // Rows the caller writes first in the same transaction (an open coupon's own rows).
    std::function<void()> antesDeGravar{};
    // Written (and committed) before the event goes out: a stop while it is out leaves that mark. When it
    // fails, nothing is sent.
    std::function<void()> antesDeEnviar{};
    // Only a note already in the cancelled folder is consulted and recorded; nothing is sent.
    bool soJaCancelada = false;
};

struct ResultadoCancelamentoNFCe {
    enum class Desfecho {
        NaoEnviado,     // the note could not be loaded or the event not sent: nothing known, nothing recorded
        Recusado,       // the lot or the event refused: the sale stays as it was
        SemConfirmacao, // 573 without a consultation answering it cancelled: nothing recorded
        Cancelado,      // the authority holds the note cancelled and the sale is recorded so
        NaoGravado,     // the authority holds the note cancelled; the record failed (erroGravacao)
    };
    Desfecho desfecho = Desfecho::NaoEnviado;
    RespostaCancelamentoNFCe resposta;
    std::string erroGravacao;
};

// The status a refusal is shown with: the lot's when the lot was refused, else the event's.
int CStatRecusa(const RespostaCancelamentoNFCe &resposta);

// What the authority's answers say, by the rule above.
ResultadoCancelamentoNFCe::Desfecho DesfechoCancelamento(const RespostaCancelamentoNFCe &resposta);

// The event sent through `sefaz` and, when the note is cancelled there, the sale recorded cancelled.
ResultadoCancelamentoNFCe CancelaNFCe(CancelamentoNFCe &sefaz, platform::db::Conexao &local,
                                      const PedidoCancelamentoNFCe &pedido);

// A cancellation the authority registered (an answer kept after a failed record), recorded now.
ResultadoCancelamentoNFCe GravaNFCeCancelada(platform::db::Conexao &local,
                                             const PedidoCancelamentoNFCe &pedido,
                                             const RespostaCancelamentoNFCe &resposta);

// The cancellation voucher's variables (`ImpCancelamento`): number, access key, protocol, amount, time.
std::vector<std::pair<std::string, std::string>>
VariaveisComprovanteCancelamento(const std::string &numero, const std::string &chave,
                                 const std::string &protocolo, double valor, const QDateTime &hora);

} // namespace zv::sale
