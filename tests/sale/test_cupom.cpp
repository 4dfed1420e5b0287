/*
 * Checks the conversions that carry an item from its entry to the held coupon, and the held coupon
 * to the finished one. The first test fills an entry by hand, turns it into a coupon item, and
 * derives from that item both the row that repeats it and its grid line. The second builds an open
 * coupon and a separate set of closing values, joins them with CupomDaSessao and compares the
 * result item by item and sum by sum. Amounts given through FromRaw are in ten-thousandths, so
 * 34900 is 3.49. Neither test needs a session or a database.
 */
#include "sale/Cupom.h"

#include "app/VariaveisModulo.h"
#include "sale/CouponState.h"
#include "sale/LocalizarProduto.h"
#include "sale/PagamentosVenda.h"
#include "sale/SaleGrid.h"

#include <gtest/gtest.h>

using namespace zv::sale;
using zv::base::Currency;

// The item being entered as the lookup leaves it; its cost a floating column with more places than a
// currency keeps.
TEST(Cupom, ItemDaEntrada) {
    ItemEntrada v;
    v.codigo = 789;
    v.descricao = "ARROZ 5KG";
    v.quantidade = 1.5;
    v.unitario = Currency::FromRaw(34900);
    v.desconto = Currency::FromRaw(1235); // per unit, a price lowered at entry
    // Consistent with the discount being per unit: 1.5 x (3.49 - 0.1235) = 5.04975, which is 5.05
    // in cents.
    v.total = Currency::FromRaw(50500);
    v.custo = 2.00006;
    v.aliquota = 18;
    v.cst = "000";
    v.unidade = "UN";
    v.codBarras = "7891000100103";
    v.tamanho = "G";
    v.cor = "AZUL";
    v.grade = true;
    v.grupo = "3";
    v.subGrupo = "4";

    // The item number and the abastecimento are not part of the entry, so the caller passes them
    // in: 7 and 12 here.
    const ItemCupom i = ItemDaEntrada(v, 7, 12);
    EXPECT_EQ(i.numero, 7);
    EXPECT_EQ(i.codigo, "789");
    EXPECT_EQ(i.descricao, "ARROZ 5KG");
    EXPECT_DOUBLE_EQ(i.quantidade, 1.5);
    EXPECT_EQ(i.unitario, Currency::FromRaw(34900));
    EXPECT_EQ(i.desconto, Currency::FromRaw(1235));
    EXPECT_EQ(i.total, Currency::FromRaw(50500));
    EXPECT_EQ(i.cor, "AZUL");
    EXPECT_EQ(i.subGrupo, "4");
    // 2.00006 is 20000.6 ten-thousandths, so the expected 20001 requires rounding to the nearest;
    // cutting the extra places off would give 20000.
    EXPECT_EQ(i.custo, Currency::FromRaw(20001));
    EXPECT_TRUE(i.grade);
    EXPECT_EQ(i.abastecimento, 12);
    EXPECT_FALSE(i.cancelado);

    // Its cancellation or discount row repeats the product and its figures, nothing of its own extras.
    const ItemCupom r = RepeticaoDoItem(i);
    EXPECT_EQ(r.numero, 7);
    EXPECT_EQ(r.descricao, "ARROZ 5KG");
    EXPECT_EQ(r.total, i.total);
    EXPECT_EQ(r.custo, i.custo);
    EXPECT_EQ(r.cor, "AZUL");
    EXPECT_EQ(r.desconto, Currency());
    EXPECT_FALSE(r.grade);
    EXPECT_TRUE(r.codBarras.empty());
    EXPECT_EQ(r.abastecimento, 0);

    // The grid shows the item's figures in its hidden columns.
    const SaleLine l = LinhaDoItem(i);
    // The number is padded with zeros to three digits, as text.
    EXPECT_EQ(l.Item, "007");
    EXPECT_EQ(l.Codigo, "789");
    EXPECT_EQ(l.Preco, Currency::FromRaw(34900));
    EXPECT_EQ(l.Total, Currency::FromRaw(50500));
    EXPECT_EQ(l.CodigoBarras, "7891000100103");
    EXPECT_EQ(l.Abastecimento, 12);
    EXPECT_EQ(l.Cancelado, 0);
}

