#include "NFCeTeste.h"

#include "sale/MontaNFCe.h"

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

struct Nota {
    nfe::TNFe nfe;
    NFCeMontagem m;
    std::string log;
    bool ok = false;

    explicit Nota(const CupomNFCe &c, const std::string &numero = "123") {
        ok = MontaNFCe(numero, c.e, nfe, m, [this](const std::string &t) { log += t; });
    }
    std::vector<Currency> Campo(Currency nfe::TProd::*campo) {
        std::vector<Currency> v;
        for (const auto &d : nfe.Det)
            v.push_back(d->Prod.*campo);
        return v;
    }
};

std::vector<Currency> Ms(std::initializer_list<double> l) {
    std::vector<Currency> v;
    for (double d : l)
        v.push_back(M(d));
    return v;
}

} // namespace

TEST(ValidaGTIN, CodigosGS1) {
    struct Caso {
        const char *codigo;
        bool valido;
    };
    const Caso casos[] = {
        {"7891000315507", true},  {"7891000315508", false}, {"78910004", false},        {"96385074", true},
        {"036000291452", true},   {"17891000315504", true}, {"12345678901", false},     {"", false},
        {"789100031550A", false}, {"0000000000000", true},  {"123456789012345", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(ValidaGTIN(c.codigo), c.valido);
    }
}

// The coupon's discount spread over the items: shares in cents whatever the till's decimals, the
// remainder on the first item and a negative first item carried forward.
TEST(MontaNFCe, DescontoDoCupomRepartido) {
    struct Caso {
        const char *nome;
        std::vector<double> precos;
        double desconto;
        int confereCasaDecimal;
        std::vector<Currency> esperado;
    };
    const Caso casos[] = {
        {"maior que o item", {4.00}, 10.00, 0, Ms({10.00})},
        {"resto no primeiro", {5.00, 5.00, 5.00}, 0.10, 0, Ms({0.04, 0.03, 0.03})},
        {"tres casas", {5.00, 5.00, 5.00}, 0.10, 1, Ms({0.04, 0.03, 0.03})},
        {"primeiro negativo carregado",
         {0.01, 1, 1, 1, 1, 1},
         0.09,
         0,
         Ms({0, 0.01, 0.02, 0.02, 0.02, 0.02})},
        {"sem desconto", {3.00, 2.00}, 0, 0, Ms({0, 0})},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCe cupom;
        for (double p : c.precos)
            cupom.Item("1", 1, p);
        cupom.e.DescontoCupom = M(c.desconto);
        cupom.e.ConfereCasaDecimal = c.confereCasaDecimal;
        Nota n(cupom);
        ASSERT_TRUE(n.ok) << n.log;
        EXPECT_EQ(n.Campo(&nfe::TProd::vDesc), c.esperado);
        EXPECT_EQ(n.nfe.Total.ICMSTot.vDesc, M(c.desconto));
    }
}

TEST(MontaNFCe, AcrescimoDoCupomRepartido) {
    CupomNFCe c;
    c.Item("1", 1, 5.00);
    c.Item("1", 2, 2.50);
    c.Item("1", 1, 1.00);
    c.e.AcrescimoCupom = M(0.10);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    EXPECT_EQ(n.Campo(&nfe::TProd::vOutro), Ms({0.04, 0.03, 0.03}));
    const auto &t = n.nfe.Total.ICMSTot;
    EXPECT_EQ(t.vOutro, M(0.10));
    EXPECT_EQ(t.vProd, M(11.00));
    EXPECT_EQ(t.vNF, M(11.10));
}

// A price lowered (or raised) at item entry and an item discount stay on their own lines, and the
// note's total is what the customer pays.
TEST(MontaNFCe, DescontoDaLinhaChegaAoTotal) {
    CupomNFCe c;
    // 3 x 10.00 typed as 8.00 each: 6.00 off that line.
    NFCeLinha &a = c.Item("1", 3, 10.00);
    a.Desconto = M(6.00);
    c.Item("2", 1, 5.00);
    NFCeLinha &b = c.Item("3", 2, 1.50);
    b.Acrescimo = M(0.40);
    c.Pagamento("DINHEIRO", 27.40);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    EXPECT_EQ(n.Campo(&nfe::TProd::vDesc), Ms({6.00, 0, 0}));
    EXPECT_EQ(n.Campo(&nfe::TProd::vOutro), Ms({0, 0, 0.40}));
    const auto &t = n.nfe.Total.ICMSTot;
    EXPECT_EQ(t.vProd, M(38.00));
    EXPECT_EQ(t.vDesc, M(6.00));
    EXPECT_EQ(t.vOutro, M(0.40));
    EXPECT_EQ(t.vNF, M(32.40));
    // The line's own discount lowers its ICMS base.
    EXPECT_EQ(n.nfe.Det[0].Imposto.ICMS.vBC, M(24.00));

    // With a coupon discount on top, the share goes to every item and the total still adds up.
    CupomNFCe d;
    NFCeLinha &x = d.Item("1", 3, 10.00);
    x.Desconto = M(6.00);
    d.Item("2", 1, 5.00);
    d.e.DescontoCupom = M(1.00);
    Nota m(d);
    ASSERT_TRUE(m.ok) << m.log;
    EXPECT_EQ(m.Campo(&nfe::TProd::vDesc), Ms({6.50, 0.50}));
    EXPECT_EQ(m.nfe.Total.ICMSTot.vDesc, M(7.00));
    EXPECT_EQ(m.nfe.Total.ICMSTot.vNF, M(28.00));
}

TEST(MontaNFCe, ItensVivosQuantidadesEGtin) {
    CupomNFCe c;
    c.produtos["1"].CEST = "1704900";
    c.produtos["1"].CBenef = "SP123456";
    c.Item("1", 1.2345, 3.999);
    NFCeLinha &cancelado = c.Item("2", 1, 9.00);
    cancelado.Cancelado = true;
    NFCeLinha desconto;
    desconto.Tipo = 4;
    c.e.Linhas.push_back(desconto);
    c.Item("2", 1, 1);
    c.Item("3", 1, 1);
    c.Item("4", 1, 1);
    c.produtos["5"] = c.produtos["1"];
    c.produtos["5"].Codigo = "5";
    c.produtos["5"].SemGtin = 1;
    c.Item("5", 1, 1);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    ASSERT_EQ(n.nfe.Det.Count(), 5u);
    const nfe::TProd &p = n.nfe.Det[0].Prod;
    EXPECT_EQ(p.nItem, 1);
    EXPECT_EQ(p.cProd, "1");
    EXPECT_EQ(p.cEAN, "7891000315507");
    EXPECT_EQ(p.cEANTrib, "7891000315507");
    EXPECT_EQ(p.NCM, "10063021");
    EXPECT_EQ(p.uCom, "UN");
    EXPECT_EQ(p.uTrib, "1");
    EXPECT_EQ(p.CEST, "1704900");
    EXPECT_EQ(p.cBenef, "SP123456");
    EXPECT_EQ(p.qCom, M(1.234)); // ABNT: a final 5 rounds to the even digit
    // The price as sold, whatever the till's decimals: 1.234 x 3.999 = 4.934766; the line costs what the
    // input says, its price rounded to the till's decimals times its quantity (4.94).
    EXPECT_DOUBLE_EQ(p.vUnCom, 3.999);
    EXPECT_EQ(p.vProd, M(4.93));
    EXPECT_EQ(p.vOutro, M(0.01));
    EXPECT_EQ(n.nfe.Det[1].Prod.nItem, 2);
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(n.nfe.Det[i].Prod.cEAN, "SEM GTIN");
        EXPECT_EQ(n.nfe.Det[i].Prod.cEANTrib, "SEM GTIN");
    }
}

