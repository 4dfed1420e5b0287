#pragma once

// What the open coupon's recovery rows keep of it beyond their named columns, as one text each: the
// CUPOM_TEMP row's DADOS (the seller, the closing panel's payments and voucher, the imported document's
// kind) and each CUPOM_ITEM_TEMP row's DADOS (the name as registered, the groups, the fiscal columns).
// Written and read here only, so a member the coupon gains is kept by adding it to both functions of its
// pair. A row without the text (an older version's) reads as nothing kept: the members keep the values
// they had.

#include <string>

namespace zv::sale {

struct Cupom;
struct ItemCupom;

std::string DadosDoCupom(const Cupom &cupom);
void LerDadosDoCupom(const std::string &dados, Cupom &cupom);

std::string DadosDoItem(const ItemCupom &item);
void LerDadosDoItem(const std::string &dados, ItemCupom &item);

} // namespace zv::sale
