// The cancellations' controller on its own: built over an open coupon, the ports' fakes and the steps of a
// sale played by the test, with no sale session around it.

#include "sale/FakesVenda.h"
#include "sale/ImpressoraOk.h"
#include "sale/ServicosFalsos.h"

#include "app/Contexto.h"
#include "fiscal/base/texto.h"
#include "sale/ControleCancelamento.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleImportacao.h"
#include "sale/ControlePosto.h"
#include "sale/ControleServidor.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/JanelasVenda.h"
#include "sale/LocalizarProduto.h"
#include "sale/NotaPendente.h"
#include "sale/PagamentosVenda.h"
#include "sale/PortaTEF.h"
#include "sale/RecoveryStore.h"
#include "sale/RegistroTemp.h"
#include "sale/SaleGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

using base::Currency;

constexpr const char *kCoo = "000042";

// The item-cancel panel's number as the cashier typed it; every other screen call is ignored.
struct TelaNumero : NullScreen {
    std::string numero;
    std::string ValorPainel(Painel painel) const override {
        return painel == Painel::CancelarItem ? numero : std::string();
    }
};

struct ImpressoraCancelamento : test::ImpressoraOk {
    std::string resposta = "OK";
    std::vector<std::string> cancelados;
    int vendasCanceladas = 0;
    std::string ImprimeItemCancelado(const std::string &, const std::string &item) override {
        cancelados.push_back(item);
        return resposta;
    }
    std::string ImprimeVendaCancelada(const std::string &) override {
        ++vendasCanceladas;
        return resposta;
    }
};

// What a sale around the controller gives it: the ports, the display line and the steps it runs, each
// step recorded by its name.
struct VendaDoTeste : test::ServicosFalsos, PassosCancelamento {
    using ServicosFalsos::ServicosFalsos;
    TelaNumero telaNumero;
    ImpressoraCancelamento impressoraTeste;
    std::vector<std::string> passos, paineisSenha;

    SaleScreen &tela() override { return telaNumero; }
    ReceiptPrinter &impressora() override { return impressoraTeste; }

    bool itensAlteraveis() override { return true; }
    void AbrePainelSenha(const std::string &modo) override { paineisSenha.push_back(modo); }
    void entrarPainelItem() override {}
    void sairPainelItem(Painel) override {}
    void fecharPainelItem(Painel) override { passos.push_back("fecharPainelItem"); }
    std::string FormataValor(const std::string &, double valor) const override {
        return base::FormatarValorBr(valor, "0.00");
    }
    void AtualizaTotais() override { passos.push_back("AtualizaTotais"); }
    void CupomAlterado() override { passos.push_back("CupomAlterado"); }
    void AplicaPromocoes() override { passos.push_back("AplicaPromocoes"); }
    void Limpa_controles() override { passos.push_back("Limpa_controles"); }
    void MarcaPdvAberto() override { passos.push_back("MarcaPdvAberto"); }
    void GuardaDocumentoCupom() override { passos.push_back("GuardaDocumentoCupom"); }
    void SomaNumBatidoModulo(int) override { passos.push_back("SomaNumBatidoModulo"); }
};

// An open coupon of two items (001 at 27,90; 002 two at 17,90, 35,80): 63,70, with its recovery rows, and
// the controller over it.
struct CancelamentoSemSessao {
    test::SessaoTeste t;
    app::TContexto &ctx = *t.b.contexto;
    VendaDoTeste venda{ctx};
    Cupom aberto;
    SaleGrid grid{aberto};
    CouponState cupom;
    ItemEntrada item;
    bool voltarFormas = false;
    EmissionState emissao;
    RecoveryStore temp{*t.b.conexao, ctx.modulo.CodCaixa};
    NotaPendente notaPendente{venda, temp};
    int linhaSelecionada = -1;
    ControleCartoes cartoes{venda, aberto};
    ControleServidor retaguarda{venda};
    ControleImportacao importacao{
        VendaImportacao{venda, retaguarda, cupom, aberto, item, {}, {}, {}, {}, {}, {}}};
    ControlePosto posto{VendaPosto{venda, aberto, item, cupom, {}, {}, {}}};
    ControleCancelamento c{VendaCancelamento{ctx, venda, venda, aberto, grid, cupom, emissao, temp,
                                             notaPendente, linhaSelecionada, voltarFormas, cartoes, posto,
                                             importacao}};

