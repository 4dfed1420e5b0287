#pragma once

// The exchange voucher as money the store owes (TROCA rows): its open value, its redemption by the sale
// that takes it as the TROCA payment, and what a coupon's cancellation does to the vouchers it issued or
// redeemed. A voucher is open while DATA_RESGATE is NULL; CUPOM_RESGATE names the coupon that closed it.

#include "fiscal/base/Currency.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// What the customer paid for each item the finished coupon `codigoCupom` sold, by item number: the line's
// value less its discount plus its surcharge, its share of the coupon's discount or surcharge included,
// shared out as the sale's document shares them. casas: the document's decimals (2, or 3 with
// CONFERE_CASA_DECIMAL).
std::map<int, base::Currency> ValoresPagosDoCupom(platform::db::Conexao &db, const std::string &codigoCupom,
                                                  int casas);

// A voucher that cannot pay or cannot be given back as asked; its text is the operator's message.
class EVoucherTroca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The payment form's name is the exchange voucher's ("TROCA", blanks and case aside).
bool FormaTroca(const std::string &forma);

// The value of voucher `ident` while it is open; none when no open voucher has that number.
std::optional<base::Currency> ValorVoucherAberto(platform::db::Conexao &db, const std::string &ident);

// The voucher `ident` redeemed by the sale `codigoCupom` for a TROCA payment of `valor`, in the caller's
// transaction. Throws EVoucherTroca when no open voucher of that number is worth at least `valor` (spent
// meanwhile, by this till or another instance on the same data): the sale must not be recorded.
struct ResgateVoucher {
    std::string ident;
    base::Currency valor;      // the TROCA payment
    base::Currency totalCupom; // VALOR_FINAL
    std::string codigoCupom;   // CUPOM.CODIGO of the sale
    int operador = 0;
    QDateTime quando;
};
void ResgataVoucher(platform::db::Conexao &db, const ResgateVoucher &resgate);

// Why the finished coupon `codigoCupom` cannot be cancelled: a voucher its exchange issued has paid a sale
// that stands (the goods would be returned twice). Empty when it can.
std::string VoucherImpedeCancelamento(platform::db::Conexao &db, const std::string &codigoCupom);

// With the cancellation of coupon `codigoCupom`, in its transaction: the vouchers the sale redeemed are open
// again (the customer's), and the open vouchers its exchanges issued are voided (the whole sale is refunded).
void VouchersDoCupomCancelado(platform::db::Conexao &db, const std::string &codigoCupom);
// What that cancellation will do to the vouchers, for the operator (read before it); empty when nothing.
std::string AvisoVouchersDoCancelamento(platform::db::Conexao &db, const std::string &codigoCupom);

} // namespace zv::sale
