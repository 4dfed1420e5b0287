// The CF-e built from the coupon: items, taxes, discount and surcharge shares, payments and the
// contributor's text, on the same coupons as the NFC-e build.

#include "NFCeTeste.h"

#include "fiscal/sat/CFe.h"
#include "sale/MontaCFe.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zv;
using namespace zv::sale;
using base::Currency;
using zv::test::CupomNFCe;

namespace {

Currency M(double v) {
    return Currency::FromDouble(v);
}

std::vector<Currency> Ms(std::initializer_list<double> l) {
    std::vector<Currency> v;
    for (double d : l)
        v.push_back(M(d));
    return v;
}

struct CFe {
    sat::TCFe cfe;
    CFeMontagem m;
    std::string log;
    bool ok = false;

    explicit CFe(const CupomNFCe &c, const std::string &numero = "123") {
        // What the SAT component's configuration puts in first.
        cfe.ide.CNPJ = "16716114000172";
        cfe.ide.signAC = "ASSINATURA-DO-AC";
        cfe.ide.numeroCaixa = 1;
        cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
        ok = MontaCFeDoCupom(numero, c.e, cfe, m, [this](const std::string &t) { log += t; });
    }
    std::vector<Currency> Campo(Currency sat::TProd::*campo) {
        std::vector<Currency> v;
        for (int i = 0; i < cfe.Det.Count(); ++i)
            v.push_back(cfe.Det[i].Prod.*campo);
        return v;
    }
};

} // namespace

