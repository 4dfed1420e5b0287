/*
 * Records a finished coupon's cancellation in the local database and puts the fuel deliveries of
 * its items back to pending. The first function writes the coupon, its items and its vouchers as
 * one unit and tells by its result whether it wrote. The second reads the delivery numbers locally
 * and updates the fuel database row by row, outside that unit.
 */
#include "sale/CupomCancelado.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "sale/VoucherTroca.h"

#include <stdexcept>

namespace zv::sale {

using platform::db::Query;

bool GravaCupomCancelado(platform::db::Conexao &db, const std::string &codigo, CancelamentoRegistrado como,
                         std::optional<int> supervisor, bool somenteAtivo) {
    platform::db::TransacaoUnidade t(db);
    if (somenteAtivo) {
        Query atual(db, "SELECT CANCELADO FROM CUPOM WHERE CODIGO = :CODIGO");
        atual.bind(":CODIGO", codigo).exec();
        // Returning here drops the transaction before anything was written. Only the value 1
        // counts as cancelled.
        if (!atual.next() || atual.inteiro("CANCELADO") == 1)
            return false;
    }
    switch (como) {
    case CancelamentoRegistrado::Caixa:
        Query(db, "UPDATE CUPOM SET CANCELADO = 1, CANC_EX = 0 WHERE CODIGO = :CODIGO")
            .bind(":CODIGO", codigo)
            .exec();
        break;
    case CancelamentoRegistrado::Nota: {
        Query q(db, "UPDATE CUPOM SET CANC_EX = 0, WEB_EX = 0, CANCELADO = 1, COD_SUP_AUT = :COD, "
                    "NFCE_CANCELADA = 'S' WHERE CODIGO = :CODIGO");
        // Without a supervisor the parameter is still bound, as a typed NULL, which also clears an
        // authoriser stored earlier.
        if (supervisor)
            q.bind(":COD", *supervisor);
        else
            q.bindNull(":COD", QMetaType::Int);
        q.bind(":CODIGO", codigo).exec();
        break;
    }
    case CancelamentoRegistrado::Consulta:
        Query(db, "UPDATE CUPOM SET CANCELADO = 1, NFCE_CANCELADA = 'S' WHERE CODIGO = :CODIGO")
            .bind(":CODIGO", codigo)
            .exec();
        break;
    }
    Query(db, "UPDATE CUPOM_ITEM SET CANCELADO = 1 WHERE COD_CUPOM = :COD_CUPOM")
        .bind(":COD_CUPOM", codigo)
        .exec();
    // Must run before the commit, so the vouchers change together with the coupon or not at all.
    VouchersDoCupomCancelado(db, codigo);
    t.commit();
    return true;
}

void LiberaAbastecimentosDoCupomCancelado(app::TContexto &ctx, const std::string &codigo) {
    if (!ctx.modulo.HabPosto)
        return;
    if (!ctx.frmmodulo)
        throw std::runtime_error("Módulo de dados não iniciado");
    auto &modulo = *ctx.frmmodulo;
    Query q(modulo.Local(), "Select NUMABAST from cupom_item where cod_cupom = :cupom");
    q.bind(":cupom", codigo).exec();
    while (q.next()) {
        if (q.isNull("NUMABAST") || q.inteiro("NUMABAST") == 0)
            continue;
        // Caught per row: a delivery that fails is logged and the loop goes on with the next one.
        try {
            auto *posto = modulo.conexao_posto.get();
            if (!posto || !posto->Aberta())
                throw std::runtime_error("Banco do posto não conectado");
            Query(*posto, "update abastecimentos set ex = 0 where registro = :reg")
                .bind(":reg", q.inteiro("NUMABAST"))
                .exec();
        } catch (const std::exception &e) {
            ctx.logs.Log("Erro ao liberar o abastecimento " + q.texto("NUMABAST") + ": " + e.what());
        }
    }
}

} // namespace zv::sale
