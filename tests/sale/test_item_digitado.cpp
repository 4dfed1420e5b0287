#include "sale/ItemDigitado.h"

#include <gtest/gtest.h>

using namespace zv::sale;

namespace {

// Items 1 (live), 2 (price lowered at entry, its discount line without a number), 3 (cancelled, its
// cancellation line repeating the number) and 4 (its own discount, on a line of its number), in the
// coupon and on the grid as the sale puts them there.
struct CupomComGrade {
    Cupom cupom;
    SaleGrid grid;

    CupomComGrade() {
        auto lanca = [&](int numero, auto ajuste) {
            ItemCupom i;
            i.numero = numero;
            i.codigo = std::to_string(10 * numero);
            i.descricao = "PRODUTO " + std::to_string(numero);
            ajuste(i);
            SaleLine l = LinhaDoItem(i);
            l.Tipo = kLinhaItem;
            grid.Adicionar(l);
            cupom.itens.push_back(i);
            return l;
        };
        lanca(1, [](ItemCupom &) {});
        lanca(2, [](ItemCupom &i) { i.desconto = 1; });
        SaleLine desconto;
        desconto.Tipo = kLinhaDesconto;
        grid.Adicionar(desconto);
        SaleLine cancelamento = lanca(3, [](ItemCupom &i) { i.cancelado = true; });
        cancelamento.Tipo = kLinhaCancelamento;
        grid.Adicionar(cancelamento);
        SaleLine proprio = lanca(4, [](ItemCupom &i) {
            i.desconto = 2;
            i.descontoDoItem = true;
        });
        proprio.Tipo = kLinhaDesconto;
        grid.Adicionar(proprio);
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
        if (p.item)
            EXPECT_EQ(p.item->numero, numero);
    }
}
