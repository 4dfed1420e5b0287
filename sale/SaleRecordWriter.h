#pragma once

// The final rows of a finished sale in the till's local database: CUPOM with its document data,
// CUPOM_ITEM, CUPOM_FORMA, the managerial row of a crediário receipt, CUPOM_CONSUMIDOR, the exchange
// voucher redeemed, the open coupon's rows cleared and PDV_ABERTO "NAO", the fuel deliveries it sold kept as
// sold for the concentrator, and the closing of the table or comanda it sold left recorded for the back
// office (RecoveryStore::ReservaLocal). All in one transaction: a failure at any point leaves no part of
// the sale stored and the open coupon as it was, so confirming again writes it once.

#include "sale/Cupom.h"
#include "sale/CupomItem.h"
#include "sale/EmissorDocumento.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::app {
class TContexto;
}
namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// One payment as recorded: form name, amount and its kind in the data module's form table.
struct FormaGravada {
    std::string forma;
    base::Currency valor;
    int formaTipo = -1;
};

// The managerial ("RG") row after a printed crediário receipt: the numbers saved when it began.
struct RegistroGerencial {
    std::string coo, gnf, grg;
    QDate dia; // the day of `hora`
    QTime hora;
};

// The sale as it is written: the coupon (every item, live or cancelled, its totals and the closing
// panel's, its seller, the exchange voucher redeemed, its document), the payments as recorded and the
// crediário's managerial row.
struct RegistroVenda {
    Cupom cupom;
    std::array<FormaGravada, 3> formas;
    std::optional<RegistroGerencial> gerencial;
};

// A failure while the rows were written; nothing of the sale is stored. `etapa` is the step mark
// ("2" numbering, "3" items, "4" payments, "5" crediário, "6" consumer) for the log and messages.
class ERegistroVenda : public std::runtime_error {
public:
    ERegistroVenda(const std::string &texto, std::string etapa)
        : std::runtime_error(texto), etapa_(std::move(etapa)) {}
    const std::string &etapa() const { return etapa_; }

private:
    std::string etapa_;
};

// Writes the rows of the sale under its coupon's number. The program-wide variables it reads (the data
// module's and the main window's) are those of the context. A number a stored coupon holds moves the
// sale to the next number none holds (CouponNumbering::NumeroLivre, SEQUENCIA advanced, logged): the
// coupon row, its items, payments, consumer and receipt file name all take it.
class SaleRecordWriter {
public:
    SaleRecordWriter(app::TContexto &contexto, platform::db::Conexao &local);

    // Writes the whole sale in one transaction and returns its coupon key; the coupon's number is then the
    // one recorded. Throws ERegistroVenda, with the coupon as it was; EVoucherTroca when its TROCA payment
    // has no open voucher to redeem (nothing written either).
    std::string Gravar(RegistroVenda &venda);

    // The step reached by the last call.
    const std::string &Etapa() const { return etapa_; }

private:
    std::string numeroLivre(const std::string &numero);
    void gravarCupom(const RegistroVenda &venda, const std::string &numero, const std::string &chave,
                     std::optional<long long> cliente);
    void gravarItens(const RegistroVenda &venda, const std::string &chave);
    // The fuel deliveries of its live items kept as sold (POSTO_ABASTECIMENTO SITUACAO 2).
    void guardarAbastecimentos(const RegistroVenda &venda);
    void gravarFormas(const RegistroVenda &venda, const std::string &chave);
    void gravarGerencial(const RegistroVenda &venda);
    void gravarConsumidor(const std::string &chave, const Cupom &cupom, std::optional<long long> cliente);
    // The voucher of each TROCA payment redeemed; throws EVoucherTroca when it cannot be.
    void resgatarVoucher(const RegistroVenda &venda, const std::string &chave);
    void encerrarCupomAberto(const std::string &chave);
    std::optional<long long> clienteExistente(const std::string &codigo);

    app::TContexto &ctx_;
    platform::db::Conexao &db_;
    std::string etapa_;
};

} // namespace zv::sale
