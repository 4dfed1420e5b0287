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

#include <filesystem>
#include <fstream>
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

} // namespace
} // namespace zv::sale
