// The receipt printer's bytes of whole sales, from the first item to the paper fed after the footer:
// weighed and fractional quantities whose products are not exact in binary, an item discount, a cancelled
// item, the coupon discount or surcharge, several payments with change, and the store-credit slip with
// its second copy of the coupon. Every amount printed is worked out here in whole cents.

#include "FakesVenda.h"
#include "ProdutosTeste.h"

#include "sale/SaleSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

using base::Currency;

// Cents as the receipts write money: "1.234,56", "0,05", "-1,27".
std::string reais(int64_t centavos) {
    const bool negativo = centavos < 0;
    const int64_t v = negativo ? -centavos : centavos;
    std::string inteiro = std::to_string(v / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3)
        inteiro.insert(static_cast<size_t>(i), ".");
    const int64_t c = v % 100;
    return (negativo ? "-" : "") + inteiro + "," + (c < 10 ? "0" : "") + std::to_string(c);
}
// Thousandths (quantities, and unit prices on the slip) with three decimals.
std::string milesimos(int64_t m) {
    std::string inteiro = std::to_string(m / 1000);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3)
        inteiro.insert(static_cast<size_t>(i), ".");
    const std::string f = std::to_string(1000 + m % 1000).substr(1);
    return inteiro + "," + f;
}
// Quantity (thousandths) times price (cents) to cents, half to even as the till rounds an item's total.
int64_t totalItem(int64_t qtdeMilesimos, int64_t precoCentavos) {
    const int64_t p = qtdeMilesimos * precoCentavos; // hundred-thousandths
    const int64_t c = p / 1000, resto = p % 1000;
    return c + (resto > 500 || (resto == 500 && c % 2 != 0) ? 1 : 0);
}
// Cents of an amount in hundredths of a cent, half away from zero.
int64_t centavos(int64_t centesimosDeCentavo) {
    return (centesimosDeCentavo + 50) / 100;
}

std::string direita(const std::string &t, size_t n) {
    return t.size() >= n ? t : std::string(n - t.size(), ' ') + t;
}
std::string esquerda(const std::string &t, size_t n) {
    return t.size() >= n ? t.substr(0, n) : t + std::string(n - t.size(), ' ');
}
std::string zeros(const std::string &t, size_t n) {
    return t.size() >= n ? t : std::string(n - t.size(), '0') + t;
}
// A label with its dots to column 35 and the amount: the subtotal and payment lines.
std::string linhaValor(const std::string &rotulo, int64_t c) {
    std::string r = rotulo.substr(0, 35);
    return r + std::string(35 - r.size(), '.') + ": " + reais(c);
}

struct Produto {
    const char *codigo, *barras, *nome, *unidade;
    int64_t precoCentavos;
};
// Prices whose products with the quantities below are not exact in binary.
const Produto kProdutos[] = {
    {"31", "3131", "QUEIJO PRATO", "KG", 299}, {"32", "3232", "BALA DE MENTA", "UN", 10},
    {"33", "3333", "CARNE MOIDA", "KG", 199},  {"34", "3434", "TOMATE", "KG", 77},
    {"35", "3535", "PAO FRANCES", "UN", 50},
};

struct ItemVendido {
    size_t produto;
    int64_t qtdeMilesimos;
    const char *entrada;
};
// 0,333 kg x 2,99; 3 x 0,10; 1,005 kg x 1,99 (its own discount of 0,15); 12,345 kg x 0,77; 2 x 0,50
// cancelled.
const ItemVendido kItens[] = {
    {0, 333, "0,333X3131"},    {1, 3000, "3X3232"}, {2, 1005, "1,005X3333"},
    {3, 12345, "12,345X3434"}, {4, 2000, "2X3535"},
};
constexpr int kItemComDesconto = 3;
constexpr int64_t kDescontoItem = 15;
constexpr int kItemCancelado = 5;

struct Pagamento {
    const char *forma;
    int64_t centavos;
};

struct Caso {
    const char *nome;
    int modo;                 // the closing panel's mode: 0 D%, 1 D$, 2 A%, 3 A$
    double valorDigitado;     // the discount field as typed
    int64_t descAcreCentavos; // an amount mode's field in cents, negative for a discount
    std::vector<Pagamento> pagamentos;
    bool crediario; // the store-credit slip follows the receipt
};

class ReciboVenda : public ::testing::Test {
protected:
    test::SessaoTeste t;
    std::string porta;

    struct Emissor : EmissorDocumento {
        TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
        DocumentoEmitido Emitir(const Cupom &c, const AjustesEmissao &, PortaEmissao &) override {
            return {true, false, true, false, 0, "/r/CP" + c.numero + ".xml", "", "", "", false, ""};
        }
        void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override {}
    };

