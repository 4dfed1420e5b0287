// The discount of one item of the open coupon: its rows, its recovery rows and the coupon's total, the
// NFC-e and the CF-e built from that coupon, the refusals that change nothing, and the coupon resumed
// after a restart with the discount and a price lowered at entry told apart.

#include "NFCeTeste.h"
#include "sale/FakesVenda.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "sale/CupomItem.h"
#include "sale/MontaCFe.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/RegistroTemp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zv::sale {
namespace {

using base::Currency;

// The coupon as the session holds it, without the closing panel's amounts.
Cupom CupomDe(SaleSession &s) {
    return CupomDaSessao(s.cupomAberto, ValoresFechamento{});
}

constexpr const char *kCoo = "000042";

// An open coupon of three items as registration leaves it: 001 code 1 at 25,90; 002 code 2, two units at
// 4,50 with the price lowered to 4,00 at entry (8,00, its discount line without a number); 003 code 3 at
// 25,00. Total 58,90.
struct CupomAberto {
    test::SessaoTeste t;
    std::unique_ptr<SaleSession> s = t.NovaSessao();

    CupomAberto() {
        s->cupomAberto.numero = kCoo;
        s->cupomAberto.numero = kCoo;
        InserirCupomTemp(*t.b.conexao, {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
        s->cupom.FlagsAbertura();
        item(1, "1", 1, 25.90, 0);
        item(2, "2", 2, 4.50, 0.50);
        item(3, "3", 1, 25.00, 0);
    }
    void item(int n, const char *codigo, double qtde, double preco, double descontoUnitario) {
        ItemCupom i;
        i.numero = n;
        i.codigo = codigo;
        i.descricao = std::string("PRODUTO ") + codigo;
        i.quantidade = qtde;
        i.unitario = Currency::FromDouble(preco);
        i.desconto = Currency::FromDouble(descontoUnitario);
        const double total = base::ArredondarABNT(qtde * (preco - descontoUnitario), 2);
        i.total = Currency::FromDouble(total);
        i.cst = "000";
        i.aliquota = 18;
        i.unidade = "UN";
        InserirCupomItem(*t.b.contexto, *t.b.conexao, TabelaCupomItem::CupomAberto, kCoo, i);
        s->LancaItem(i, "item");
        if (descontoUnitario > 0)
            s->grid.AdicionarTexto("desconto na entrada", kLinhaDesconto);
        s->cupomAberto.total = ArredondaSoma(s->cupomAberto.total + i.total, 2);
        ++s->cupomAberto.quantidadeItens;
        s->cupomAberto.proximoItem = n + 1;
    }
    ~CupomAberto() { s->cupom.ZerarFlags(); }
    int linhaDoItem(int n) const { return s->grid.BuscarItem(n); }
    bool desconto(int n, double valor) {
        s->LinhaSelecionada = linhaDoItem(n);
        return s->entrada.Desconto_Item(std::to_string(n), zv::base::Currency::FromDouble(valor));
    }
    double real(const std::string &sql) {
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toDouble() : -1;
    }
};

// The note and the CF-e of a coupon, built as the sale builds them when the closing panel gives no amount.
struct Documentos {
    test::CupomNFCe cupom;
    nfe::TNFe nfe;
    sat::TCFe cfe;
    bool nfeOk = false, cfeOk = false;
    std::string log;

    Documentos(SaleSession &s, double pago) {
        const NFCeEntrada e = EntradaNFCe(CupomDe(s), AjustesDaVenda(s.contexto(), s.emissao), s.conexao());
        cupom.e.Linhas = e.Linhas;
        cupom.e.DescontoCupom = e.DescontoCupom;
        cupom.e.AcrescimoCupom = e.AcrescimoCupom;
        cupom.Pagamento("DINHEIRO", pago);
        NFCeMontagem m;
        nfeOk = MontaNFCe("123", cupom.e, nfe, m, [this](const std::string &t) { log += t; });
        cfe.ide.CNPJ = "16716114000172";
        cfe.ide.signAC = "ASSINATURA-DO-AC";
        cfe.ide.numeroCaixa = 1;
        cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
        CFeMontagem mc;
        cfeOk = MontaCFeDoCupom("123", cupom.e, cfe, mc, [this](const std::string &t) { log += t; });
    }
};

TEST(DescontoItem, LinhaTotalRecuperacaoENotasComOValorPago) {
    CupomAberto c;
    ASSERT_TRUE(c.desconto(3, 2.50));
    auto &s = *c.s;

    const SaleLine &item = s.grid.Linha(c.linhaDoItem(3));
    EXPECT_EQ(item.Desconto, Currency::FromDouble(2.50));
    EXPECT_EQ(item.Total, Currency(25)); // the item's own row keeps its total
    const SaleLine &d = s.grid.Linha(s.grid.RowCount() - 1);
    EXPECT_EQ(d.Texto, "<FONT color=\"#FF0000\">Desconto do Item 0003       1,000    -2,50    22,50</FONT>");
    EXPECT_EQ(d.Tipo, kLinhaDesconto);
    EXPECT_EQ(d.Item, "003");
    EXPECT_EQ(d.Cancelado, 1);
    EXPECT_EQ(d.Codigo, "3");
    EXPECT_EQ(d.Desconto, Currency::FromDouble(2.50));
    EXPECT_EQ(d.Total, Currency::FromDouble(22.50));
    EXPECT_EQ(s.LinhaSelecionada, s.grid.RowCount() - 1);
    EXPECT_DOUBLE_EQ(s.cupomAberto.total.ToDouble(), 56.40);
    EXPECT_EQ(s.cupomAberto.quantidadeItens, 3);
    // The price lowered at entry is already in item 2's total: only the item discount is the coupon's.
    EXPECT_DOUBLE_EQ(s.cupomAberto.desconto.ToDouble(), 2.50);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM_ITEM_TEMP where ITEM = 3 and CANCELADO = 0"),
                     2.5);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM_ITEM_TEMP where ITEM = 2"), 0.5);
    EXPECT_TRUE(c.t.DisplayLog().find("DESCONTO DE 2,50 EM 0003") != std::string::npos);
    EXPECT_EQ(s.TextoDisplay, "INFORME O PRODUTO...");

    Documentos doc(s, 56.40);
    ASSERT_TRUE(doc.nfeOk) << doc.log;
    ASSERT_TRUE(doc.cfeOk) << doc.log;
    ASSERT_EQ(doc.nfe.Det.Count(), 3);
    EXPECT_EQ(doc.nfe.Det[0].Prod.vDesc, Currency());
    EXPECT_EQ(doc.nfe.Det[1].Prod.vDesc, Currency::FromDouble(1.00));
    EXPECT_EQ(doc.nfe.Det[2].Prod.vProd, Currency::FromDouble(25.00));
    EXPECT_EQ(doc.nfe.Det[2].Prod.vDesc, Currency::FromDouble(2.50));
    EXPECT_EQ(doc.nfe.Total.ICMSTot.vDesc, Currency::FromDouble(3.50));
    EXPECT_EQ(doc.nfe.Total.ICMSTot.vNF, Currency::FromDouble(56.40));

    ASSERT_EQ(doc.cfe.Det.Count(), 3);
    EXPECT_EQ(doc.cfe.Det[2].Prod.vDesc, Currency::FromDouble(2.50));
    Currency liquido;
    for (int i = 0; i < doc.cfe.Det.Count(); ++i)
        liquido += doc.cfe.Det[i].Prod.vProd - doc.cfe.Det[i].Prod.vDesc + doc.cfe.Det[i].Prod.vOutro;
    EXPECT_EQ(liquido - doc.cfe.Total.ICMSTot.vDesc + doc.cfe.Total.ICMSTot.vOutro,
              Currency::FromDouble(56.40));
}

TEST(DescontoItem, RecusasNaoMudamNada) {
    struct Caso {
        const char *nome;
        int item;
        double valor;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"acima do total do item", 3, 25.01, "DESCONTO MAIOR QUE O VALOR DO ITEM!"},
        {"acima do total ja rebaixado na entrada", 2, 8.01, "DESCONTO MAIOR QUE O VALOR DO ITEM!"},
        {"negativo", 3, -1, "Valor não pode ser negativo!"},
        {"item ja com desconto", 1, 1, "ITEM JÁ COM DESCONTO!"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CupomAberto c;
        ASSERT_TRUE(c.desconto(1, 0.90));
        const auto linhas = c.s->grid.RowCount();
        const double total = c.s->cupomAberto.total.ToDouble();
        const auto recuperacao = c.t.Inteiro("select count(*) from CUPOM_ITEM_TEMP");
        const double descontoItem = c.real("select sum(VALOR_DESCONTO) from CUPOM_ITEM_TEMP");

        EXPECT_FALSE(c.desconto(caso.item, caso.valor));
        EXPECT_TRUE(c.t.DisplayLog().find(caso.mensagem) != std::string::npos);
        EXPECT_EQ(c.s->grid.RowCount(), linhas);
        EXPECT_DOUBLE_EQ(c.s->cupomAberto.total.ToDouble(), total);
        EXPECT_DOUBLE_EQ(c.s->cupomAberto.desconto.ToDouble(), 0.90);
        EXPECT_EQ(c.s->grid.Linha(c.linhaDoItem(3)).Desconto, Currency());
        EXPECT_EQ(c.t.Inteiro("select count(*) from CUPOM_ITEM_TEMP"), recuperacao);
        EXPECT_DOUBLE_EQ(c.real("select sum(VALOR_DESCONTO) from CUPOM_ITEM_TEMP"), descontoItem);
    }
}

TEST(DescontoItem, ErroDoBancoNaoDaODesconto) {
    CupomAberto c;
    c.t.b.Sql("CREATE EXCEPTION E_DESC 'desconto recusado'");
    c.t.b.Sql("CREATE TRIGGER T_DESC FOR CUPOM_ITEM_TEMP BEFORE INSERT AS BEGIN EXCEPTION E_DESC; END");
    EXPECT_FALSE(c.desconto(3, 2.50));
    EXPECT_TRUE(c.t.DisplayLog().find("desconto recusado") != std::string::npos);
    EXPECT_EQ(c.s->grid.RowCount(), 4);
    EXPECT_DOUBLE_EQ(c.s->cupomAberto.total.ToDouble(), 58.90);
    // The update of the item's row went back with the failed insert.
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM_ITEM_TEMP where ITEM = 3"), 0);
}

// A restart with the coupon open: the resumed coupon is charged what it was, its item discount line comes
// back with the item's number, and the price lowered at entry stays an entry discount.
TEST(DescontoItem, CupomRetomadoMantemODescontoDoItem) {
    CupomAberto c;
    ASSERT_TRUE(c.desconto(3, 2.50));
    ASSERT_TRUE(c.desconto(2, 0.40)); // on top of the price lowered at entry
    EXPECT_DOUBLE_EQ(c.s->cupomAberto.total.ToDouble(), 56.00);
    const std::vector<NFCeLinha> antes = LinhasNFCe(CupomDe(*c.s), 2);

    auto s2 = c.t.NovaSessao();
    ASSERT_TRUE(s2->RecuperaCupom());
    EXPECT_DOUBLE_EQ(s2->cupomAberto.total.ToDouble(), 56.00);
    EXPECT_DOUBLE_EQ(s2->cupomAberto.desconto.ToDouble(), 2.90);
    EXPECT_EQ(s2->cupomAberto.quantidadeItens, 3);
    int linhasDesconto = 0;
    for (const SaleLine &l : s2->grid.Linhas())
        if (l.Tipo == kLinhaDesconto && l.Item == "003") {
            ++linhasDesconto;
            EXPECT_EQ(l.Cancelado, 1);
            EXPECT_EQ(l.Texto,
                      "<FONT color=\"#FF0000\">Desconto do Item 0003       1,000    -2,50    22,50</FONT>");
        }
    EXPECT_EQ(linhasDesconto, 1);
    EXPECT_EQ(s2->grid.Linha(s2->grid.BuscarItem(3)).Desconto, Currency::FromDouble(2.50));

    const std::vector<NFCeLinha> depois = LinhasNFCe(CupomDe(*s2), 2);
    ASSERT_EQ(depois.size(), antes.size());
    for (size_t i = 0; i < antes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(depois[i].Codigo, antes[i].Codigo);
        EXPECT_EQ(depois[i].Desconto, antes[i].Desconto);
        EXPECT_EQ(depois[i].Acrescimo, antes[i].Acrescimo);
    }
    EXPECT_EQ(ValorLinhasNFCe(depois, 2), Currency(56));

    // A discount on the resumed coupon is refused for the item that has one.
    s2->LinhaSelecionada = s2->grid.BuscarItem(3);
    EXPECT_FALSE(s2->entrada.Desconto_Item("3", 1));
    s2->cupom.ZerarFlags();
}

} // namespace
} // namespace zv::sale