TEST(MontaNFCe, SimplesNacionalPorCSOSN) {
    CupomNFCe c;
    c.Simples();
    c.Produto("10", "", "xyz", 18);
    c.Produto("11", "", "101", 10);
    c.Produto("12", "", "500", 18);
    c.produtos["11"].PredBC = 50;
    c.Item("10", 1, 100);
    c.Item("11", 1, 100);
    c.Item("12", 1, 100);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    EXPECT_EQ(n.nfe.Emit.CRT, base::crtSimplesNacional);
    const auto &i0 = n.nfe.Det[0].Imposto.ICMS;
    EXPECT_EQ(i0.CSOSN, base::csosn102);
    EXPECT_EQ(n.nfe.Det[1].Imposto.ICMS.CSOSN, base::csosn101);
    EXPECT_EQ(n.nfe.Det[2].Imposto.ICMS.CSOSN, base::csosn500);
    // The groups of CSOSN 101 and 500 have no base nor value of their own: the items carry none and the
    // totals have none; PIS and COFINS stay as a new item has them.
    EXPECT_EQ(n.nfe.Det[1].Imposto.ICMS.vBC, Currency());
    EXPECT_EQ(n.nfe.Det[1].Imposto.ICMS.vICMS, Currency());
    EXPECT_EQ(n.nfe.Total.ICMSTot.vBC, Currency());
    EXPECT_EQ(n.nfe.Total.ICMSTot.vICMS, Currency());
    EXPECT_EQ(n.nfe.Det[0].Imposto.PIS.vPIS, Currency());
    EXPECT_EQ(n.nfe.Total.ICMSTot.vPIS, Currency());
}

// Each item's base and ICMS go to cents, and the totals are the sums of the items as written, under
// either regime and with reduced bases (unrounded, 0.1548 + 0.0234 + 1.5642 + 1.404 makes 3.15 where the
// items say 3.13).
TEST(MontaNFCe, TotaisDoICMSSomamOsItens) {
    struct Linha {
        double preco, reducao, aliquota;
        long long vBC, vICMS; // cents, worked out by hand
    };
    struct Caso {
        const char *nome;
        bool simples;
        const char *situacao; // the CSOSN of the product or the line's CST
        std::vector<Linha> linhas;
    };
    const std::vector<Linha> semReducao = {
        {0.86, 0, 18, 86, 15}, {0.13, 0, 18, 13, 2}, {8.69, 0, 18, 869, 156}, {7.80, 0, 18, 780, 140}};
    const std::vector<Linha> reduzidas = {
        {10.00, 33.33, 18, 667, 120}, {3.33, 61.11, 12, 130, 16}, {0.99, 41.67, 7, 58, 4}};
    const Caso casos[] = {
        {"CSOSN 900", true, "900", semReducao},
        {"CSOSN 900 base reduzida", true, "900", reduzidas},
        {"CST 090 base reduzida", false, "090", reduzidas},
        {"CST 000", false, "000", semReducao},
        {"CST 020 base reduzida", false, "020", reduzidas},
        {"CST 070 base reduzida", false, "070", reduzidas},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        CupomNFCe c;
        if (k.simples)
            c.Simples();
        long long somaBC = 0, somaICMS = 0;
        for (size_t i = 0; i < k.linhas.size(); ++i) {
            const Linha &l = k.linhas[i];
            const std::string codigo = "9" + std::to_string(i);
            c.Produto(codigo, "", k.simples ? k.situacao : "102", l.aliquota).PredBC = l.reducao;
            c.Item(codigo, 1, l.preco, k.simples ? "000" : k.situacao);
            somaBC += l.vBC;
            somaICMS += l.vICMS;
        }
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        for (size_t i = 0; i < k.linhas.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &icms = n.nfe.Det[static_cast<int>(i)].Imposto.ICMS;
            EXPECT_EQ(icms.vBC, Currency::FromRaw(k.linhas[i].vBC * 100));
            EXPECT_EQ(icms.vICMS, Currency::FromRaw(k.linhas[i].vICMS * 100));
        }
        EXPECT_EQ(n.nfe.Total.ICMSTot.vBC, Currency::FromRaw(somaBC * 100));
        EXPECT_EQ(n.nfe.Total.ICMSTot.vICMS, Currency::FromRaw(somaICMS * 100));
    }
}

