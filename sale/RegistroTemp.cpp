/*
 * Writes the row of a newly opened coupon that RecoveryStore then marks and reads, its five step
 * flags starting at 0.
 */
#include "sale/RegistroTemp.h"

#include "platform/db/Query.h"

#include <QDateTime>

namespace zv::sale {

using platform::db::Query;

void InserirCupomTemp(platform::db::Conexao &conexao, const CupomTemp &c) {
    // RecoveryStore finds this row again by instancia; data is bound as midnight of the day.
    Query(conexao,
          "insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, "
          "finalizado, instancia) values (:numero, :ccf, :ecf, :data, :hora, 0, 0, 0, 0, 0, :instancia)")
        .bind(":numero", c.numero)
        .bind(":ccf", c.ccf)
        .bind(":ecf", c.ecf)
        .bind(":data", QDateTime(c.data, QTime(0, 0)))
        .bind(":hora", c.hora)
        .bind(":instancia", c.instancia)
        .exec();
}

} // namespace zv::sale