    CancelamentoSemSessao() {
        aberto.numero = kCoo;
        InserirCupomTemp(*t.b.conexao, {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
        cupom.FlagsAbertura();
        lanca(1, 1, 27.90);
        lanca(2, 2, 17.90);
    }
    ~CancelamentoSemSessao() { cupom.ZerarFlags(); }
    void lanca(int n, double qtde, double preco) {
        ItemCupom i;
        i.numero = n;
        i.codigo = std::to_string(n);
        i.descricao = "PRODUTO " + i.codigo;
        i.quantidade = qtde;
        i.unitario = Currency::FromDouble(preco);
        i.total = Currency::FromDouble(qtde * preco);
        i.cst = "000";
        i.unidade = "UN";
        InserirCupomItem(ctx, *t.b.conexao, TabelaCupomItem::CupomAberto, kCoo, i);
        aberto.itens.push_back(i);
        grid.AdicionarItem(n, PapelLinha::Item, "item");
        aberto.total = ArredondaSoma(aberto.total + i.total, 2);
        ++aberto.quantidadeItens;
    }
    long long linhasCanceladas() {
        return t.Inteiro(std::string("select count(*) from CUPOM_ITEM_TEMP where COD_CUPOM = '") + kCoo +
                         "' and ITEM = 2 and CANCELADO = 1");
    }
};

// F5, the item's number and SIM: the item is printed cancelled, its row marked with a cancellation line
// after it, its recovery row written and the coupon's sums lowered, the sale's steps run after it. With
// the supervisor required the cancellation waits for the panel's acceptance; a printer that refuses the
// line cancels nothing.
TEST(CancelamentoSemSessao, ItemCancelledThroughItsPanel) {
    struct Case {
        const char *nome;
        bool supervisor;
        const char *impressora;
        bool cancelado;
    };
    const Case cases[] = {
        {"cancelled", false, "OK", true},
        {"after the supervisor", true, "OK", true},
        {"printer refuses", false, "SEM PAPEL", false},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CancelamentoSemSessao f;
        f.ctx.modulo.AutorizaCancItem = caso.supervisor;
        f.venda.impressoraTeste.resposta = caso.impressora;
        f.venda.telaNumero.numero = "2";

        f.c.CancelarItem1Click();
        f.c.ed_cancelar_itemKeyPress(kTeclaEnter);
        EXPECT_EQ(f.c.ItemCancelar, "002");
        EXPECT_EQ(f.linhaSelecionada, 1);
        f.c.bt_cancelar_item_simClick();
        if (caso.supervisor) {
            EXPECT_EQ(f.venda.paineisSenha,
                      std::vector<std::string>{ControleCancelamento::kModoCancelarItem});
            EXPECT_TRUE(f.venda.impressoraTeste.cancelados.empty());
            f.c.CancelamentoItemAutorizado();
        }

        EXPECT_EQ(f.venda.impressoraTeste.cancelados, std::vector<std::string>{"002"});
        EXPECT_EQ(f.aberto.item(2)->cancelado, caso.cancelado);
        EXPECT_FALSE(f.aberto.item(1)->cancelado);
        EXPECT_EQ(f.linhasCanceladas(), caso.cancelado ? 1 : 0);
        if (caso.cancelado) {
            EXPECT_EQ(f.aberto.total, Currency::FromDouble(27.90));
            EXPECT_EQ(f.aberto.quantidadeItens, 1);
            ASSERT_EQ(f.grid.RowCount(), 3);
            EXPECT_EQ(f.grid.Linha(1).Cancelado, 1);
            EXPECT_EQ(f.grid.Linha(2).Tipo, kLinhaCancelamento);
            EXPECT_EQ(f.grid.Linha(2).Item, "002");
            EXPECT_NE(f.grid.Linha(2).Texto.find("Cancelamento do Item 0002"), std::string::npos);
            EXPECT_EQ(f.linhaSelecionada, 2);
            EXPECT_EQ(f.venda.passos,
                      (std::vector<std::string>{"CupomAlterado", "AplicaPromocoes", "AtualizaTotais"}));
            EXPECT_NE(std::find(f.venda.display.begin(), f.venda.display.end(), "ITEM 0002 CANCELADO!"),
                      f.venda.display.end());
        } else {
            EXPECT_EQ(f.aberto.total, Currency::FromDouble(63.70));
            EXPECT_EQ(f.aberto.quantidadeItens, 2);
            EXPECT_EQ(f.grid.RowCount(), 2);
            EXPECT_EQ(f.grid.Linha(1).Cancelado, 0);
            EXPECT_TRUE(f.venda.passos.empty());
            EXPECT_NE(std::find(f.venda.display.begin(), f.venda.display.end(), "SEM PAPEL"),
                      f.venda.display.end());
        }
    }
}

// F4 on an open coupon of a receipt till (no document issued): the cancelled sale printed, the coupon
// recorded cancelled with its items in one go with its recovery rows cleared, and the screen of no coupon;
// a printer that refuses the line leaves the coupon open with its recovery rows and records nothing.
TEST(CancelamentoSemSessao, OpenCouponCancelled) {
    struct Case {
        const char *nome;
        const char *impressora;
        bool cancelado;
        std::vector<std::string> passos;
    };
    // Cancelled, the open-till mark went with the recovery rows in the cancellation's transaction and is
    // not written again.
    const Case cases[] = {
        {"cancelled", "OK", true, {"Limpa_controles"}},
        {"printer refuses", "SEM PAPEL", false, {"MarcaPdvAberto"}},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CancelamentoSemSessao f;
        f.ctx.modulo.AutorizaCancCupom = false;
        f.venda.impressoraTeste.resposta = caso.impressora;

        f.c.CancelarCupom1Click();

        EXPECT_EQ(f.venda.impressoraTeste.vendasCanceladas, 1);
        EXPECT_EQ(f.t.Inteiro("select count(*) from CUPOM where CANCELADO = 1"), caso.cancelado ? 1 : 0);
        EXPECT_EQ(f.t.Inteiro("select count(*) from CUPOM_ITEM where CANCELADO = 1"), caso.cancelado ? 2 : 0);
        EXPECT_EQ(f.t.Inteiro("select count(*) from CUPOM_ITEM_TEMP"), caso.cancelado ? 0 : 2);
        EXPECT_EQ(f.t.Inteiro("select count(*) from CUPOM_TEMP"), caso.cancelado ? 0 : 1);
        EXPECT_EQ(f.cupom.Aberto(), !caso.cancelado);
        EXPECT_EQ(f.venda.passos, caso.passos);
    }
}

} // namespace
} // namespace zv::sale