TEST(MontaNFCe, RegimeNormalPorCST) {
    // propria: the CST's group has the operation's own base, ICMS and FCP.
    struct Caso {
        const char *cst;
        base::TpcnCSTIcms esperado;
        bool propria;
        bool desonerado;
    };
    const Caso casos[] = {
        {"000", base::cst00, true, false}, {"020", base::cst20, true, true},
        {"030", base::cst30, false, true}, {"040", base::cst40, false, true},
        {"050", base::cst50, false, true}, {"060", base::cst60, false, false},
        {"041", base::cst00, true, false}, {"xx", base::cst00, true, false},
        {"090", base::cst90, true, true},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.cst);
        CupomNFCe c;
        c.produtos["1"].FcpPercent = 2;
        c.Item("1", 2, 50, k.cst);
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        const auto &icms = n.nfe.Det[0].Imposto.ICMS;
        EXPECT_EQ(icms.CST, k.esperado);
        EXPECT_EQ(icms.vBC, k.propria ? M(100) : Currency());
        EXPECT_EQ(icms.vICMS, k.propria ? M(18) : Currency());
        EXPECT_EQ(icms.vFCP, k.propria ? M(2) : Currency());
        EXPECT_EQ(icms.vICMSDeson, k.desonerado ? M(18) : Currency());
        const auto &t = n.nfe.Total.ICMSTot;
        EXPECT_EQ(t.vICMS, k.propria ? M(18) : Currency());
        EXPECT_EQ(t.vICMSDeson, k.desonerado ? M(18) : Currency());
        EXPECT_EQ(icms.motDesICMS, k.desonerado ? base::mdiOutros : base::TpcnMotivoDesoneracaoICMS{});
        EXPECT_EQ(t.vFCP, k.propria ? M(2) : Currency());
        EXPECT_EQ(n.nfe.Det[0].Imposto.PIS.CST, base::pis01);
        EXPECT_EQ(n.nfe.Det[0].Imposto.PIS.vPIS, M(0.65));
        EXPECT_EQ(n.nfe.Det[0].Imposto.COFINS.vCOFINS, M(3));
        EXPECT_EQ(t.vPIS, M(0.65));
        EXPECT_EQ(t.vCOFINS, M(3));
    }
}

TEST(MontaNFCe, PagamentosPelasListasDeFormas) {
    CupomNFCe c;
    c.Item("1", 1, 100);
    c.e.Formas.Cheque = {"VALE DA CASA"};
    c.e.Formas.Outros = {"Vale da Casa"};
    c.e.Formas.Convenio = {"CONVENIO"};
    c.Pagamento("dinheiro", 50);
    c.Pagamento("vale da casa", 30);
    c.Pagamento("CONVENIO", 20);
    c.Pagamento("PIX DESCONHECIDO", 5);
    c.e.Troco = 5;
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    ASSERT_EQ(n.nfe.pag.Count(), 4u);
    EXPECT_EQ(n.nfe.pag[0].tPag, base::fpDinheiro);
    EXPECT_EQ(n.nfe.pag[1].tPag, base::fpOutro);
    EXPECT_EQ(n.nfe.pag[1].xPag, "vale da casa");
    EXPECT_EQ(n.nfe.pag[2].tPag, base::fpCreditoLoja);
    EXPECT_EQ(n.nfe.pag[3].tPag, base::fpDinheiro);
    EXPECT_EQ(n.nfe.pag[1].vPag, M(30));
    EXPECT_EQ(n.nfe.pag[0].tpIntegra, base::tiPagNaoIntegrado);
    EXPECT_EQ(n.nfe.pag.vTroco, M(5));
    EXPECT_EQ(n.m.ValorTroco, 5);
}

TEST(MontaNFCe, EntregaEmDomicilio) {
    CupomNFCe c;
    for (int i = 0; i < 4; ++i)
        c.Item("1", 1, 10);
    c.e.ModuloEntrega = true;
    c.e.ModuloValorFrete = M(10);
    c.e.Consumidor = {"529.982.247-25", "MARIA DA SILVA", "01310-200", "RUA AUGUSTA", "500",
                      "AP 12",          "CONSOLACAO",     "3550308",   "SAO PAULO"};
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    EXPECT_EQ(n.nfe.Ide.indPres, base::pcEntregaDomicilio);
    EXPECT_EQ(n.nfe.Ide.indIntermed, nfe::iiOperacaoSemIntermediador);
    EXPECT_EQ(n.nfe.Transp.modFrete, nfe::mfContaDestinatario);
    EXPECT_EQ(n.Campo(&nfe::TProd::vFrete), Ms({2.5, 2.5, 2.5, 2.5}));
    EXPECT_EQ(n.nfe.Total.ICMSTot.vFrete, M(10));
    EXPECT_EQ(n.nfe.Total.ICMSTot.vNF, M(50));
    EXPECT_EQ(n.nfe.Entrega.CNPJCPF, "52998224725");
    EXPECT_EQ(n.nfe.Entrega.xLgr, "RUA AUGUSTA");
    EXPECT_EQ(n.nfe.Entrega.cMun, 3550308);
    EXPECT_EQ(n.nfe.Entrega.UF, "SP");
    EXPECT_EQ(n.nfe.Transp.Transporta.CNPJCPF, "11222333000181");
    EXPECT_EQ(n.nfe.Transp.Transporta.xEnder, "AVENIDA PAULISTA");
    EXPECT_EQ(n.nfe.Dest.EnderDest.CEP, 1310200);
    // The freight's rounding remainder lands on the first item.
    CupomNFCe t;
    for (int i = 0; i < 3; ++i)
        t.Item("1", 1, 10);
    t.e.ModuloEntrega = true;
    t.e.ModuloValorFrete = M(10);
    Nota m(t);
    EXPECT_EQ(m.Campo(&nfe::TProd::vFrete), Ms({3.34, 3.33, 3.33}));
}

