#include "sale/ItemDigitado.h"

#include <gtest/gtest.h>

using namespace zv::sale;

namespace {

// Items 1 (live), 2 (price lowered at entry, its discount line without a number), 3 (cancelled, its
// cancellation line repeating the number) and 4 (its own discount, on a line of its number), in the
// coupon and on the grid as the sale puts them there.
struct CupomComGrade {
    Cupom cupom;
    SaleGrid grid{cupom};

    CupomComGrade() {
        auto lanca = [&](int numero, auto ajuste) {
            ItemCupom i;
            i.numero = numero;
            i.codigo = std::to_string(10 * numero);
            i.descricao = "PRODUTO " + std::to_string(numero);
            ajuste(i);
            cupom.itens.push_back(i);
            grid.AdicionarItem(numero, PapelLinha::Item, "");
        };
        lanca(1, [](ItemCupom &) {});
        lanca(2, [](ItemCupom &i) { i.desconto = 1; });
        grid.AdicionarTexto("desconto na entrada", kLinhaDesconto);
        lanca(3, [](ItemCupom &i) { i.cancelado = true; });
        grid.AdicionarItem(3, PapelLinha::Cancelamento, "");
        lanca(4, [](ItemCupom &i) {
            i.desconto = 2;
            i.descontoDoItem = true;
        });
        grid.AdicionarItem(4, PapelLinha::Desconto, "");
    }
};

} // namespace

TEST(ItemDigitado, OItemDoNumeroNoCupomENaGrade) {
    struct Case {
        const char *digitado;
        bool achado;
        bool repetido;
        int linha;
    };
    const Case cases[] = {
        {"1", true, false, 0},   {"002", true, false, 1}, {" 3 ", true, true, 3},   {"4", true, true, 5},
        {"5", false, false, -1}, {"0", false, false, -1}, {"1a", false, false, -1}, {"", false, false, -1},
    };
    const CupomComGrade c;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.digitado);
        const int numero = NumeroItemDigitado(k.digitado);
        const ItemProcurado p = ProcurarItem(c.cupom, c.grid, numero);
        ASSERT_EQ(p.item != nullptr, k.achado);
        EXPECT_EQ(p.repetido, k.repetido);
        EXPECT_EQ(p.linha, k.linha);
        if (p.item) {
            EXPECT_EQ(p.item->numero, numero);
        }
    }
}

// The grid holds no figure of its own: each row is drawn from the coupon's item it shows, so a change to the
// item is what the row shows, and the hidden money columns are written from the item's exact amounts.
TEST(ItemDigitado, GradeDesenhaAsLinhasDoItemDoCupom) {
    using zv::base::Currency;
    CupomComGrade c;
    c.cupom.item(4)->total = Currency::FromRaw(4900);
    struct Case {
        int linha;
        int tipo;
        int numero;
        const char *item;
        int cancelado;
        const char *desconto, *total;
    };
    const Case cases[] = {
        {0, kLinhaItem, 1, "001", 0, "0", "0"},
        {2, kLinhaDesconto, 0, "", 0, "0", "0"},        // the entry discount's text line
        {3, kLinhaCancelamento, 3, "003", 1, "0", "0"}, // the cancelled item's own row
        {4, kLinhaCancelamento, 3, "003", 1, "0", "0"}, // its cancellation line
        {5, kLinhaItem, 4, "004", 0, "2", "0.49"},      // the item with its own discount
        {6, kLinhaDesconto, 4, "004", 1, "2", "-1.51"}, // its discount line: what it costs after it
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.linha);
        const SaleLine l = c.grid.Linha(k.linha);
        EXPECT_EQ(l.Tipo, k.tipo);
        EXPECT_EQ(c.grid.NumeroItem(k.linha), k.numero);
        EXPECT_EQ(l.Item, k.item);
        EXPECT_EQ(l.Cancelado, k.cancelado);
        EXPECT_EQ(l.TextoColuna(7), k.desconto);
        EXPECT_EQ(l.TextoColuna(9), k.total);
    }

    // The coupon's item changed, the row follows without being told what.
    ItemCupom &um = *c.cupom.item(1);
    um.unitario = Currency::FromRaw(18990);
    um.quantidade = 0.333;
    um.total = Currency::FromRaw(6300);
    um.cancelado = true;
    const SaleLine l = c.grid.Linha(0);
    EXPECT_EQ(l.Tipo, kLinhaCancelamento);
    EXPECT_EQ(l.TextoColuna(5), "0.333");
    EXPECT_EQ(l.TextoColuna(6), "1.899");
    EXPECT_EQ(l.TextoColuna(9), "0.63");
    EXPECT_EQ(c.grid.BuscarItem(1), 0);
    EXPECT_EQ(c.grid.BuscarItem(4), 5);
}
