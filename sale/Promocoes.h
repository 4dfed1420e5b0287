#pragma once

// The promotions of table PROMOCAO evaluated over the items of the open coupon: each promotion that
// applies adds its discount to the coupon's promotion sum, which the closing panel offers as an amount
// discount. Pure: the promotion rows, the grid lines and the coupon's facts come in, the sum goes out,
// and each promotion that cannot be computed is reported through the log and skipped.

#include "sale/Cupom.h"

#include <QDateTime>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// What triggers a promotion (TIPO_ENTRADA).
enum TipoEntradaPromocao : int {
    tepProduto = 0,
    tepGrupo = 1,
    tepSubGrupo = 2,
    tepCombinacao = 3,
};

// One PROMOCAO row as the sale reads it.
struct Promocao {
    std::string CODIGO;
    int C_CLI_IDENT = 0;   // 1: only for an identified consumer
    double C_MAIORQUE = 0; // minimum coupon total
    int TIPO_ENTRADA = 0;  // TipoEntradaPromocao
    std::string ENTRADA;   // product, group or subgroup code; for combinations "code;qty;code;qty;"
    double QT_ENTRADA = 0; // quantity that triggers it once (products, groups, subgroups)
    int TIPO_DESC = 0;     // rule of CalculaDescontoPromocao
    double DESCONTO = 0;   // the rule's value
};

// A promotion that cannot be computed (a code that is not a number, a trigger quantity of zero, an
// unknown rule); its text goes to the log line.
class EPromocao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The discount of one trigger under rule `tipo` (0 to 4): A is the unit or combination price, B the
// promotion's DESCONTO, D the triggering set's price; C is not used. Throws EPromocao for another rule.
double CalculaDescontoPromocao(int tipo, double A, double B, double C, double D);

// The facts of the coupon a promotion's conditions look at.
struct CupomPromocao {
    bool ConsumidorIdentificado = false; // DestCPF not empty
    double TotalCupom = 0;
};

// The sum of the discounts of the promotions over the coupon's live items. Every promotion
// is computed on its own: one that fails writes "Erro ao computar promoção " + CODIGO + ", motivo: " +
// the error through `log` and the next one goes on (what it added before failing stays).
double SomaPromocoes(const std::vector<Promocao> &promocoes, const std::vector<ItemCupom> &itens,
                     const CupomPromocao &cupom, const std::function<void(const std::string &)> &log);

// The active promotions valid at `agora` (the till's local clock; the stored periods are in UTC), in
// the order the database returns them.
std::vector<Promocao> LerPromocoes(platform::db::Conexao &conexao, const QDateTime &agora);

} // namespace zv::sale
