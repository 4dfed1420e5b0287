// The item entry's controller on its own: built over an open coupon, the ports' fakes and the steps of a
// sale played by the test, with no sale session around it.

#include "sale/FakesVenda.h"
#include "sale/ImpressoraOk.h"
#include "sale/ProdutosTeste.h"
#include "sale/ServicosFalsos.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "sale/ControleEntrada.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/EntradaItem.h"
#include "sale/ItemDigitado.h"
#include "sale/LocalizarProduto.h"
#include "sale/RegistroTemp.h"
#include "sale/SaleGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

using base::Currency;

constexpr const char *kCoo = "000042";

// The barcode field's text and the panels' fields as the cashier typed them; every other call ignored.
struct TelaDigitada : NullScreen {
    std::string barra;
    std::map<Painel, std::string> paineis;
    void EscreverEntrada(const std::string &texto) override { barra = texto; }
    std::string TextoDigitado() const override { return barra; }
    std::string ValorPainel(Painel painel) const override {
        const auto i = paineis.find(painel);
        return i == paineis.end() ? std::string() : i->second;
    }
    void DefinirValorPainel(Painel painel, const std::string &valor) override { paineis[painel] = valor; }
};

// The item lines sent to the receipt printer: their totals.
struct ImpressoraItens : test::ImpressoraOk {
    std::vector<Currency> totais;
    std::string ImprimeItemCupom(const std::string &, const std::string &, const std::string &,
                                 const std::string &, const std::string &, double, Currency, Currency,
                                 Currency, const std::string &, Currency total) override {
        totais.push_back(total);
        return "OK";
    }
};

// A scale holding what the test put on it.
struct BalancaFixa : Balanca {
    double peso = 0;
    bool TemModelo() const override { return true; }
    void Ativar() override {}
    void Desativar() override {}
    double LePeso(int) override { return peso; }
    double UltimoPesoLido() const override { return peso; }
};

// What a sale around the controller gives it: the ports, the display line and the steps it runs, each
// step recorded by its name; opening the coupon writes its recovery row and marks it open.
struct VendaDoTeste : test::ServicosFalsos, PassosEntrada {
    TelaDigitada telaTeste;
    ImpressoraItens impressoraTeste;
    SaleScreen &tela() override { return telaTeste; }
    ReceiptPrinter &impressora() override { return impressoraTeste; }
    VendaDoTeste(app::TContexto &c, Cupom &a, SaleGrid &g, CouponState &e)
        : ServicosFalsos(c), aberto(a), grid(g), cupom(e) {}
    Cupom &aberto;
    SaleGrid &grid;
    CouponState &cupom;
    std::vector<std::string> passos, paineisSenha;

