#pragma once

// The open coupon's recovery rows as the opening and the item registration write them: the CUPOM_TEMP
// row of a new coupon and one CUPOM_ITEM_TEMP row per registered item. Bound statements; database errors
// throw EBancoDados.

#include <QDate>
#include <QString>
#include <QTime>

#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

// A text cut to the characters its column of a local table keeps: a variant's colour (15 characters in
// ESTOQUE_GRADE) or a long barcode must not stop an item from being recorded.
QString AjustadoAColuna(const char *tabela, const char *coluna, const std::string &texto);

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
