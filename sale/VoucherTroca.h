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
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct TrocaCupom;

// What the customer paid for each item the finished coupon `codigoCupom` sold, by item number: the line's
// value less its discount plus its surcharge, its share of the coupon's discount or surcharge included,
// shared out as the sale's document shares them, over the coupon as it was sold (lines returned by
// exchanges since included). casas: the document's decimals (2, or 3 with CONFERE_CASA_DECIMAL).
std::map<int, base::Currency> ValoresPagosDoCupom(platform::db::Conexao &db, const std::string &codigoCupom,
                                                  int casas);

// A line of a finished coupon as its exchanges left it. Quantities in ten-thousandths of the unit (QTDE
// keeps four decimals). Each exchange takes back units the customer still holds and adds them to
// CUPOM_ITEM.QTDE_TROCADA; a line returned whole is also marked CANCELADO, as a returned item always was.
struct LinhaTrocavel {
    int item = 0;            // CUPOM_ITEM.ITEM
    std::string produto;     // COD_PRODUTO
    long long vendida = 0;   // QTDE
    long long devolvida = 0; // QTDE_TROCADA
    base::Currency pago;     // what the customer paid for the whole line
    long long Retida() const { return vendida - devolvida; }
    // Returned by whole units; a fractional quantity (weighed goods) goes back whole.
    bool PorUnidade() const { return vendida % 10000 == 0; }
};

// The lines of the coupon `codigoCupom` the customer still holds (sold, not cancelled during the sale, not
// all returned), in item order. None (nullopt) for a coupon exchanged before returns were kept per unit:
// the lines it took back look like lines cancelled during the sale, so what the others are worth is not
// known and the coupon takes no further exchange.
std::optional<std::vector<LinhaTrocavel>> LinhasTrocaveis(platform::db::Conexao &db,
                                                          const std::string &codigoCupom, int casas);

// What the customer paid for `quantidade` more of the line: the line's paid value shared per unit, rounded
// on the running quantity returned, so the exchanges that take the whole line back, one or many, sum to its
// paid value to the cent.
base::Currency ValorDevolvido(const LinhaTrocavel &linha, long long quantidade);

// The goods of the finished coupon (CUPOM.CODIGO `codigoCupom`, NUMERO `numeroCupom`) the customer still
// holds, as the exchange window lists them: the quantity held and what returning it all is worth.
// `trocado` when an exchange left nothing to take back (or the coupon's exchange predates returns per unit).
TrocaCupom TrocaDoCupom(platform::db::Conexao &db, const std::string &codigoCupom,
                        const std::string &numeroCupom, int casas);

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
