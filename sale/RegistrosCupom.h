#pragma once

// The CUPOM row of a coupon and its CUPOM_FORMA rows as they are written, by the finished sale, the open
// coupon's cancellation and the till's supplies alike. Database errors throw EBancoDados.

#include "app/ConsumidorDocumento.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "fiscal/base/Currency.h"

#include <QDateTime>
#include <QTime>

#include <optional>
#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct Cupom;

// The issued document's columns of a CUPOM row (NFC-e, SAT or receipt).
struct DocumentoDoCupom {
    int nfceNum = 0;
    std::string chaveNfce, cancelada, protocolo, chaveOff; // empty: NULL
    int offline = 0;
    int serie = 0;
};

struct LinhaCupom {
    std::string codigo, numero, ccf, ecf;
    QDateTime data; // the row's day
    QTime hora;
    int qtdItens = 0;
    base::Currency valorProduto, valorDesconto, valorAcrescimo, valorTotal, valorPago, valorTroco;
    std::optional<long long> codCliente; // a customer of the till's table, or none
    bool cancelado = false;
    // CPF_CONSUMIDOR and NOME_CONSUMIDOR (cut to its 40 characters); none: NULL.
    std::optional<std::string> cpfConsumidor, nomeConsumidor;
    int codCaixa = 0, codVendedor = 0, codOperador = 0;
    int numPed = 0;
    // None for a coupon cancelled before any document was issued: those columns stay NULL.
    std::optional<DocumentoDoCupom> documento;
};

// The till's part of the row of the coupon `numero`, keyed `chave`: its numbers, the day and hour it opened,
// till, order and operator (the seller too, until the sale names another) and the consumer it identified.
LinhaCupom LinhaDoCaixa(const std::string &chave, const std::string &numero, const QDateTime &abertura,
                        const app::TVariaveisModulo &m, const app::TVariaveisPrincipal &p,
                        const app::IdentificacaoConsumidor &identificacao);

// The money of the coupon's row, by the rule of its item rows (ValoresDoItemGravado), whatever gave the
// discounts: VALOR_PRODUTO the live items after their own discounts and surcharges (TotalCupom),
// VALOR_DESCONTO and VALOR_ACRESCIMO every discount and surcharge the sale gave (its lines' and its own, the
// closing panel's: typed, a promotion, the order program's), VALOR_TOTAL `totalPagar`. So the item rows'
// totals less their discounts plus their surcharges are VALOR_PRODUTO, and VALOR_PRODUTO less the coupon's
// own discount plus its own surcharge is VALOR_TOTAL. `casas`: the till's decimals (CasasDecimais).
void ValoresDoCupomGravado(LinhaCupom &l, const Cupom &cupom, base::Currency totalPagar, int casas);

void InserirCupom(platform::db::Conexao &db, const LinhaCupom &l);

// The key of the coupon of that number at the till `idEcf` (as app::CodigoCupom of the till's number).
std::string ChaveCupom(const std::string &idEcf, const std::string &numero);

// The customer's code when the till's customer table holds it (CUPOM's column refers to that table); none
// for a code without digits, too long for the column or not registered.
std::optional<long long> ClienteCadastrado(platform::db::Conexao &db, const std::string &codigo);

// A payment row: a sale's form ('CUPOM NAO FISCAL') or a supply's ('SUPRIMENTO').
struct LinhaCupomForma {
    std::string codigo, codCupom, forma; // the form cut to its 30 characters
    base::Currency valor;
    int prestacao = 1;
    std::string tipo = "CUPOM NAO FISCAL";
    int formaTipo = -1;
};

void InserirCupomForma(platform::db::Conexao &db, const LinhaCupomForma &f);

} // namespace zv::sale