TEST(MontaNFCe, InformacoesAdicionais) {
    struct Caso {
        const char *uf;
        const char *crt;
        bool placa, modulo;
        std::string inicio;
    };
    const std::string rodape = "OBRIGADO PELA PREFERENCIA\r\n";
    const std::string web = "\r\nwww.zorvanatec.com.br";
    const std::string procon = "PROCON RJ: TEL 151 (Av. Rio Branco 25, 5o Andar, Centro). ALERJ: TEL "
                               "0800-0220008 (Rua 1o de Marco s/n, Praca XV).";
    const Caso casos[] = {
        {"SP", "3", false, false, rodape + web},
        {"RJ", "1", false, false, rodape + web},
        {"RJ", "3", false, false,
         "Tributos Aproximados\r\nFederal R$: 1,50 - Estadual R$: 2,00 - Municipal R$: 0,25\r\n\r\n" +
             procon + rodape + web},
        {"SP", "3", true, true,
         "Placa do Veiculo: ABC1D23\r\nKm Atual: 1500\r\nMotorista Atual: JOSE\r\n\r\n" + rodape +
             "Número do Pedido: 7" + web},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.uf) + k.crt);
        CupomNFCe c;
        c.e.Emitente.UF = k.uf;
        c.e.Emitente.CodMunicipioIBGE = std::string(k.uf) == "RJ" ? "3304557" : "3550308";
        c.e.Emitente.CRT = k.crt;
        c.ibpt["10063021"] = {6, 8, 1};
        c.Item("1", 1, 25);
        c.e.InformaPlaca = k.placa;
        c.e.Placa = "ABC1D23";
        c.e.Km = "1500";
        c.e.Motorista = "JOSE";
        c.e.ModuloAtivo = k.modulo;
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        EXPECT_EQ(n.nfe.InfAdic.infCpl, k.inicio);
        EXPECT_EQ(n.nfe.InfAdic.infAdFisco, "");
        EXPECT_DOUBLE_EQ(n.m.TributosFederais, 1.5);
        // vTotTrib comes from the product's national rate.
        EXPECT_EQ(n.nfe.Det[0].Imposto.vTotTrib, M(4.5));
        EXPECT_EQ(n.nfe.Total.ICMSTot.vTotTrib, M(4.5));
    }
}

TEST(MontaNFCe, IdentificacaoEmitenteEConsumidor) {
    CupomNFCe c;
    c.Item("1", 1, 1);
    c.e.Consumidor.CPF = "529.982.247-25";
    c.e.Consumidor.Nome = "MARIA";
    c.e.Consumidor.CodMunicipio = "abc";
    c.e.Ambiente = base::taProducao;
    Nota n(c, "000045");
    ASSERT_TRUE(n.ok) << n.log;
    const auto &ide = n.nfe.Ide;
    EXPECT_EQ(ide.nNF, 45);
    EXPECT_EQ(ide.modelo, 65);
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.natOp, "VENDA AO CONSUMIDOR FINAL");
    EXPECT_EQ(ide.tpAmb, base::taProducao);
    EXPECT_EQ(ide.tpImp, base::tiNFCe);
    EXPECT_EQ(ide.indPres, base::pcPresencial);
    EXPECT_EQ(n.nfe.Transp.modFrete, nfe::mfSemFrete);
    EXPECT_EQ(ide.dEmi, c.e.Agora);
    EXPECT_EQ(n.nfe.infNFe.Versao(), 4.0);
    EXPECT_EQ(n.nfe.Emit.IM, "123456");
    EXPECT_EQ(n.nfe.Emit.CNAE, "4711302");
    EXPECT_EQ(n.nfe.Emit.EnderEmit.fone, "1133334444");
    EXPECT_EQ(n.nfe.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(n.nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.nfe.Emit.CRT, base::crtRegimeNormal);
    EXPECT_EQ(n.nfe.Dest.CNPJCPF, "52998224725");
    EXPECT_EQ(n.nfe.Dest.indIEDest, base::inNaoContribuinte);
    EXPECT_EQ(n.nfe.Dest.EnderDest.cMun, 0);
    EXPECT_EQ(n.nfe.Dest.EnderDest.CEP, 0);
    EXPECT_EQ(n.nfe.Dest.EnderDest.UF, "SP");
    EXPECT_EQ(n.nfe.infRespTec.CNPJ, "11222333000181");
    EXPECT_EQ(n.nfe.infRespTec.email, "suporte@zorvanatec.com.br");
    EXPECT_FALSE(n.m.DetalheMascara);
    EXPECT_EQ(n.m.MascaraQtd, "###,###,###,##0.00");
}

TEST(MontaNFCe, CodigoNumericoChaveadoPeloSegredo) {
    // The same number and secret rebuild the same code; another secret gives another one; the code
    // is never one the layout refuses nor the number itself.
    EXPECT_EQ(CodigoNumericoNFCe(45, "a"), CodigoNumericoNFCe(45, "a"));
    EXPECT_NE(CodigoNumericoNFCe(45, "a"), CodigoNumericoNFCe(45, "b"));
    EXPECT_NE(CodigoNumericoNFCe(45, "a"), CodigoNumericoNFCe(46, "a"));
    for (int numero = 1; numero < 2000; ++numero) {
        const int c = CodigoNumericoNFCe(numero, "segredo");
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 99999998);
        ASSERT_TRUE(base::ValidarCodigoNumerico(c, numero)) << numero;
    }
    CupomNFCe c;
    c.Item("1", 1, 1);
    Nota n(c, "45");
    EXPECT_EQ(n.nfe.Ide.cNF, CodigoNumericoNFCe(45, "segredo-de-teste"));
}

