// The open coupon's item rows read back as the coupon's items after a stop: each row one item, money as
// the coupon holds it, the product's current name, and the rows of one item in the order they were made
// whatever order the engine stored them in.

#include "ProdutosTeste.h"
#include "sale/FakesVenda.h"

#include "app/Contexto.h"
#include "sale/CupomItem.h"
#include "sale/RecoveryStore.h"
#include "sale/SaleSession.h"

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

// A coupon sold (a quantity, a weight, a variant), an item discounted and another cancelled, then resumed
// after a restart: the coupon the new session rebuilds from the recovery rows is the one the stopped
// session held, item by item and in its sums, and it goes on numbering its items where it stopped.
TEST(RecuperacaoItens, CupomRetomadoEOCupomMantido) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
    t.b.v().CasasDecimais = 2;
    auto &p = t.b.contexto->principal;
    p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    p.PortaImpressora = "FILE:" + t.b.pasta() + "/cupom.txt";
    p.TipoImpressora = app::TImpressora::NaoFiscal;

    auto s = t.NovaSessao();
    ASSERT_TRUE(s->Abre_Venda());
    for (const char *entrada : {"3X555", "0,355X123", "7895550000421", "1"}) {
        SCOPED_TRACE(entrada);
        ASSERT_TRUE(s->entrada.Localizar_Produto(entrada));
        ASSERT_TRUE(s->entrada.Registra_Item());
    }
    s->LinhaSelecionada = s->grid.BuscarItem(1);
    ASSERT_TRUE(s->entrada.Desconto_Item("1", zv::base::Currency::FromRaw(13700)));
    s->LinhaSelecionada = s->grid.BuscarItem(3);
    s->cancelamento.Cancela_Item("3");
    const Cupom mantido = s->cupomAberto;
    ASSERT_TRUE(mantido.item(3) && mantido.item(3)->cancelado);
    ASSERT_EQ(mantido.quantidadeItens, 3);

    auto s2 = t.NovaSessao();
    ASSERT_TRUE(s2->RecuperaCupom());
    const Cupom &retomado = s2->cupomAberto;

    EXPECT_EQ(retomado.numero, mantido.numero);
    ASSERT_EQ(retomado.itens.size(), mantido.itens.size());
    for (size_t n = 0; n < mantido.itens.size(); ++n) {
        const ItemCupom &a = mantido.itens[n], &b = retomado.itens[n];
        SCOPED_TRACE(a.numero);
        EXPECT_EQ(b.numero, a.numero);
        EXPECT_EQ(b.codigo, a.codigo);
        // A variant's size is not on its row: the resumed item is named by its product.
        if (!a.grade)
            EXPECT_EQ(b.descricao, a.descricao);
        EXPECT_DOUBLE_EQ(b.quantidade, a.quantidade);
        EXPECT_EQ(b.unitario, a.unitario);
        EXPECT_EQ(b.desconto, a.desconto);
        EXPECT_EQ(b.acrescimo, a.acrescimo);
        EXPECT_EQ(b.descontoDoItem, a.descontoDoItem);
        EXPECT_EQ(b.total, a.total);
        EXPECT_EQ(b.cancelado, a.cancelado);
        EXPECT_DOUBLE_EQ(b.aliquota, a.aliquota);
        EXPECT_EQ(b.cst, a.cst);
        EXPECT_EQ(b.unidade, a.unidade);
        EXPECT_EQ(b.custo, a.custo);
        EXPECT_EQ(b.grade, a.grade);
        EXPECT_EQ(b.codBarras, a.codBarras);
        EXPECT_EQ(b.tamanho, a.tamanho);
        EXPECT_EQ(b.cor, a.cor);
    }
    EXPECT_EQ(retomado.total, mantido.total);
    EXPECT_EQ(retomado.desconto, mantido.desconto);
    EXPECT_EQ(retomado.acrescimo, mantido.acrescimo);
    EXPECT_DOUBLE_EQ(retomado.descontoPromocoes, mantido.descontoPromocoes);
    EXPECT_EQ(retomado.quantidadeItens, mantido.quantidadeItens);
    EXPECT_EQ(retomado.proximoItem, mantido.proximoItem);
    EXPECT_FALSE(retomado.documento);

    // The next item of the resumed coupon takes the number after the last one registered.
    ASSERT_TRUE(s2->entrada.Localizar_Produto("555"));
    ASSERT_TRUE(s2->entrada.Registra_Item());
    EXPECT_EQ(s2->cupomAberto.itens.back().numero, 5);
    s->cupom.ZerarFlags();
    s2->cupom.ZerarFlags();
}

} // namespace
} // namespace zv::sale
