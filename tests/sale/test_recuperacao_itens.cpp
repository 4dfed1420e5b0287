// The open coupon's item rows read back as the coupon's items after a stop: each row one item, money as
// the coupon holds it, the product's current name, and the rows of one item in the order they were made
// whatever order the engine stored them in.

#include "ProdutosTeste.h"
#include "sale/FakesVenda.h"

#include "app/Contexto.h"
#include "sale/CupomItem.h"
#include "sale/RecoveryStore.h"

#include <gtest/gtest.h>

#include <string>

namespace zv::sale {
namespace {

using base::Currency;

constexpr const char *kCoo = "000042";

TEST(RecuperacaoItens, CadaLinhaUmItemNaOrdemEmQueFoiFeita) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    auto gravar = [&](int item, const char *codigo, double qtde, double preco, double desconto, double total,
                      double custo, bool cancelado, const std::string &sufixo) {
        ItemCupom l;
        l.numero = item;
        l.codigo = codigo;
        l.quantidade = qtde;
        l.unitario = Currency::FromDouble(preco);
        l.desconto = Currency::FromDouble(desconto);
        l.total = Currency::FromDouble(total);
        l.aliquota = 18;
        l.cst = "000";
        l.unidade = "UN";
        l.cancelado = cancelado;
        l.custo = Currency::FromDouble(custo);
        InserirCupomItem(*t.b.contexto, *t.b.conexao, TabelaCupomItem::CupomAberto, kCoo, l, sufixo);
    };
    // Item 1's discount row stored before the item's own row; item 2, a product since deleted, cancelled.
    gravar(1, "1", 2, 25.90, 1.80, 1.80, 10.0 / 3, false, kSufixoDescontoItem);
    gravar(1, "1", 2, 25.90, 1.80, 51.80, 10.0 / 3, false, "");
    gravar(2, "999", 0.355, 12.999, 0, 4.61, 0, false, "");
    gravar(2, "999", 0.355, 12.999, 0, 4.61, 0, true, "C");

    struct Esperado {
        int numero;
        const char *codigo, *descricao;
        double quantidade;
        Currency unitario, desconto, total;
        bool cancelado, descontoDoItem;
        Currency custo;
    };
    const Esperado esperados[] = {
        {1, "1", "ARROZ TIPO 1 5KG", 2, Currency::FromDouble(25.90), Currency::FromDouble(1.80),
         Currency::FromDouble(51.80), false, false, Currency::FromRaw(33333)},
        {1, "1", "ARROZ TIPO 1 5KG", 2, Currency::FromDouble(25.90), Currency::FromDouble(1.80),
         Currency::FromDouble(1.80), false, true, Currency::FromRaw(33333)},
        {2, "999", "999", 0.355, Currency::FromDouble(12.999), Currency(), Currency::FromDouble(4.61), false,
         false, Currency()},
        {2, "999", "999", 0.355, Currency::FromDouble(12.999), Currency(), Currency::FromDouble(4.61), true,
         false, Currency()},
    };
    const auto itens = RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa).LerItens();
    ASSERT_EQ(itens.size(), std::size(esperados));
    for (size_t n = 0; n < itens.size(); ++n) {
        SCOPED_TRACE(n);
        const ItemCupom &i = itens[n];
        const Esperado &e = esperados[n];
        EXPECT_EQ(i.numero, e.numero);
        EXPECT_EQ(i.codigo, e.codigo);
        EXPECT_EQ(i.descricao, e.descricao);
        EXPECT_DOUBLE_EQ(i.quantidade, e.quantidade);
        EXPECT_EQ(i.unitario, e.unitario);
        EXPECT_EQ(i.desconto, e.desconto);
        EXPECT_EQ(i.total, e.total);
        EXPECT_EQ(i.cancelado, e.cancelado);
        EXPECT_EQ(i.descontoDoItem, e.descontoDoItem);
        EXPECT_EQ(i.aliquota, 18);
        EXPECT_EQ(i.cst, "000");
        EXPECT_EQ(i.unidade, "UN");
        EXPECT_EQ(i.custo, e.custo);
    }
}

} // namespace
} // namespace zv::sale
