#pragma once

// The open coupon's recovery rows as the opening and the item registration write them: the CUPOM_TEMP
// row of a new coupon and one CUPOM_ITEM_TEMP row per registered item. Bound statements; database errors
// throw EBancoDados.

#include <QDate>
#include <QTime>

#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct CupomTemp {
    std::string numero; // COO, six digits
    std::string ccf;
    std::string ecf; // IdECF
    QDate data;      // DataMovimento
    QTime hora;      // CupomHora
};
void InserirCupomTemp(platform::db::Conexao &conexao, const CupomTemp &cupom);

struct CupomItemTemp {
    std::string codigo;   // CodigoCupomItem of the item
    std::string codCupom; // COO
    int item = 0;
    int codProduto = 0;
    std::string unidade;
    double qtde = 0;
    double valorUnitario = 0;
    double valorCusto = 0;
    double valorSubtotal = 0;  // unit price x quantity, ABNT-rounded
    double valorDesconto = 0;  // per unit
    double valorAcrescimo = 0; // per unit
    double valorTotal = 0;
    std::string cst;
    double aliquota = 0;
    int cancelado = 0;
    std::string tamanho, cor;
    int grade = 0;
    std::string gradeCodBarras; // texts longer than their column are cut to it
    std::string codTotalizador;
};
void InserirCupomItemTemp(platform::db::Conexao &conexao, const CupomItemTemp &item);

} // namespace zv::sale