TEST(MontaNFCe, FalhaRegistraCausaEMarcador) {
    CupomNFCe c;
    c.Item("1", 1, 1);
    c.Item("99", 1, 1);
    Nota n(c);
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.m.Marcador, 6);
    EXPECT_EQ(n.log, "Erro na geração da NFCE\rErro: Produto 99 não encontrado no estoque\r\n6");

    CupomNFCe u;
    u.e.Emitente.UF = "XX";
    Nota m(u);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.m.Marcador, 0);
}

// Every note the cases above build is a valid NF-e 4.00 once signed.
TEST(MontaNFCe, NotasValidasNoSchemaOficial) {
    zv::test::ValidadorNFCe validador;
    std::vector<std::unique_ptr<CupomNFCe>> cupons;
    auto novo = [&]() -> CupomNFCe & { return *cupons.emplace_back(std::make_unique<CupomNFCe>()); };
    {
        CupomNFCe &c = novo(); // normal regime, several CSTs, discount, surcharge, FCP, identified consumer
        c.produtos["1"].FcpPercent = 2;
        for (const char *cst : {"000", "010", "020", "030", "040", "050", "060", "070", "090", "041"})
            c.Item("1", 1.5, 9.99, cst);
        c.Item("4", 1, 3).Desconto = M(0.5);
        c.e.DescontoCupom = M(1.23);
        c.e.AcrescimoCupom = M(0.45);
        c.e.Consumidor.CPF = "529.982.247-25";
        c.e.Consumidor.Nome = "MARIA";
        c.Pagamento("DINHEIRO", 100);
        c.Pagamento("CARTAO CREDITO", 50);
        c.e.Troco = 10;
    }
    {
        CupomNFCe &c = novo(); // Simples Nacional, every CSOSN, anonymous consumer
        c.Simples();
        int i = 20;
        for (const char *csosn :
             {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900", "?"}) {
            const std::string cod = std::to_string(i++);
            c.Produto(cod, "7891000315507", csosn, 7);
            c.Item(cod, 2, 4.5);
        }
        c.Pagamento("DINHEIRO", 99);
    }
    {
        CupomNFCe &c = novo(); // home delivery in RJ with vehicle and order texts, a form in two lists
        c.e.Emitente.UF = "RJ";
        c.e.Emitente.CodMunicipioIBGE = "3304557";
        c.e.ModuloEntrega = true;
        c.e.ModuloValorFrete = M(7);
        c.e.ModuloAtivo = true;
        c.e.InformaPlaca = true;
        c.e.Placa = "ABC1D23";
        c.e.Consumidor = {"529.982.247-25", "MARIA DA SILVA", "20040-002",     "RUA DA ASSEMBLEIA", "10", "",
                          "CENTRO",         "3304557",        "RIO DE JANEIRO"};
        c.e.Formas.Cheque = {"VALE"};
        c.e.Formas.Outros = {"VALE"};
        c.Item("1", 1, 10);
        c.Item("2", 3, 1.99);
        c.Pagamento("VALE", 22.97);
        c.e.ConfereCasaDecimal = 1;
    }
    for (size_t i = 0; i < cupons.size(); ++i) {
        SCOPED_TRACE(i);
        Nota n(*cupons[i], std::to_string(100 + i));
        ASSERT_TRUE(n.ok) << n.log;
        EXPECT_EQ(validador.Erros(n.nfe), "");
    }
    // The check does look: a telephone too short for the layout is refused.
    Nota ruim(*cupons[0], "200");
    ruim.nfe.infRespTec.fone = "12";
    EXPECT_NE(validador.Erros(ruim.nfe).find("fone"), std::string::npos);
}

// The items' discounts and surcharges, written with two decimals, add up to the note's totals to the
// cent on tills of two and three decimals, and the note stays valid.
TEST(MontaNFCe, DescontoEAcrescimoDosItensSomamOTotal) {
    struct Caso {
        const char *nome;
        int confereCasaDecimal;
        std::vector<double> qtdes, precos;
        double descontoLinha; // on the first line
        double desconto, acrescimo;
    };
    const Caso casos[] = {
        {"tres itens, 3 casas", 1, {1, 1, 1}, {5.00, 5.00, 5.00}, 0, 0.10, 0},
        {"tres itens, 2 casas", 0, {1, 1, 1}, {5.00, 5.00, 5.00}, 0, 0.10, 0.10},
        {"sete itens", 1, {1, 1, 1, 1, 1, 1, 1}, {1.99, 1.99, 1.99, 1.99, 1.99, 1.99, 1.99}, 0, 1.00, 0.50},
        {"pesados, desconto de linha", 1, {0.333, 1.275, 0.5}, {12.99, 7.49, 3.33}, 0.015, 0.05, 0.07},
        {"desconto de tres casas", 1, {1, 1}, {2.50, 2.50}, 0, 0.105, 0.014},
        {"primeiro item pequeno", 1, {1, 1, 1, 1, 1, 1}, {0.01, 1, 1, 1, 1, 1}, 0, 0.09, 0.01},
    };
    zv::test::ValidadorNFCe validador;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCe cupom;
        for (size_t i = 0; i < c.precos.size(); ++i)
            cupom.Item("1", c.qtdes[i], c.precos[i]);
        cupom.e.Linhas[0].Desconto = M(c.descontoLinha);
        cupom.e.DescontoCupom = M(c.desconto);
        cupom.e.AcrescimoCupom = M(c.acrescimo);
        cupom.e.ConfereCasaDecimal = c.confereCasaDecimal;
        cupom.Pagamento("DINHEIRO", 100);
        Nota n(cupom);
        ASSERT_TRUE(n.ok) << n.log;
        Currency somaDesc, somaOutro;
        for (const auto &d : n.nfe.Det) {
            EXPECT_EQ(d->Prod.vDesc.Raw() % 100, 0) << d->Prod.vDesc.ToDouble();
            EXPECT_EQ(d->Prod.vOutro.Raw() % 100, 0) << d->Prod.vOutro.ToDouble();
            EXPECT_GE(d->Prod.vDesc, Currency());
            somaDesc += d->Prod.vDesc;
            somaOutro += d->Prod.vOutro;
        }
        const auto &t = n.nfe.Total.ICMSTot;
        EXPECT_EQ(somaDesc, t.vDesc);
        EXPECT_EQ(somaOutro, t.vOutro);
        EXPECT_EQ(t.vDesc.Raw() % 100, 0);
        EXPECT_EQ(t.vOutro.Raw() % 100, 0);
        EXPECT_NEAR(t.vDesc.ToDouble(), c.descontoLinha + c.desconto, 0.0051);
        EXPECT_NEAR(t.vOutro.ToDouble(), c.acrescimo, 0.0051);
        EXPECT_EQ(validador.Erros(n.nfe), "");
    }
}