    bool Abre_Venda() override {
        passos.push_back("Abre_Venda");
        aberto.numero = kCoo;
        InserirCupomTemp(ctx.frmmodulo->Local(), {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
        cupom.FlagsAbertura();
        return true;
    }
    bool DocumentoSendoEmitido(bool) override { return false; }
    bool CupomPresoAosCartoes(bool) override { return false; }
    int LancaItem(ItemCupom item, std::string texto) override {
        const int numero = item.numero;
        aberto.itens.push_back(std::move(item));
        return grid.AdicionarItem(numero, PapelLinha::Item, std::move(texto));
    }
    void MostraLogo(bool) override {}
    std::string FormataValor(const std::string &, double valor) const override {
        return base::FormatarValorBr(valor, "0.00");
    }
    void AtualizaTotais() override { passos.push_back("AtualizaTotais"); }
    void CupomAlterado() override { passos.push_back("CupomAlterado"); }
    void AplicaPromocoes() override { passos.push_back("AplicaPromocoes"); }
    void AplicaPromocoes(const std::vector<Promocao> &) override { passos.push_back("AplicaPromocoes"); }
    void SomaDescontosItens() override { passos.push_back("SomaDescontosItens"); }
    bool itensAlteraveis() override { return true; }
    void AbrePainelSenha(const std::string &modo) override { paineisSenha.push_back(modo); }
    void entrarPainelItem() override {}
    void sairPainelItem(Painel) override {}
    void fecharPainelItem(Painel) override { passos.push_back("fecharPainelItem"); }
};

// A till selling from the test products, plus a fruit by the kilo at 2,99 and a sweet at 0,10 (amounts a
// binary double cannot hold), and the controller over an empty coupon.
struct EntradaSemSessao {
    test::SessaoTeste t;
    app::TContexto &ctx = *t.b.contexto;
    Cupom aberto;
    SaleGrid grid{aberto};
    CouponState cupom;
    ItemEntrada item;
    int linhaSelecionada = -1;
    VendaDoTeste venda{ctx, aberto, grid, cupom};
    ControleEntrada c{VendaEntrada{ctx, venda, venda, aberto, grid, cupom, item, linhaSelecionada}};
    BalancaFixa *balanca = nullptr;

    EntradaSemSessao() {
        test::SemearProdutos(*t.b.conexao);
        test::InserirProduto(*t.b.conexao, {"1031", "1031", "BANANA PRATA KG", "KG", 2.99});
        test::InserirProduto(*t.b.conexao, {"33", "7891000000335", "BALA DE GOMA", "UN", 0.10});
        t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0, BALANCA_PUXA_PESO = 0, LIMITE_PRECO = -1, "
                "MOSTRA_BALAO_PRODUTO = 1");
        ctx.modulo.CasasDecimais = 2;
        ctx.modulo.BalancaTimeout = 1000;
        ctx.principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        auto b = std::make_unique<BalancaFixa>();
        balanca = b.get();
        c.DefinirBalanca(std::move(b));
    }
    ~EntradaSemSessao() { cupom.ZerarFlags(); }
    // The code typed in the barcode field and Enter.
    void entra(const std::string &codigo) {
        venda.telaTeste.barra = codigo;
        c.ed_barraKeyPress();
    }
    // A column of the item's recovery row (not its discount's).
    double colunaTemp(const char *coluna) {
        platform::db::Query q(*t.b.conexao, std::string("SELECT ") + coluna +
                                                " FROM CUPOM_ITEM_TEMP WHERE COD_CUPOM = :C AND ITEM = 1 AND "
                                                "CODIGO NOT LIKE '%D'");
        q.bind(":C", kCoo).exec();
        return q.next() ? q.real(coluna) : -1;
    }
};

// Cents as a person computes them: quantity in thousandths times the price in cents, rounded half up.
long long centavos(long long milesimos, long long precoCentavos) {
    return (milesimos * precoCentavos + 500) / 1000;
}

long long emCentavos(double valor) {
    return std::llround(valor * 100);
}

// A code in the barcode field and Enter: the coupon opened once, the product found (by GTIN, with a typed
// quantity, or weighed on the scale), the item in the coupon with its amounts in cents, on the receipt
// printer, in its recovery row, and the sale's steps run after it. A code no product has registers nothing.
TEST(EntradaSemSessao, ItemEnteredInTheCoupon) {
    struct Case {
        const char *entrada;
        double peso;
        const char *produto; // empty: not found
        long long milesimos, precoCentavos;
    };
    const Case cases[] = {
        {"7891000100103", 0, "1", 1000, 2590},
        {"3X7891000000335", 0, "33", 3000, 10},
        {"1031", 0.35, "1031", 350, 299},
        {"7891999999999", 0, "", 0, 0},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.entrada);
        EntradaSemSessao f;
        f.balanca->peso = caso.peso;

        f.entra(caso.entrada);

        EXPECT_EQ(f.venda.passos.front(), "Abre_Venda");
        if (!*caso.produto) {
            EXPECT_TRUE(f.aberto.itens.empty());
            EXPECT_EQ(f.grid.RowCount(), 0);
            EXPECT_EQ(f.t.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 0);
            EXPECT_NE(std::find(f.venda.display.begin(), f.venda.display.end(), kMsgProdutoNaoEncontrado),
                      f.venda.display.end());
            continue;
        }
        const Currency total = Currency::FromRaw(centavos(caso.milesimos, caso.precoCentavos) * 100);
        ASSERT_EQ(f.aberto.itens.size(), 1u);
        const ItemCupom &i = f.aberto.itens.front();
        EXPECT_EQ(i.numero, 1);
        EXPECT_EQ(i.codigo, caso.produto);
        EXPECT_DOUBLE_EQ(i.quantidade, caso.milesimos / 1000.0);
        EXPECT_EQ(i.unitario, Currency::FromRaw(caso.precoCentavos * 100));
        EXPECT_EQ(i.total, total);
        EXPECT_EQ(f.aberto.total, total);
        EXPECT_EQ(f.aberto.quantidadeItens, 1);
        EXPECT_EQ(f.aberto.proximoItem, 2);
        EXPECT_EQ(f.grid.RowCount(), 1);
        ASSERT_EQ(f.venda.impressoraTeste.totais.size(), 1u);
        EXPECT_EQ(f.venda.impressoraTeste.totais.front(), total);
        EXPECT_EQ(emCentavos(f.colunaTemp("VALOR_TOTAL")), total.Raw() / 100);
        EXPECT_EQ(f.venda.passos, (std::vector<std::string>{"Abre_Venda", "CupomAlterado", "AplicaPromocoes",
                                                            "AtualizaTotais"}));
        EXPECT_TRUE(f.venda.telaTeste.barra.empty());
    }
}