// Simples Nacional items: barcode kept only when it is a valid GTIN, CSOSN from the product, PIS and
// COFINS CST 49 at 0.0065 on vProd, approximate taxes 12 % of vProd; issuer and consumer digits.
TEST(MontaCFe, ItensDoSimplesNacional) {
    CupomNFCe c;
    c.Simples();
    c.e.Consumidor.CPF = "529.982.247-25";
    c.e.Consumidor.Nome = "MARIA";
    c.Item("1", 2, 5.25);
    c.Item("3", 1, 3.00);
    c.produtos["3"].CSOSN = "900";
    c.produtos["1"].CSOSN = "abc";
    c.Pagamento("DINHEIRO", 13.50);
    CFe d(c, "77");
    ASSERT_TRUE(d.ok) << d.log;

    EXPECT_EQ(d.cfe.ide.nCFe, 77);
    EXPECT_EQ(d.cfe.ide.cUF, 35);
    EXPECT_EQ(d.cfe.Emit.cRegTrib, base::RTSimplesNacional);
    EXPECT_EQ(d.cfe.Emit.IM, "123456");
    EXPECT_EQ(d.cfe.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(d.cfe.Dest.CNPJCPF, "52998224725");
    ASSERT_EQ(d.cfe.Det.Count(), 2);
    const auto &a = d.cfe.Det[0];
    const auto &b = d.cfe.Det[1];
    EXPECT_EQ(a.nItem, 1);
    EXPECT_EQ(a.Prod.cEAN, "7891000315507");
    EXPECT_EQ(b.Prod.cEAN, ""); // EAN-8 with a wrong check digit
    EXPECT_EQ(a.Prod.NCM, "10063021");
    EXPECT_EQ(a.Prod.vProd, M(10.50));
    EXPECT_EQ(a.Imposto.vItem12741, M(1.26));
    EXPECT_EQ(a.Imposto.ICMS.CSOSN, base::csosn102); // unknown text
    EXPECT_EQ(b.Imposto.ICMS.CSOSN, base::csosn900);
    EXPECT_EQ(b.Imposto.ICMS.pICMS, M(12));
    for (const auto *det : {&a, &b}) {
        EXPECT_EQ(det->Imposto.PIS.CST, base::pis49);
        EXPECT_EQ(det->Imposto.PIS.pPIS, M(0.0065));
        EXPECT_EQ(det->Imposto.PIS.vBC, det->Prod.vProd);
        EXPECT_EQ(det->Imposto.COFINS.CST, base::cof49);
        EXPECT_EQ(det->Imposto.COFINS.pCOFINS, M(0.0065));
        EXPECT_EQ(det->Imposto.COFINS.vBC, det->Prod.vProd);
    }
    EXPECT_EQ(d.cfe.Total.ICMSTot.vProd, M(13.50));

    // The sale data the equipment receives carry them (CST 49 is the Simples Nacional group, which
    // the layout gives no base or rate; an empty cEAN is left out).
    const std::string xml = d.cfe.GerarXML(true);
    EXPECT_NE(xml.find("<CSOSN>900</CSOSN>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<PISSN><CST>49</CST></PISSN>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<COFINSSN><CST>49</CST></COFINSSN>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<vItem12741>1.26</vItem12741>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<vItem12741>0.36</vItem12741>"), std::string::npos) << xml;
    // The document's approximate taxes are the items' sum (12 % of 10,50 and of 3,00).
    EXPECT_NE(xml.find("<vCFeLei12741>1.62</vCFeLei12741>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cProd>3</cProd><xProd>"), std::string::npos) << xml;
}

// A normal-regime issuer: the grid's CST, the issuer's PIS and COFINS CST and rates as fractions; the
// writer then uses the CST groups.
TEST(MontaCFe, RegimeNormalComGruposCST) {
    CupomNFCe c; // CRT 3, PIS 0.65 %, COFINS 3 %, CST 01
    c.Item("1", 1, 10.00, "060");
    c.Item("2", 1, 20.00, "000");
    CFe d(c);
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.cfe.Emit.cRegTrib, base::RTRegimeNormal);
    const auto &a = d.cfe.Det[0].Imposto;
    const auto &b = d.cfe.Det[1].Imposto;
    EXPECT_EQ(a.ICMS.CST, base::cst60);
    EXPECT_EQ(a.ICMS.CSOSN, base::csosnVazio);
    EXPECT_EQ(b.ICMS.CST, base::cst00);
    EXPECT_EQ(b.PIS.CST, base::pis01);
    EXPECT_EQ(b.PIS.pPIS, M(0.0065));
    EXPECT_EQ(b.PIS.vPIS, M(0.13));
    EXPECT_EQ(b.COFINS.pCOFINS, M(0.03));
    EXPECT_EQ(b.COFINS.vCOFINS, M(0.60));
    const std::string xml = d.cfe.GerarXML(true);
    EXPECT_NE(xml.find("<ICMS40>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ICMS00>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("CSOSN"), std::string::npos) << xml;
    for (const auto &a : d.cfe.AlertasGeracao())
        ADD_FAILURE() << a;
}

// The coupon's discount and surcharge shared in cents; remainders on the first item, a negative first
// item carried to the next, what an item worth less than its share cannot take on the items with room;
// totals carry the coupon's values.
TEST(MontaCFe, RestosDeDescontoEAcrescimo) {
    struct Caso {
        const char *nome;
        std::vector<double> precos;
        double desconto, acrescimo;
        std::vector<Currency> vDesc, vOutro;
    };
    const Caso casos[] = {
        {"resto no primeiro", {5, 5, 5}, 0.10, 0, Ms({0.04, 0.03, 0.03}), Ms({0, 0, 0})},
        {"primeiro negativo carregado",
         {0.01, 1, 1, 1, 1, 1},
         0.09,
         0,
         Ms({0, 0.01, 0.02, 0.02, 0.02, 0.02}),
         Ms({0, 0, 0, 0, 0, 0})},
        {"acrescimo", {5, 2.5, 1}, 0, 0.10, Ms({0, 0, 0}), Ms({0.04, 0.03, 0.03})},
        {"maior que o item", {4}, 10, 0, Ms({10}), Ms({0})},
        {"sacola menor que a parte", {0.50, 10}, 2.00, 0, Ms({0.49, 1.51}), Ms({0, 0})},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCe cupom;
        cupom.Simples();
        for (double p : c.precos)
            cupom.Item("1", 1, p);
        cupom.e.DescontoCupom = M(c.desconto);
        cupom.e.AcrescimoCupom = M(c.acrescimo);
        CFe d(cupom);
        ASSERT_TRUE(d.ok) << d.log;
        EXPECT_EQ(d.Campo(&sat::TProd::vDesc), c.vDesc);
        EXPECT_EQ(d.Campo(&sat::TProd::vOutro), c.vOutro);
        EXPECT_EQ(d.cfe.Total.ICMSTot.vDesc, M(c.desconto));
        EXPECT_EQ(d.cfe.Total.ICMSTot.vOutro, M(c.acrescimo));
    }
}

// infCpl: the tax text survives only in RJ (followed by "..."); then vehicle, footer, order number and
// the maker's address in every state.
TEST(MontaCFe, InformacoesDoContribuinte) {
    struct Caso {
        const char *uf;
        bool placa, modulo;
        const char *esperado;
    };
    const Caso casos[] = {
        {"SP", false, false, "OBRIGADO PELA PREFERENCIA\r\n\r\nwww.zorvanatec.com.br"},
        {"RJ", false, false,
         "Tributos Aproximados\r\nFederal R$: 0,50 - Estadual R$: 1,00 - Municipal R$: 0,00\r\n\r\n..."
         "OBRIGADO PELA PREFERENCIA\r\n\r\nwww.zorvanatec.com.br"},
        {"MG", true, true,
         "Placa do Veiculo: ABC1D23\r\nKm Atual: 1500\r\nMotorista Atual: JOSE\r\n\r\n"
         "OBRIGADO PELA PREFERENCIA\r\nNúmero do Pedido: 7\r\nwww.zorvanatec.com.br"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.uf);
        CupomNFCe cupom;
        cupom.Simples();
        cupom.e.Emitente.UF = c.uf;
        cupom.ibpt["10063021"] = {5, 10, 0};
        cupom.Item("1", 1, 10.00);
        cupom.e.InformaPlaca = c.placa;
        cupom.e.Placa = "ABC1D23";
        cupom.e.Km = "1500";
        cupom.e.Motorista = "JOSE";
        cupom.e.ModuloAtivo = c.modulo;
        CFe d(cupom);
        ASSERT_TRUE(d.ok) << d.log;
        EXPECT_EQ(d.cfe.InfAdic.infCpl, c.esperado);
    }
}

// Payments by the kind lists, a later list overriding; an unknown name stays cash.
TEST(MontaCFe, PagamentosPorLista) {
    CupomNFCe c;
    c.Simples();
    c.e.Formas.Convenio = {"CONVENIO"};
    c.e.Formas.Outros = {"PIX", "convenio"};
    c.e.Formas.CartaoDebito = {"DEBITO"};
    c.Item("1", 1, 40.00);
    c.Pagamento("cartao credito", 10);
    c.Pagamento("debito", 10);
    c.Pagamento("CONVENIO", 10);
    c.Pagamento("VALE XYZ", 10);
    CFe d(c);
    ASSERT_TRUE(d.ok) << d.log;
    ASSERT_EQ(d.cfe.Pagto.Count(), 4);
    EXPECT_EQ(d.cfe.Pagto[0].cMP, base::mpCartaodeCredito);
    EXPECT_EQ(d.cfe.Pagto[1].cMP, base::mpCartaodeDebito);
    EXPECT_EQ(d.cfe.Pagto[2].cMP, base::mpOutros);
    EXPECT_EQ(d.cfe.Pagto[3].cMP, base::mpDinheiro);
    EXPECT_EQ(d.cfe.Pagto[3].vMP, M(10));
}

// A product missing from ESTOQUE: false, the log line with the marker of the item step.
TEST(MontaCFe, ProdutoAusenteNoLog) {
    CupomNFCe c;
    c.Simples();
    c.Item("1", 1, 1.00);
    c.Item("99", 1, 1.00);
    CFe d(c);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.log, "Erro na geração da CFE\rErro: Produto 99 não encontrado no estoque\r\n6");
}
