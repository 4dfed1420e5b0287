#pragma once

// The open coupon's recovery row as the opening writes it: the CUPOM_TEMP row of a new coupon (each
// registered item's CUPOM_ITEM_TEMP row is written by CupomItem.h). Bound statement; database errors throw
// EBancoDados.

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
    std::string ecf;   // IdECF
    QDate data;        // DataMovimento
    QTime hora;        // CupomHora
    int instancia = 1; // the instance that opens it (InstanciaCupom)
};
void InserirCupomTemp(platform::db::Conexao &conexao, const CupomTemp &cupom);

} // namespace zv::sale
