// A filling station's deliveries sold in the coupon.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "platform/db/Query.h"

namespace zv::sale {

using platform::db::Query;

// Marks ex=1 at the pumps' base, one update per live item line holding a delivery number above
// zero. A failure is logged with that number and the loop goes on to the next line.
void SaleSession::BaixaAbastecimentosVendidos() {
    if (!modulo().HabPosto)
        return;
    auto *posto = dados().conexao_posto.get();
    for (const auto &l : grid.Linhas()) {
        if (l.Tipo != kLinhaItem || l.Cancelado != 0 || l.Abastecimento <= 0)
            continue;
        try {
            // Raised inside the loop, so a missing base logs each unmarked delivery, and nothing
            // for a coupon without fuel.
            if (!posto)
                throw platform::db::EBancoDados("Base do posto não configurada.");
            posto->Abrir();
            Query(*posto, "update abastecimentos set ex=1 where registro=:reg")
                .bind(":reg", l.Abastecimento)
                .exec();
        } catch (const std::exception &e) {
            ctx_.logs.Log("Erro ao baixar o abastecimento " + std::to_string(l.Abastecimento) + ": " +
                          e.what());
        }
    }
}

} // namespace zv::sale