// The note as the till writes it, read back: every total of ICMSTot is the sum of the same field over the
// items as written, vNF is what the items come to and what the customer pays, for every CST and CSOSN the
// till writes, on tills of two and three decimals, with discounts and a surcharge; the note is valid and
// the local authority accepts it.
TEST(MontaNFCe, TotaisEscritosSaoAsSomasDosItens) {
    const std::vector<std::string> csts = {"000", "010", "020", "030", "040",
                                           "050", "060", "070", "090", "041"};
    const std::vector<std::string> csosns = {"101", "102", "103", "201", "202", "203",
                                             "300", "400", "500", "900", "?"};
    struct Caso {
        const char *nome;
        bool simples;
        int confereCasaDecimal;
        std::vector<std::string> situacoes; // the line's CST or the product's CSOSN, one line each
        std::vector<double> qtdes, precos;  // taken in turn over the lines
        double descontoLinha;               // on the second line
        double desconto, acrescimo;
        int cstPisCofins;
        long long pago; // cents, worked out by hand
    };
    const std::vector<double> pesados = {0.333, 1.275, 2}, precos3 = {8.685, 2.899, 4.345};
    const Caso casos[] = {
        {"CST, 2 casas", false, 0, csts, {1, 2, 1.5}, {9.99, 4.5, 3.34}, 0.50, 1.23, 0.45, 1, 8071},
        {"CST, 3 casas", false, 1, csts, pesados, precos3, 0.015, 0.111, 0, 1, 4860},
        {"CSOSN, 2 casas", true, 0, csosns, {2, 1, 3}, {4.5, 7.77, 1.99}, 1.00, 0.10, 0.07, 1, 8396},
        {"CSOSN, 3 casas", true, 1, csosns, pesados, precos3, 0, 0, 0.008, 1, 5243},
        {"PIS e COFINS não tributados", false, 0, {"000", "020"}, {1}, {10.00, 5.55}, 0, 0, 0, 7, 1555},
        {"itens de 4,345", false, 1, {"000", "000"}, {1}, {4.345}, 0, 0, 0, 1, 869},
    };
    zv::test::ValidadorNFCe validador;
    std::vector<std::string> notas;
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        CupomNFCe c;
        if (k.simples)
            c.Simples();
        c.e.Emitente.CSTPIS = c.e.Emitente.CSTCOFINS = k.cstPisCofins;
        c.e.ConfereCasaDecimal = k.confereCasaDecimal;
        for (size_t i = 0; i < k.situacoes.size(); ++i) {
            const std::string &s = k.situacoes[i];
            const std::string codigo = std::to_string(50 + i);
            NFCeProduto &p = c.Produto(codigo, "", k.simples ? s : "102", k.simples ? 7 : 18);
            p.FcpPercent = k.simples ? 0 : 2;
            p.PredBC = s == "020" || s == "070" ? 33.33 : s == "900" ? 41.67 : 0;
            c.Item(codigo, k.qtdes[i % k.qtdes.size()], k.precos[i % k.precos.size()], k.simples ? "000" : s);
        }
        c.e.Linhas[1].Desconto = M(k.descontoLinha);
        c.e.DescontoCupom = M(k.desconto);
        c.e.AcrescimoCupom = M(k.acrescimo);
        c.Pagamento("DINHEIRO", 100);
        c.e.Troco = Currency::FromRaw((10000 - k.pago) * 100);
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        const std::string xml = XmlNFCeNaoAssinado(n.nfe);
        const zv::test::NotaEscrita nota(xml);
        const struct {
            const char *total, *itens;
        } somas[] = {
            {"vBC", "n:imposto/n:ICMS/*/n:vBC"},
            {"vICMS", "n:imposto/n:ICMS/*/n:vICMS"},
            {"vICMSDeson", "n:imposto/n:ICMS/*/n:vICMSDeson"},
            {"vFCP", "n:imposto/n:ICMS/*/n:vFCP"},
            {"vBCST", "n:imposto/n:ICMS/*/n:vBCST"},
            {"vST", "n:imposto/n:ICMS/*/n:vICMSST"},
            {"vProd", "n:prod/n:vProd"},
            {"vFrete", "n:prod/n:vFrete"},
            {"vSeg", "n:prod/n:vSeg"},
            {"vDesc", "n:prod/n:vDesc"},
            {"vOutro", "n:prod/n:vOutro"},
            {"vPIS", "n:imposto/n:PIS/*/n:vPIS"},
            {"vCOFINS", "n:imposto/n:COFINS/*/n:vCOFINS"},
            {"vTotTrib", "n:imposto/n:vTotTrib"},
        };
        for (const auto &s : somas)
            EXPECT_EQ(nota.Total(s.total), nota.SomaItens(s.itens)) << s.total;
        const long long vNF = nota.Total("vNF");
        EXPECT_EQ(vNF, nota.Total("vProd") - nota.Total("vDesc") + nota.Total("vOutro"));
        EXPECT_EQ(vNF, k.pago);
        EXPECT_EQ(nota.Centavos("sum(//n:detPag/n:vPag) - number(//n:pag/n:vTroco)"), vNF);
        EXPECT_EQ(validador.Erros(n.nfe), "");
        notas.push_back(xml);
    }
    EXPECT_EQ(zv::test::RegrasDaAutoridade(notas), std::vector<int>(notas.size(), 0));
}