// Ctrl+F5 on the registered item (25,90): its number, the value in R$ (or, after a 0, in %)
// and SIM give the item the discount in its row, its discount line and the coupon's total; the supervisor
// is asked first where the till requires it; a discount above the item's total changes nothing.
TEST(EntradaSemSessao, ItemDiscountThroughItsPanel) {
    struct Case {
        const char *nome;
        bool supervisor;
        bool percentual;
        const char *valor;
        long long descontoCentavos; // 0: refused
    };
    const Case cases[] = {
        {"in R$", false, false, "2,50", 250},
        {"after the supervisor", true, false, "2,50", 250},
        {"10 %", false, true, "10", 259},
        {"above the item", false, false, "30,00", 0},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        EntradaSemSessao f;
        f.ctx.modulo.AutorizaDescAcres = caso.supervisor;
        f.entra("7891000100103");
        ASSERT_EQ(f.aberto.total, Currency::FromRaw(259000));
        f.venda.passos.clear();
        auto &campo = f.venda.telaTeste.paineis[Painel::DescontoItem];

        f.c.DescAcresItemClick();
        if (caso.supervisor) {
            EXPECT_EQ(f.venda.paineisSenha, std::vector<std::string>{ControleEntrada::kModoDescAcresItem});
            f.c.MostraPainelDescontoItem(); // the supervisor's acceptance
        }
        campo = "1";
        f.c.ed_desc_acres_itemKeyPress(kTeclaEnter);
        EXPECT_EQ(f.linhaSelecionada, 0);
        if (caso.percentual) {
            campo = "0";
            f.c.ed_desc_acres_itemKeyPress(kTeclaEnter);
        }
        campo = caso.valor;
        f.c.ed_desc_acres_itemKeyPress(kTeclaEnter);
        f.c.bt_desc_acres_item_simClick();

        const ItemCupom &i = f.aberto.itens.front();
        const Currency desconto = Currency::FromRaw(caso.descontoCentavos * 100);
        EXPECT_EQ(i.desconto, desconto);
        EXPECT_EQ(i.descontoDoItem, caso.descontoCentavos > 0);
        EXPECT_EQ(f.aberto.total, Currency::FromRaw(259000) - desconto);
        if (caso.descontoCentavos == 0) {
            EXPECT_EQ(f.grid.RowCount(), 1);
            EXPECT_TRUE(f.venda.passos.empty());
            EXPECT_EQ(f.venda.display.back(), "DESCONTO MAIOR QUE O VALOR DO ITEM!");
            continue;
        }
        ASSERT_EQ(f.grid.RowCount(), 2);
        EXPECT_EQ(f.grid.Papel(1), PapelLinha::Desconto);
        EXPECT_NE(f.grid.Linha(1).Texto.find("Desconto do Item 0001"), std::string::npos);
        EXPECT_EQ(f.linhaSelecionada, 1);
        EXPECT_EQ(emCentavos(f.colunaTemp("VALOR_DESCONTO")), caso.descontoCentavos);
        EXPECT_EQ(f.t.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE CODIGO LIKE '%D'"), 1);
        EXPECT_EQ(f.venda.passos, (std::vector<std::string>{"SomaDescontosItens", "CupomAlterado",
                                                            "AplicaPromocoes", "AtualizaTotais"}));
    }
}

} // namespace
} // namespace zv::sale