// The held coupon as a sale leaves it (a live item, a cancelled one, one with its own discount, a price
// lowered at entry) with the session's sums, the panel's payments, the consumer and the seller.
TEST(Cupom, DaSessao) {
    Cupom aberto;
    // The returned reference points into the vector, so it holds only until the next call, whose
    // push_back may move the items. Each use below finishes with it before adding another.
    auto item = [&](int numero, const char *codigo, Currency total) -> ItemCupom & {
        ItemCupom i;
        i.numero = numero;
        i.codigo = codigo;
        i.total = total;
        aberto.itens.push_back(i);
        return aberto.itens.back();
    };
    item(1, "10", Currency::FromRaw(69800));
    item(2, "20", Currency(5)).cancelado = true;
    auto &comDesconto = item(3, "30", Currency::FromRaw(142500));
    comDesconto.desconto = Currency::FromRaw(7500);
    comDesconto.descontoDoItem = true;
    item(4, "40", Currency::FromRaw(54000)).abastecimento = 7;

    // The live items add up to this: 6.98 + 14.25 + 5.40 = 26.63. The cancelled 5.00 stays out,
    // and the 14.25 is already net of its 0.75 discount.
    aberto.total = zv::base::Currency::FromDouble(26.63);
    aberto.desconto = zv::base::Currency::FromDouble(0.75);
    aberto.quantidadeItens = 3;
    aberto.numero = "000042";
    aberto.codVendedor = 5;
    aberto.nomeVendedor = "ANA";
    aberto.voucherTroca = "V1";
    aberto.valorVoucher = Currency::FromDouble(2.5);
    ValoresFechamento v;
    v.pagamentos[0] = {"DINHEIRO", 20, 1};
    // Slot 1 is left empty on purpose, to show that payments keep their positions instead of being
    // packed together.
    v.pagamentos[2] = {"CARTAO CREDITO", 10, 3};
    v.totalPagar = Currency::FromDouble(26.63);
    v.totalizador = 30;
    // 20 + 10 paid, less 26.63, leaves 3.37.
    v.troco = Currency::FromDouble(3.37);
    aberto.consumidor = ConsumidorPadrao();
    aberto.consumidor.cpf = "52998224725";

    // The items and sums come from the open coupon, the payments and change from the closing
    // values; the open coupon's own payments were never filled in.
    const Cupom c = CupomDaSessao(aberto, v);

    struct Esperado {
        int numero;
        const char *codigo;
        bool cancelado, descontoDoItem;
        Currency total, desconto;
    };
    const Esperado esperados[] = {
        {1, "10", false, false, Currency::FromRaw(69800), Currency()},
        {2, "20", true, false, Currency(5), Currency()},
        {3, "30", false, true, Currency::FromRaw(142500), Currency::FromRaw(7500)},
        {4, "40", false, false, Currency::FromRaw(54000), Currency()},
    };
    ASSERT_EQ(c.itens.size(), std::size(esperados));
    for (size_t i = 0; i < std::size(esperados); ++i) {
        SCOPED_TRACE(i);
        const auto &e = esperados[i];
        EXPECT_EQ(c.itens[i].numero, e.numero);
        EXPECT_EQ(c.itens[i].codigo, e.codigo);
        EXPECT_EQ(c.itens[i].cancelado, e.cancelado);
        EXPECT_EQ(c.itens[i].descontoDoItem, e.descontoDoItem);
        EXPECT_EQ(c.itens[i].total, e.total);
        EXPECT_EQ(c.itens[i].desconto, e.desconto);
    }
    EXPECT_EQ(c.itens[3].abastecimento, 7);
    // The lookup goes by item number, not by index: 3 finds the third element, and a number no
    // item has gives null.
    ASSERT_NE(aberto.item(3), nullptr);
    EXPECT_EQ(aberto.item(3)->codigo, "30");
    EXPECT_EQ(aberto.item(5), nullptr);
    const auto vivos = c.vivos();
    ASSERT_EQ(vivos.size(), 3u);
    // With item 2 cancelled, the second live item is number 3.
    EXPECT_EQ(vivos[1]->numero, 3);

    EXPECT_EQ(c.numero, "000042");
    EXPECT_EQ(c.total, Currency::FromRaw(266300));
    EXPECT_EQ(c.desconto, Currency::FromRaw(7500));
    EXPECT_EQ(c.quantidadeItens, 3);
    EXPECT_EQ(c.pagamentos[0].forma, "DINHEIRO");
    EXPECT_EQ(c.pagamentos[0].valor, Currency(20));
    EXPECT_TRUE(c.pagamentos[1].forma.empty());
    EXPECT_EQ(c.pagamentos[2].parcelas, 3);
    EXPECT_EQ(c.pago, Currency(30));
    EXPECT_EQ(c.troco, Currency::FromRaw(33700));
    EXPECT_EQ(c.voucherTroca, "V1");
    EXPECT_EQ(c.valorVoucher, Currency::FromRaw(25000));
    EXPECT_EQ(c.consumidor.nome, "CONSUMIDOR FINAL");
    EXPECT_EQ(c.consumidor.cpf, "52998224725");
    EXPECT_EQ(c.codVendedor, 5);
    EXPECT_EQ(c.nomeVendedor, "ANA");
    EXPECT_FALSE(c.documento);
}
