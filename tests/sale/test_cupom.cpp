#include "sale/Cupom.h"

#include "app/VariaveisModulo.h"
#include "sale/CouponState.h"
#include "sale/PagamentosVenda.h"
#include "sale/SaleGrid.h"

#include <gtest/gtest.h>

using namespace zv::sale;
using zv::base::Currency;

namespace {

SaleLine linha(int tipo, const char *item, const char *codigo, double qtde, double preco, double total,
               int cancelado = 0) {
    SaleLine l;
    l.Tipo = tipo;
    l.Item = item;
    l.Codigo = codigo;
    l.Produto = std::string("PRODUTO ") + codigo;
    l.Qtde = qtde;
    l.Preco = preco;
    l.Total = total;
    l.Cancelado = cancelado;
    return l;
}

} // namespace

// The grid as a sale leaves it: a live item, a cancelled one with its cancellation line, an item with its
// own discount (the discount line repeats its number), a price lowered at entry, and text lines.
TEST(Cupom, ItensDaGrade) {
    SaleGrid grid;
    grid.Adicionar(linha(kLinhaItem, "001", "10", 2, 3.49, 6.98));
    auto cancelado = linha(kLinhaCancelamento, "002", "20", 1, 5, 5, 1);
    grid.Adicionar(cancelado);
    grid.Adicionar(cancelado); // its cancellation line
    auto comDesconto = linha(kLinhaItem, "003", "30", 1.5, 10, 14.25);
    comDesconto.Desconto = 0.75;
    grid.Adicionar(comDesconto);
    auto desconto = linha(kLinhaDesconto, "003", "30", 1.5, 10, 14.25, 1);
    desconto.Desconto = 0.75;
    grid.Adicionar(desconto);
    auto precoBaixado = linha(kLinhaItem, "004", "40", 3, 2, 5.4);
    precoBaixado.Desconto = 0.2; // per unit
    precoBaixado.CST = "060";
    precoBaixado.Abastecimento = 7;
    grid.Adicionar(precoBaixado);
    SaleLine texto;
    texto.Tipo = 0;
    texto.Texto = "SUBTOTAL";
    grid.Adicionar(texto);

    CouponState estado;
    estado.TotalCupom = 26.63;
    estado.DescontoCupom = 0.75;
    estado.QtdItensCupom = 3;
    estado.CodVendedorVenda = 5;
    estado.NomeVendedorVenda = "ANA";
    Payments formas;
    formas.VoucherTroca = "V1";
    formas.ValorVoucher = 2.5;
    ValoresFechamento v;
    v.pagamentos[0] = {"DINHEIRO", 20, 1};
    v.pagamentos[2] = {"CARTAO CREDITO", 10, 3};
    v.totalPagar = 26.63;
    v.totalizador = 30;
    v.troco = 3.37;
    zv::app::TVariaveisModulo modulo;
    modulo.COO = "000042";
    modulo.DestinatarioPadrao();
    modulo.DestCPF = "52998224725";

    const Cupom c = CupomDaSessao(grid, estado, formas, v, modulo);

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
        {4, "40", false, false, Currency::FromRaw(54000), Currency::FromRaw(2000)},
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
    EXPECT_EQ(c.itens[0].unitario, Currency::FromRaw(34900));
    EXPECT_EQ(c.itens[3].cst, "060");
    EXPECT_EQ(c.itens[3].abastecimento, 7);
    const auto vivos = c.vivos();
    ASSERT_EQ(vivos.size(), 3u);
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