    void SetUp() override {
        for (const auto &p : kProdutos)
            test::InserirProduto(*t.b.conexao, {p.codigo, p.barras, p.nome, p.unidade,
                                                static_cast<double>(p.precoCentavos) / 100});
        t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'SIM'");
        auto &m = t.b.v();
        m.CasasDecimais = 2;
        m.FormasDinheiro = {"DINHEIRO"};
        m.FormasCheque = {"CHEQUE"};
        m.FormasCreditoLoja = {"CREDIARIO"};
        m.CadastraCred = true;
        t.b.modulo().tbForma_Pgto = {
            {"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}, {"CREDIARIO", 0, 0, 3, 5}};
        auto &p = t.b.contexto->principal;
        p.InstanciaFiscal = 0;
        p.CodOperador = 2;
        p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        porta = t.b.pasta() + "/cupom.txt";
        p.PortaImpressora = "FILE:" + porta;
        p.TipoImpressora = app::TImpressora::NaoFiscal;
    }

    // The printed lines from the first item on (the header carries the wall clock), codes and CR LF off.
    std::vector<std::string> linhasImpressas() const {
        std::ifstream f(porta, std::ios::binary);
        const std::string s((std::istreambuf_iterator<char>(f)), {});
        const std::string fim = "\x1B\x48\x14\x1B\x35\r\n";
        std::vector<std::string> r;
        for (size_t a = 0, b; (b = s.find(fim, a)) != std::string::npos; a = b + fim.size())
            r.push_back(s.substr(a, b - a));
        constexpr size_t kCabecalho = 9;
        return r.size() > kCabecalho ? std::vector<std::string>(r.begin() + kCabecalho, r.end()) : r;
    }
};

TEST_F(ReciboVenda, BytesDaVendaComValoresCalculadosEmCentavos) {
    const Caso casos[] = {
        {"desconto de 10% e troco em dinheiro", 0, 10, 0, {{"CHEQUE", 500}, {"DINHEIRO", 1000}}, false},
        {"acréscimo de 1,23 e o crediário", 3, 1.23, 123, {{"CREDIARIO", 389}, {"DINHEIRO", 2000}}, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove(porta);
        auto &m = t.b.v();
        m.ComprovanteCrediario = caso.crediario ? 1 : 0;
        m.ComprovanteCrediarioProduto = caso.crediario ? 1 : 0;
        auto s = t.NovaSessao();
        s->emissores.Registrar(std::make_unique<Emissor>());
        ASSERT_TRUE(s->Abre_Venda());
        const std::string coo = s->cupomAberto.numero;
        for (const auto &i : kItens) {
            SCOPED_TRACE(i.entrada);
            ASSERT_TRUE(s->entrada.Localizar_Produto(i.entrada));
            ASSERT_TRUE(s->entrada.Registra_Item());
        }
        s->LinhaSelecionada = s->grid.BuscarItem(kItemComDesconto);
        ASSERT_TRUE(
            s->entrada.Desconto_Item(std::to_string(kItemComDesconto), zv::base::Currency::FromRaw(1500)));
        s->LinhaSelecionada = s->grid.BuscarItem(kItemCancelado);
        s->cancelamento.Cancela_Item(std::to_string(kItemCancelado));

        // The amounts as this test works them out: the subtotal is the live items after their own discounts.
        int64_t subtotal = -kDescontoItem;
        for (size_t n = 0; n < std::size(kItens); ++n)
            if (static_cast<int>(n) + 1 != kItemCancelado)
                subtotal += totalItem(kItens[n].qtdeMilesimos, kProdutos[kItens[n].produto].precoCentavos);
        int64_t descAcre = caso.descAcreCentavos;
        if (caso.modo == 0) // a rate of the subtotal, settled to cents with the amount to pay
            descAcre = -centavos(subtotal * static_cast<int64_t>(caso.valorDigitado));
        const int64_t totalPagar = subtotal + descAcre;
        int64_t pago = 0;
        for (const auto &p : caso.pagamentos)
            pago += p.centavos;
        const int64_t troco = pago - totalPagar;
        ASSERT_GT(troco, 0);

        s->fechamento.painel.Abrir(s->cupomAberto.total);
        s->fechamento.painel.ModoDescAcre = caso.modo;
        s->fechamento.painel.ValorDescAcre = caso.valorDigitado;
        s->fechamento.painel.AplicaDescAcre();
        s->TomaDescAcreDoPainel();
        ASSERT_EQ(s->fechamento.painel.TotalPagar, Currency::FromRaw(totalPagar * 100));
        ValoresFechamento v;
        for (size_t n = 0; n < caso.pagamentos.size(); ++n)
            v.pagamentos[n] = {caso.pagamentos[n].forma, Currency::FromRaw(caso.pagamentos[n].centavos * 100),
                               1};
        v.totalPagar = Currency::FromRaw(totalPagar * 100);
        v.totalizador = Currency::FromRaw(pago * 100);
        v.troco = Currency::FromRaw(troco * 100);
        v.descAcre = caso.valorDigitado;
        ASSERT_TRUE(s->ConfirmarFechamento(v, caso.modo));

        std::vector<std::string> esperado;
        for (size_t n = 0; n < std::size(kItens); ++n) {
            const Produto &p = kProdutos[kItens[n].produto];
            const int64_t bruto = totalItem(kItens[n].qtdeMilesimos, p.precoCentavos);
            esperado.push_back(esquerda(zeros(p.codigo, 6) + " " + p.nome, 48));
            esperado.push_back(
                direita(esquerda(milesimos(kItens[n].qtdeMilesimos) + " " + p.unidade + "  X ", 16) +
                            reais(p.precoCentavos) + "    =    " + reais(bruto),
                        48));
        }
        esperado.push_back("Item " + zeros(std::to_string(kItemCancelado), 3) + " cancelado." +
                           std::string(29, ' '));
        const bool desconto = caso.modo <= 1;
        const char *modo = caso.modo % 2 == 0 ? "%" : "$";
        esperado.push_back(std::string(48, '-'));
        esperado.push_back(std::string(12, ' ') + "** Meios de  Pagamento **" + std::string(11, ' '));
        esperado.push_back(esquerda(linhaValor("SUBTOTAL", subtotal), 48));
        const int64_t digitado = static_cast<int64_t>(caso.valorDigitado * 100 + 0.5);
        esperado.push_back(esquerda(
            linhaValor(std::string(desconto ? "DESCONTO" : "ACRESCIMO") + "(" + modo + ")", digitado), 48));
        esperado.push_back(esquerda(linhaValor("TOTAL", totalPagar), 48));
        for (const auto &p : caso.pagamentos)
            esperado.push_back(esquerda(linhaValor(p.forma, p.centavos), 48));
        esperado.push_back(esquerda("                     VL. PAGO:    " + reais(pago), 48));
        esperado.push_back(esquerda("                        TROCO:    " + reais(troco), 48));

        const auto impressas = linhasImpressas();
        // The footer's message is the closing's own text; the money ends before it.
        ASSERT_GE(impressas.size(), esperado.size());
        EXPECT_EQ(std::vector<std::string>(impressas.begin(), impressas.begin() + esperado.size()), esperado);

        const auto zorvana =
            std::find(impressas.begin(), impressas.end(), "\x0F" + std::string(41, ' ') + "Zorvana");
        ASSERT_NE(zorvana, impressas.end());
        const std::vector<std::string> assinatura{std::string(48, ' '), std::string(48, ' '),
                                                  std::string(13, ' ') + std::string(23, '-') +
                                                      std::string(12, ' '),
                                                  std::string(19, ' ') + "assinatura" + std::string(19, ' ')};
        EXPECT_EQ(std::search(impressas.begin(), zorvana, assinatura.begin(), assinatura.end()) != zorvana,
                  caso.crediario);
        // The footer's feed lines after "Zorvana".
        const long feed = t.b.contexto->principal.LinhasFinais + 1;
        if (!caso.crediario) {
            EXPECT_EQ(impressas.end() - zorvana, 1 + feed);
            continue;
        }

        // The slip: its title, the second copy of the coupon and the feed.
        const std::vector<std::string> depois(zorvana + 1 + feed, impressas.end());
        std::vector<std::string> slip{
            std::string(19, ' ') + "CREDIARIO" + std::string(20, ' '),
            "   S E G U N D A   V I A    D O    C U P O M    ",
            esquerda("    No: " + coo + " Data:14/12/2026 Hora:10:30:05", 48),
            std::string(48, '-'),
            "Item Codigo        Descricao",
            "                    Qtde Un.  Vl.Unit    Vl.Item",
            std::string(48, '-'),
        };
        int64_t descontoCupom = kDescontoItem;
        if (desconto)
            descontoCupom -= descAcre;
        for (size_t n = 0; n < std::size(kItens); ++n) {
            if (static_cast<int>(n) + 1 == kItemCancelado)
                continue;
            const Produto &p = kProdutos[kItens[n].produto];
            slip.push_back(zeros(std::to_string(n + 1), 3) + " " + zeros(p.codigo, 13) + " " +
                           esquerda(p.nome, 30));
            slip.push_back(std::string(14, ' ') + direita(milesimos(kItens[n].qtdeMilesimos), 10) +
                           esquerda(p.unidade, 2) + " " + direita(milesimos(p.precoCentavos * 10), 10) +
                           direita(reais(totalItem(kItens[n].qtdeMilesimos, p.precoCentavos)), 11));
            if (static_cast<int>(n) + 1 == kItemComDesconto)
                slip.push_back("              Desconto:  -" + direita(reais(kDescontoItem), 8));
        }
        slip.push_back(std::string(48, '-'));
        slip.push_back("                   Subtotal do Cupom:" + direita(reais(subtotal), 11));
        slip.push_back("                            Desconto:" + direita(reais(descontoCupom), 11));
        slip.push_back("                           Acrescimo:" + direita(reais(desconto ? 0 : descAcre), 11));
        slip.push_back("                      Total do Cupom:" + direita(reais(totalPagar), 11));
        slip.push_back(std::string(48, '-'));
        for (const auto &p : caso.pagamentos)
            slip.push_back(esquerda(std::string(p.forma) + ":", 20) + " " + direita(reais(p.centavos), 11));
        slip.push_back(" ");
        slip.push_back(" ");
        slip.insert(slip.end(), static_cast<size_t>(feed), " ");
        EXPECT_EQ(depois, slip);
    }
}

} // namespace
} // namespace zv::sale
