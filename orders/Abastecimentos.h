#pragma once

// Fuel deliveries of the pump concentrator: the pending ones listed, sold as items of a coupon, or booked
// as a pump calibration ("Aferição": fuel drawn only to test the pump).

#include "app/ContextoFwd.h"
#include "orders/CaixaFwd.h"

#include <QDateTime>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zv::orders {

struct Abastecimento {
    int bico = 0;
    std::string hora;
    double litros = 0, total = 0, ppu = 0;
    std::string combustivel;
    int registro = 0;
};

// The deliveries the concentrator holds as pending (ex = 0), less those already in `emUso` (the open
// coupon's), in the concentrator's order.
std::vector<Abastecimento> AbastecimentosPendentes(platform::db::Conexao &posto, const std::set<int> &emUso);

// The deliveries registered in the session's open coupon (its live item lines).
std::set<int> AbastecimentosNoCupom(const sale::SaleSession &sessao);

// Why a delivery cannot be sold as an item (no product of that fuel's name, a price of 0); empty when
// it can.
std::string MotivoRecusa(platform::db::Conexao &local, const Abastecimento &a);

// Registers the delivery as an item of the session's open coupon: the product named as the fuel, the
// litres the amount buys at the price per litre, the delivery's number with the item. The delivery is
// claimed in the concentrator first; throws with the reason when another till holds it or the printer
// refused the item (the claim given back).
void RegistraAbastecimento(sale::SaleSession &sessao, const Abastecimento &a);

// A calibration recorded: its code and the rows written.
struct Afericao {
    std::string codigo;
    QTime hora;
};

// Books the delivery as a calibration: claimed in the concentrator, then the "AF" NAO_FISCAL row, the
// "AFERICAO" CUPOM_FORMA row, the AFERICAO counter and the delivery kept as done in the local database
// (one commit; a failure gives the claim back), then the concentrator's mark (one that fails is retried
// by the deliveries timer). Throws with the reason when nothing was booked.
Afericao GravarAfericao(app::TContexto &contexto, platform::db::Conexao &local, platform::db::Conexao &posto,
                        const Abastecimento &a, const QDateTime &agora);

} // namespace zv::orders