namespace {

// The note with the first field `tag` after `secao` moved by a number of cents.
std::string Somar(std::string xml, const std::string &secao, const std::string &tag, long long centavos) {
    const size_t inicio = xml.find("<" + tag + ">", xml.find(secao));
    if (inicio == std::string::npos)
        throw std::runtime_error("sem " + tag + " após " + secao);
    const size_t valor = inicio + tag.size() + 2, fim = xml.find('<', valor);
    const long long atual = std::llround(std::stod(xml.substr(valor, fim - valor)) * 100) + centavos;
    char texto[32];
    std::snprintf(texto, sizeof texto, "%lld.%02lld", atual / 100, atual % 100);
    return xml.replace(valor, fim - valor, texto);
}

std::string Trocar(std::string xml, const std::string &de, const std::string &para) {
    const size_t i = xml.find(de);
    if (i == std::string::npos)
        throw std::runtime_error("sem " + de);
    return xml.replace(i, de.size(), para);
}

} // namespace

// The local authority refuses a note whose totals are not the sums of its items, whose total is not what
// they come to, or whose payments do not pay it; a note that keeps the rules passes.
TEST(AutoridadeLocal, RegrasDeTotaisEPagamentos) {
    CupomNFCe c;
    c.produtos["1"].FcpPercent = 2;
    c.produtos["1"].PredBC = 33.33;
    c.Item("1", 1.5, 9.98, "020");
    c.Item("2", 2, 4.5, "000").Desconto = M(0.5);
    c.e.AcrescimoCupom = M(0.45);
    c.Pagamento("DINHEIRO", 100);
    c.e.Troco = Currency::FromRaw((10000 - 2392) * 100);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    const std::string xml = XmlNFCeNaoAssinado(n.nfe);
    ASSERT_EQ(zv::test::NotaEscrita(xml).Total("vNF"), 2392);
    ASSERT_EQ(zv::test::RegraDaAutoridade(xml), 0);
    const std::string tot = "<ICMSTot>", item = "<det ";
    const struct {
        const char *nome;
        std::string nota;
        int cStat;
    } casos[] = {
        {"vBC", Somar(xml, tot, "vBC", 1), 531},
        {"vICMS", Somar(xml, tot, "vICMS", -1), 532},
        {"vFCP", Somar(xml, tot, "vFCP", 1), 861},
        {"vBCST", Somar(xml, tot, "vBCST", 1), 533},
        {"vST", Somar(xml, tot, "vST", 1), 534},
        {"vProd", Somar(xml, tot, "vProd", 1), 564},
        {"vFrete", Somar(xml, tot, "vFrete", 1), 535},
        {"vSeg", Somar(xml, tot, "vSeg", 1), 536},
        {"vDesc", Somar(xml, tot, "vDesc", 1), 537},
        {"vPIS", Somar(xml, tot, "vPIS", 1), 602},
        {"vCOFINS", Somar(xml, tot, "vCOFINS", 1), 603},
        {"vOutro", Somar(xml, tot, "vOutro", -1), 604},
        {"vNF", Somar(xml, tot, "vNF", 1), 610},
        {"desoneração deduzida",
         Trocar(xml, "</motDesICMS>", "</motDesICMS><indDeduzDeson>1</indDeduzDeson>"), 610},
        {"vTotTrib", Somar(xml, tot, "vTotTrib", 1), 685},
        {"vProd do item", Somar(xml, item, "vProd", 2), 629},
        {"vProd do item, um centavo", Somar(xml, item, "vProd", 1), 564},
        {"pagamento menor", Somar(xml, "<pag>", "vPag", -(10000 - 2392) - 1), 865},
        {"sem troco", Trocar(xml, "<vTroco>76.08</vTroco>", ""), 866},
        {"troco errado", Somar(xml, "<pag>", "vTroco", 1), 869},
        {"troco sem dinheiro", Trocar(xml, "<tPag>01</tPag>", "<tPag>99</tPag><xPag>VALE</xPag>"), 867},
        {"troco maior que o dinheiro",
         Trocar(xml, "<tPag>01</tPag><vPag>100.00</vPag>",
                "<tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>99</tPag><xPag>VALE</xPag>"
                "<vPag>50.00</vPag>"),
         867},
        {"sem pagamento com valor", Trocar(xml, "<tPag>01</tPag>", "<tPag>90</tPag>"), 904},
        {"veículo",
         Trocar(Trocar(xml, "<idDest>1</idDest>", "<idDest>2</idDest>"), "</modFrete>",
                "</modFrete><veicTransp><placa>ABC1234</placa></veicTransp>"),
         868},
    };
    std::vector<std::string> notas;
    for (const auto &k : casos)
        notas.push_back(k.nota);
    const std::vector<int> regras = zv::test::RegrasDaAutoridade(notas);
    ASSERT_EQ(regras.size(), notas.size());
    for (size_t i = 0; i < notas.size(); ++i)
        EXPECT_EQ(regras[i], casos[i].cStat) << casos[i].nome;
}

