#pragma once

// What the open coupon's recovery rows keep of it beyond their named columns, as one text each: the
// CUPOM_TEMP row's DADOS (the seller, the closing panel's payments and voucher, the payments an issued CF-e
// carries, the imported document's kind) and each CUPOM_ITEM_TEMP row's DADOS (the name as registered, the
// groups, the fiscal columns). Written and read here only, so a member the coupon gains is kept by adding it
// to both functions of its pair. A row without the text (an older version's) reads as nothing kept: the
// members keep the values they had.
//
// Each text names the coupon (and item) it belongs to. The readers take a text only when it is whole: it
// parses, it names the coupon and item of its row (a text of an older version names none), and its values
// are in range (the seller's code, the payments). Otherwise nothing of it is taken and the reason is
// returned for the log; an empty reason means it was taken.

#include <string>

namespace zv::sale {

struct Cupom;
struct ItemCupom;

std::string DadosDoCupom(const Cupom &cupom);
// `cupom.numero` is the row's number.
std::string LerDadosDoCupom(const std::string &dados, Cupom &cupom);

std::string DadosDoItem(const ItemCupom &item, const std::string &numeroCupom);
// `item.numero` is the row's item number, `numeroCupom` the row's coupon.
std::string LerDadosDoItem(const std::string &dados, const std::string &numeroCupom, ItemCupom &item);

} // namespace zv::sale
