// One rule for the discounts a sale records, whatever gave them (the item discount of Ctrl+F5, a quote's or
// a pre-sale's item discount, a price changed at entry, a promotion, the coupon's own discount or
// surcharge): each item row carries the discount given to its line, the coupon row all the discounts
// given, and the notes built from the same coupons stay byte for byte what they were.

#include "NFCeTeste.h"

#include "app/BancoTeste.h"
#include "fiscal/sat/CFe.h"
#include "platform/db/Query.h"
#include "sale/MontaCFe.h"
#include "sale/MontaNFCe.h"
#include "sale/NFCeDaVenda.h"
#include "sale/SaleRecordWriter.h"
#include "sale/VoucherTroca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zv::sale {
namespace {

using base::Currency;
using platform::db::Query;

Currency R(double reais) {
    return Currency::FromDouble(reais);
}

// One item as the coupon holds it after its entry (or its import) and, for `doItem`, after Ctrl+F5.
struct ItemCaso {
    const char *codigo;
    double qtde, preco;
    double total;         // what the entry registered for the line
    double desconto = 0;  // per unit from the entry or the document; for the line with doItem
    double acrescimo = 0; // per unit
    bool doItem = false;  // the item discount of Ctrl+F5
    bool cancelado = false;
    // What the test expects the line to have been given: its discount and surcharge for the whole line.
    double descontoDado = 0, acrescimoDado = 0;
};

struct CasoDesconto {
    const char *nome;
    std::optional<TipoImportacao> importacao;
    std::vector<ItemCaso> itens;
    double descontoCupom = 0, acrescimoCupom = 0; // the closing panel's (a promotion is its discount)
};

// The coupons of the table: amounts worked out by hand, so the expectations below are not the program's.
std::vector<CasoDesconto> Casos() {
    return {
        {"desconto_item",
         std::nullopt,
         {{"1", 2, 12.50, 25.00, 2.50, 0, true, false, 2.50}, {"2", 1, 7.90, 7.90}}},
        // The quote of 77,80: 2,70 off its items, their totals net of it.
        {"orcamento",
         TipoImportacao::Orcamento,
         {{"1", 3, 15.90, 46.20, 0.50, 0, false, false, 1.50},
          {"3", 2, 16.40, 31.60, 0.60, 0, false, false, 1.20}}},
        {"prevenda_e_desconto_do_cupom",
         TipoImportacao::PreVenda,
         {{"1", 1, 40.00, 36.00, 4.00, 0, false, false, 4.00}, {"2", 2, 5.00, 10.00}},
         4.60},
        {"promocao", std::nullopt, {{"4", 3, 4.00, 12.00}, {"1", 1, 10.00, 10.00}}, 4.00},
        {"acrescimos", std::nullopt, {{"2", 2, 10.00, 22.00, 0, 1.00, false, false, 0, 2.00}}, 0, 3.00},
        {"acrescimo_no_item",
         std::nullopt,
         {{"2", 2, 10.00, 22.00, 0, 1.00, false, false, 0, 2.00}, {"4", 1, 5.00, 5.00}}},
        // A price raised at entry (1,00 a unit) and then 1,00 off the line at Ctrl+F5: both are given.
        {"acrescimo_e_desconto_no_item",
         std::nullopt,
         {{"2", 2, 10.00, 22.00, 1.00, 1.00, true, false, 1.00, 2.00}, {"4", 1, 5.00, 5.00}}},
        {"desconto_item_cancelado_e_preco_baixado",
         std::nullopt,
         {{"1", 1, 9.99, 9.99, 1.00, 0, true, false, 1.00},
          {"2", 1, 3.00, 3.00, 0, 0, false, true},
          {"3", 4, 2.50, 9.20, 0.20, 0, false, false, 0.80}},
         2.00},
    };
}

ItemCupom ItemDoCaso(const ItemCaso &c, int numero) {
    ItemCupom i;
    i.numero = numero;
    i.codigo = c.codigo;
    i.descricao = std::string("PRODUTO ") + c.codigo;
    i.quantidade = c.qtde;
    i.unitario = R(c.preco);
    i.total = R(c.total);
    i.desconto = R(c.desconto);
    i.acrescimo = R(c.acrescimo);
    i.descontoDoItem = c.doItem;
    i.cancelado = c.cancelado;
    i.cst = "000";
    i.unidade = "UN";
    i.aliquota = 18;
    return i;
}

// The coupon as "CONFIRMAR" takes it: the session's sums (the items' own discounts of Ctrl+F5 in its
// discount beside the panel's), the amount to pay, paid in cash with no change.
Cupom CupomDoCaso(const CasoDesconto &k) {
    Cupom c;
    c.numero = "000042";
    c.abertura = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    c.importacao = k.importacao;
    c.consumidor = ConsumidorPadrao();
    c.LimparIdentificacao();
    Currency itensVivos, descontosDoItem;
    int n = 0;
    for (const ItemCaso &i : k.itens) {
        c.itens.push_back(ItemDoCaso(i, ++n));
        if (i.cancelado)
            continue;
        ++c.quantidadeItens;
        itensVivos += R(i.total - (i.doItem ? i.desconto : 0));
        if (i.doItem)
            descontosDoItem += R(i.desconto);
    }
    c.total = itensVivos;
    c.desconto = descontosDoItem + R(k.descontoCupom);
    c.acrescimo = R(k.acrescimoCupom);
    c.totalPagar = itensVivos - R(k.descontoCupom) + R(k.acrescimoCupom);
    c.pago = c.totalPagar;
    c.pagamentos[0] = {"DINHEIRO", c.totalPagar, 1};
    return c;
}

// The note's input as the sale builds it from the coupon, with the store and products of the build tests.
void EntradaDoCupom(test::CupomNFCe &n, const Cupom &c) {
    n.e.Linhas = LinhasNFCe(c, 2);
    DescAcreDoCupom(n.e, c, 2);
    n.Pagamento("DINHEIRO", c.totalPagar.ToDouble());
    n.e.Troco = c.troco;
}

std::string Lido(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The note's bytes against those it had before discounts were recorded by one rule; a difference leaves
// what was built beside the build's folder, to be compared by eye.
void ComoAntes(const std::string &nome, const std::string &xml) {
    const std::string arquivo = std::string(ZV_TEST_DATA) + "/notas-descontos/" + nome;
    const std::string antes = Lido(arquivo);
    if (antes != xml)
        std::ofstream(std::filesystem::current_path() / (nome + ".atual"), std::ios::binary) << xml;
    EXPECT_EQ(antes, xml) << arquivo;
}

TEST(DescontosRegistrados, NotasDosCuponsSaoAsMesmas) {
    for (const CasoDesconto &k : Casos()) {
        SCOPED_TRACE(k.nome);
        const Cupom c = CupomDoCaso(k);
        {
            test::CupomNFCe n;
            EntradaDoCupom(n, c);
            nfe::TNFe nota;
            NFCeMontagem m;
            std::string log;
            ASSERT_TRUE(MontaNFCe("123", n.e, nota, m, [&log](const std::string &t) { log += t; })) << log;
            ComoAntes(std::string(k.nome) + ".nfce.xml", XmlNFCeNaoAssinado(nota));
        }
        test::CupomNFCe n;
        EntradaDoCupom(n, c);
        sat::TCFe cfe;
        cfe.ide.CNPJ = "16716114000172";
        cfe.ide.signAC = "ASSINATURA-DO-AC";
        cfe.ide.numeroCaixa = 1;
        cfe.infCFe.versaoDadosEnt = R(0.08);
        CFeMontagem m;
        std::string log;
        ASSERT_TRUE(MontaCFeDoCupom("77", n.e, cfe, m, [&log](const std::string &t) { log += t; })) << log;
        ComoAntes(std::string(k.nome) + ".cfe.xml", cfe.GerarXML(true));
    }
}

// A till whose finished sales are written by the sale's own writer.
struct Caixa {
    test::BancoTeste b;
    Caixa() {
        EXPECT_TRUE(b.CriarModulo());
        b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        b.contexto->principal.CodOperador = 3;
        b.v().CasasDecimais = 2;
        b.Sql("INSERT INTO SEQUENCIA (NUMERO) VALUES ('1')");
    }
    std::string Gravar(const Cupom &c, const std::string &numero) {
        RegistroVenda v;
        v.cupom = c;
        v.cupom.numero = numero;
        v.formas[0] = {"DINHEIRO", c.totalPagar, 1};
        return SaleRecordWriter(*b.contexto, b.modulo().Local()).Gravar(v);
    }
};

long long Centavos(double reais) {
    return std::llround(reais * 100);
}

// Each coupon of the table written as a finished sale: every item row's discount is the one its line was
// given, whatever gave it, and its total less that discount plus its surcharge is what the line costs;
// the coupon's VALOR_PRODUTO is the sum of those, its VALOR_DESCONTO and VALOR_ACRESCIMO every discount and
// surcharge given (its lines' and its own), and its VALOR_TOTAL what was paid. The exchange values each
// live item at what it cost when the coupon gave no discount or surcharge of its own.
TEST(DescontosRegistrados, ItensECupomPorUmaRegra) {
    Caixa cx;
    int numero = 41;
    for (const CasoDesconto &k : Casos()) {
        SCOPED_TRACE(k.nome);
        const std::string chave = cx.Gravar(CupomDoCaso(k), "0000" + std::to_string(++numero));
        long long produto = 0, descontos = 0, acrescimos = 0;
        Query i(*cx.b.conexao, "select ITEM, VALOR_SUBTOTAL, VALOR_TOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, "
                               "CANCELADO from CUPOM_ITEM where COD_CUPOM = :C order by ITEM");
        i.bind(":C", chave).exec();
        std::map<int, long long> custa;
        for (const ItemCaso &it : k.itens) {
            ASSERT_TRUE(i.next());
            const int n = static_cast<int>(i.inteiro("ITEM"));
            SCOPED_TRACE(n);
            EXPECT_EQ(i.inteiro("CANCELADO") != 0, it.cancelado);
            if (it.cancelado)
                continue;
            const long long linha = Centavos(it.total - (it.doItem ? it.desconto : 0));
            custa[n] = linha;
            EXPECT_EQ(Centavos(i.real("VALOR_DESCONTO")), Centavos(it.descontoDado));
            EXPECT_EQ(Centavos(i.real("VALOR_ACRESCIMO")), Centavos(it.acrescimoDado));
            EXPECT_EQ(Centavos(i.real("VALOR_TOTAL")) - Centavos(i.real("VALOR_DESCONTO")) +
                          Centavos(i.real("VALOR_ACRESCIMO")),
                      linha);
            EXPECT_EQ(Centavos(i.real("VALOR_SUBTOTAL")), Centavos(it.qtde * it.preco));
            produto += linha;
            descontos += Centavos(it.descontoDado);
            acrescimos += Centavos(it.acrescimoDado);
        }
        Query c(*cx.b.conexao, "select VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL from "
                               "CUPOM where CODIGO = :C");
        c.bind(":C", chave).exec();
        ASSERT_TRUE(c.next());
        EXPECT_EQ(Centavos(c.real("VALOR_PRODUTO")), produto);
        EXPECT_EQ(Centavos(c.real("VALOR_DESCONTO")), descontos + Centavos(k.descontoCupom));
        EXPECT_EQ(Centavos(c.real("VALOR_ACRESCIMO")), acrescimos + Centavos(k.acrescimoCupom));
        EXPECT_EQ(Centavos(c.real("VALOR_TOTAL")),
                  produto - Centavos(k.descontoCupom) + Centavos(k.acrescimoCupom));

        const auto pagos = ValoresPagosDoCupom(*cx.b.conexao, chave, 2);
        long long soma = 0;
        for (const auto &[n, valor] : pagos) {
            soma += valor.Raw() / 100;
            if (k.descontoCupom == 0 && k.acrescimoCupom == 0) {
                EXPECT_EQ(valor.Raw() / 100, custa[n]) << "item " << n;
            }
        }
        EXPECT_EQ(soma, Centavos(c.real("VALOR_TOTAL")));
    }
}

// Rows of sales recorded before the rule stay readable as they were written: the item discount of Ctrl+F5
// beside a total of quantity times price, a quote's discount per unit beside what the line cost.
TEST(DescontosRegistrados, LinhasGravadasAntesValemOQueCustaram) {
    Caixa cx;
    cx.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, COD_CAIXA, CANCELADO, VALOR_PRODUTO, VALOR_DESCONTO, "
             "VALOR_TOTAL) VALUES ('ANTIGO', '000009', 1, 0, 54.10, 2.50, 54.10)");
    struct Linha {
        int item;
        double qtde, unitario, subtotal, desconto, total;
        long long custou;
    };
    const Linha linhas[] = {{1, 2, 12.50, 25.00, 2.50, 25.00, 2250}, {2, 2, 16.40, 32.80, 0.60, 31.60, 3160}};
    for (const Linha &l : linhas)
        Query(*cx.b.conexao,
              "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
              "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
              "CANCELADO) VALUES (:C, 'ANTIGO', :I, 1, 'UN', :Q, :U, :S, :D, 0, :T, '000', 18, 'T1', 0)")
            .bind(":C", "ANTIGO" + std::to_string(l.item))
            .bind(":I", l.item)
            .bind(":Q", l.qtde)
            .bind(":U", l.unitario)
            .bind(":S", l.subtotal)
            .bind(":D", l.desconto)
            .bind(":T", l.total)
            .exec();
    const auto pagos = ValoresPagosDoCupom(*cx.b.conexao, "ANTIGO", 2);
    for (const Linha &l : linhas) {
        ASSERT_TRUE(pagos.count(l.item));
        EXPECT_EQ(pagos.at(l.item).Raw() / 100, l.custou) << "item " << l.item;
    }
}

} // namespace
} // namespace zv::sale