// A PIX form (of the "others" kind) goes out with the layout's own code for instant payment, without a
// description; any other form of that kind stays "99" with its name.
TEST(MontaNFCe, PixComOCodigoDoLeiaute) {
    CupomNFCe c;
    c.Item("1", 1, 30);
    c.e.Formas.Outros = {"PIX", "Pix - Banco", "PIXBET", "VALE"};
    c.Pagamento("pix", 10);
    c.Pagamento("PIX - BANCO", 10);
    c.Pagamento("PIXBET", 5);
    c.Pagamento("VALE", 5);
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    const std::string xml = XmlNFCeNaoAssinado(n.nfe);
    EXPECT_NE(xml.find("<detPag><tPag>17</tPag><vPag>10.00</vPag></detPag><detPag><tPag>17</tPag><vPag>10.00"
                       "</vPag></detPag><detPag><tPag>99</tPag><xPag>PIXBET</xPag>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(zv::test::ValidadorNFCe().Erros(n.nfe), "");
    EXPECT_EQ(zv::test::RegraDaAutoridade(xml), 0);
}

// Weighed items of a cent or less at a three-decimal till: each item is written as a cent while the coupon
// costs less (three of 0,005 are 0,015, paid 0,02). The note's total is what is paid exactly, the cents left
// over taken off items that can lose them, none worth less than nothing; the authority accepts it.
TEST(MontaNFCe, CentavosQueSobramSaemDosItensPequenos) {
    struct Caso {
        const char *nome;
        int itens;
        double qtde, preco;
        long long pago; // cents: the items' sum at three decimals, rounded to cents
    };
    const Caso casos[] = {
        {"um de 0,005", 1, 0.001, 5, 1},
        {"tres de 0,005", 3, 0.001, 5, 2},
        {"cinco de 0,005", 5, 0.001, 5, 3},
        {"quatro de 0,0125", 4, 0.001, 12.5, 5},
    };
    zv::test::ValidadorNFCe validador;
    std::vector<std::string> notas;
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        CupomNFCe c;
        c.e.ConfereCasaDecimal = 1;
        for (int i = 0; i < k.itens; ++i)
            c.Item("1", k.qtde, k.preco);
        c.Pagamento("DINHEIRO", static_cast<double>(k.pago) / 100);
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        for (const auto &d : n.nfe.Det) {
            EXPECT_GE(d->Prod.vDesc, Currency());
            EXPECT_LE(d->Prod.vDesc, d->Prod.vProd);
        }
        const std::string xml = XmlNFCeNaoAssinado(n.nfe);
        EXPECT_EQ(zv::test::NotaEscrita(xml).Total("vNF"), k.pago);
        EXPECT_EQ(validador.Erros(n.nfe), "");
        notas.push_back(xml);
    }
    EXPECT_EQ(zv::test::RegrasDaAutoridade(notas), std::vector<int>(notas.size(), 0));
}

// The coupon's discount is shared per item; an item worth less than its share (a bag of 0,50) keeps a cent
// and what it could not take goes to the items with room, so no item ends worth less than nothing while
// the note's discount and total stay the coupon's.
TEST(MontaNFCe, DescontoDoCupomNaoPassaDoItem) {
    struct Caso {
        const char *nome;
        int confereCasaDecimal;
        std::vector<double> precos;
        double desconto;
        long long pago; // cents
    };
    const Caso casos[] = {
        {"sacola primeiro", 0, {0.50, 10.00}, 2.00, 850},
        {"sacola no meio", 0, {10.00, 0.50, 3.00}, 6.00, 750},
        {"duas pequenas", 0, {0.10, 0.20, 50.00}, 30.00, 2030},
        {"3 casas", 1, {0.455, 12.345}, 4.00, 880},
    };
    zv::test::ValidadorNFCe validador;
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        CupomNFCe c;
        c.e.ConfereCasaDecimal = k.confereCasaDecimal;
        for (double preco : k.precos)
            c.Item("1", 1, preco);
        c.e.DescontoCupom = M(k.desconto);
        c.Pagamento("DINHEIRO", static_cast<double>(k.pago) / 100);
        Nota n(c);
        ASSERT_TRUE(n.ok) << n.log;
        for (const auto &d : n.nfe.Det) {
            EXPECT_GT(d->Prod.vProd - d->Prod.vDesc, Currency()) << d->Prod.nItem;
            EXPECT_GE(d->Prod.vDesc, Currency()) << d->Prod.nItem;
        }
        const std::string xml = XmlNFCeNaoAssinado(n.nfe);
        const zv::test::NotaEscrita nota(xml);
        EXPECT_EQ(nota.Total("vNF"), k.pago);
        EXPECT_EQ(nota.Total("vDesc"), nota.SomaItens("n:prod/n:vDesc"));
        EXPECT_EQ(validador.Erros(n.nfe), "");
        EXPECT_EQ(zv::test::RegraDaAutoridade(xml), 0);
    }
}

// CST 080 has no ICMS group in the layout: the emission refuses the note naming the item and what to do
// (under the Simples the CSOSN decides, and the item passes); the receipt, which no authority reads, still
// writes a note the schema accepts.
TEST(MontaNFCe, Cst080SemGrupoNoLeiaute) {
    CupomNFCe c;
    c.Item("1", 1, 10, "000");
    c.Item("2", 2, 5, "080");
    c.Pagamento("DINHEIRO", 20);
    EXPECT_EQ(ItemSemGrupoICMS(c.e), "Item 2 (2 - PRODUTO 2): CST 080 não existe na NFC-e.\rCorrija a "
                                     "tributação do produto no cadastro ou cancele o item.");
    Nota n(c);
    ASSERT_TRUE(n.ok) << n.log;
    EXPECT_EQ(zv::test::ValidadorNFCe().Erros(n.nfe), "");

    c.e.Linhas[1].Cancelado = true;
    EXPECT_EQ(ItemSemGrupoICMS(c.e), "");
    c.e.Linhas[1].Cancelado = false;
    c.Simples();
    EXPECT_EQ(ItemSemGrupoICMS(c.e), "");
}
