#pragma once

// The coupon's item row. The open coupon keeps it in CUPOM_ITEM_TEMP as each item is registered and the
// finished sale in CUPOM_ITEM; both are built here, so the two rows of an item always agree (the same
// key, subtotal and totaliser, a variant's texts cut to the same columns). Database errors throw EBancoDados.

#include "app/ContextoFwd.h"
#include "fiscal/base/Currency.h"
#include "platform/db/ConexaoFwd.h"

#include <QString>

#include <memory>
#include <string>

namespace zv::sale {

struct ItemCupom;

// A text cut to the characters its column of a local table keeps: a variant's colour (15 characters in
// ESTOQUE_GRADE) or a long barcode must not stop an item from being recorded.
QString AjustadoAColuna(const char *tabela, const char *coluna, const std::string &texto);

// The recovery row of an item discount: the item's row key followed by this letter.
inline constexpr const char *kSufixoDescontoItem = "D";

// The money of a finished sale's item row (CUPOM_ITEM), one rule whatever gave the line its discount or
// surcharge (the item discount of Ctrl+F5, a price changed at entry, a quote's or a pre-sale's item): a line
// with one keeps quantity times price as its total, beside the discount and the surcharge of the whole
// line in cents, so that total - discount + surcharge is what the line costs. A line with neither keeps the
// total it was registered with. `casas`: the till's decimals (CasasDecimais).
struct ValoresItemGravado {
    base::Currency subtotal, desconto, acrescimo, total;
    bool operator==(const ValoresItemGravado &) const = default;
};
ValoresItemGravado ValoresDoItemGravado(const ItemCupom &item, int casas);

// Where an item row goes: the open coupon's recovery rows or the finished sale's.
enum class TabelaCupomItem { CupomAberto, Venda };

// Writes the row of item `item` of the coupon keyed `codCupom` (the open coupon's number, or the
// finished sale's coupon key), keyed by the item's number in this till's current coupon.
// `sufixoCodigo` follows the key: "C" keys an item's cancellation row beside the item's own row.
void InserirCupomItem(app::TContexto &contexto, platform::db::Conexao &conexao, TabelaCupomItem tabela,
                      const std::string &codCupom, const ItemCupom &item,
                      const std::string &sufixoCodigo = "");

// InserirCupomItem for the many rows of one transaction (a finished sale's items): the statement is
// prepared once, since each preparation costs the engine more than the row itself.
class GravadorCupomItem {
public:
    GravadorCupomItem(app::TContexto &contexto, platform::db::Conexao &conexao, TabelaCupomItem tabela);
    ~GravadorCupomItem();
    GravadorCupomItem(const GravadorCupomItem &) = delete;
    GravadorCupomItem &operator=(const GravadorCupomItem &) = delete;

    void Inserir(const std::string &codCupom, const ItemCupom &item, const std::string &sufixoCodigo = "");

private:
    app::TContexto &ctx_;
    TabelaCupomItem tabela_;
    std::unique_ptr<platform::db::Query> q_;
};

} // namespace zv::sale
