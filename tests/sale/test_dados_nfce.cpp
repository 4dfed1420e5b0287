// What the NFC-e build reads of the till's tables, and what it takes from the sale instead.

#include "sale/FakesVenda.h"

#include "app/BancoTeste.h"
#include "app/VariaveisModulo.h"
#include "fiscal/base/texto.h"
#include "sale/Cupom.h"
#include "sale/DadosNFCe.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/ProductRepository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

// The products and the tax rows of their NCMs read together give what reading them apart gives (the tax
// row looked up by the NCM's digits), whatever form the stored NCM has.
TEST(DadosNFCe, ProdutosComIbptComoLidosEmSeparado) {
    test::BancoTeste b;
    struct Produto {
        const char *codigo;
        const char *ncm; // nullptr: NULL
    };
    const Produto produtos[] = {
        {"1", "22030000"},   // digits, with its tax row
        {"2", "2203.00.00"}, // dotted: its tax row by the digits
        {"3", "84713012"},   // digits, no tax row
        {"4", nullptr},      // no NCM
        {"5", ""},           // empty NCM
        {"6", "22030000"},   // the same NCM twice
        {"7", "0402 10 10"}, // spaces
    };
    for (const auto &p : produtos)
        b.Sql(std::string("INSERT INTO ESTOQUE (CODIGO, NOME, NCM, PRECO_VENDA, SITUACAO, IAT, IPPT, "
                          "FCP_PERCENT, SEM_GTIN, ALIQNACIONAL, PRED_BC) VALUES ('") +
              p.codigo + "', 'PRODUTO " + p.codigo + "', " +
              (p.ncm ? "'" + std::string(p.ncm) + "'" : "NULL") + ", 1, 0, 'A', 'T', 0, 0, 0, 0)");
    b.Sql("INSERT INTO IBPT_ALIQUOTAS (NCM, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL) VALUES ('22030000', 13.45, "
          "18, 0)");
    b.Sql(
        "INSERT INTO IBPT_ALIQUOTAS (NCM, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL) VALUES ('04021010', 4.2, 7, "
        "1.5)");
    const std::vector<std::string> codigos{"1", "2", "3", "4", "5", "6", "7", "99"};

    const ProdutosNFCe juntos = LerProdutosEIbptsNFCe(*b.conexao, codigos);
    const auto apartados = LerProdutosNFCe(*b.conexao, codigos);
    std::vector<std::string> ncms;
    for (const auto &[codigo, p] : apartados)
        ncms.push_back(base::ExtrairDigitos(p.NCM));
    const auto ibpts = LerIbptsNFCe(*b.conexao, ncms);

    ASSERT_EQ(juntos.produtos.size(), apartados.size());
    EXPECT_EQ(juntos.produtos.count("99"), 0u);
    for (const auto &[codigo, p] : apartados) {
        SCOPED_TRACE(codigo);
        ASSERT_EQ(juntos.produtos.count(codigo), 1u);
        EXPECT_EQ(juntos.produtos.at(codigo).NCM, p.NCM);
        EXPECT_EQ(juntos.produtos.at(codigo).Nome, p.Nome);
        const std::string ncm = base::ExtrairDigitos(p.NCM);
        EXPECT_EQ(juntos.ncmsConsultados.count(ncm), 1u);
        ASSERT_EQ(juntos.ibpts.count(ncm), ibpts.count(ncm));
        if (ibpts.count(ncm)) {
            EXPECT_DOUBLE_EQ(juntos.ibpts.at(ncm).AliqNac, ibpts.at(ncm).AliqNac);
            EXPECT_DOUBLE_EQ(juntos.ibpts.at(ncm).AliqEstadual, ibpts.at(ncm).AliqEstadual);
            EXPECT_DOUBLE_EQ(juntos.ibpts.at(ncm).AliqMunicipal, ibpts.at(ncm).AliqMunicipal);
        }
    }
    EXPECT_EQ(juntos.ibpts.size(), 2u); // 22030000 and 04021010
    EXPECT_DOUBLE_EQ(juntos.ibpts.at("22030000").AliqNac, 13.45);
}

void ExpectMesmoProduto(const NFCeProduto &a, const NFCeProduto &b) {
    EXPECT_EQ(a.Codigo, b.Codigo);
    EXPECT_EQ(a.Nome, b.Nome);
    EXPECT_EQ(a.CodBarra, b.CodBarra);
    EXPECT_EQ(a.NCM, b.NCM);
    EXPECT_EQ(a.CST, b.CST);
    EXPECT_DOUBLE_EQ(a.AliqNacional, b.AliqNacional);
    EXPECT_EQ(a.CSOSN, b.CSOSN);
    EXPECT_EQ(a.CEST, b.CEST);
    EXPECT_EQ(a.CFOP, b.CFOP);
    EXPECT_EQ(a.Unidade, b.Unidade);
    EXPECT_DOUBLE_EQ(a.FcpPercent, b.FcpPercent);
    EXPECT_EQ(a.CBenef, b.CBenef);
    EXPECT_EQ(a.SemGtin, b.SemGtin);
    EXPECT_DOUBLE_EQ(a.PredBC, b.PredBC);
}

// The product the scan reads carries the same fiscal columns the note would read of the stock, filled
// or NULL, whichever way the product was found.
TEST(DadosNFCe, ProdutoDaBuscaComoONotaOLe) {
    test::BancoTeste b;
    b.Sql("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, NCM, CST, ALIQNACIONAL, CSOSN, CEST, "
          "CFOP, "
          "UNIDADE, FCP_PERCENT, C_BENEF, SEM_GTIN, PRED_BC, PRECO_VENDA, SITUACAO, IAT, IPPT) VALUES ('41', "
          "'CERVEJA LATA', '7891000000417', 'CERV-41', '2203.00.00', '060', 13.45, '500', '0302100', '5405', "
          "'LT', 2.5, ' RJ850001 ', 1, 33.333, 4.99, 0, 'A', 'T')");
    b.Sql(
        "INSERT INTO ESTOQUE (CODIGO, NOME, PRECO_VENDA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES "
        "('42', 'SEM FISCAIS', 1, 0, 'A', 'T', 0, 0)");
    ProductRepository repo(*b.conexao);
    const std::pair<const char *, std::optional<ProdutoEstoque>> achados[] = {
        {"codigo", repo.PorCodigo("41")},
        {"codigo com zeros", repo.PorCodigo("0041")},
        {"barras", repo.PorCodBarra("7891000000417")},
        {"referencia", repo.PorReferencia("CERV-41")},
        {"nome", repo.PorNome("CERVEJA").primeiro},
        {"referencia e barras", repo.PorReferenciaECodBarra("7891000000417").porCodBarra},
        {"sem fiscais", repo.PorCodigo("42")},
    };
    for (const auto &[como, p] : achados) {
        SCOPED_TRACE(como);
        ASSERT_TRUE(p && p->fiscal);
        const auto nota = LerProdutoNFCe(*b.conexao, p->CODIGO);
        ASSERT_TRUE(nota);
        ExpectMesmoProduto(*p->fiscal, *nota);
    }
    EXPECT_EQ(repo.PorCodigo("41")->fiscal->CBenef, "RJ850001");
}

// The note takes each item's product as the scan left it on the item, even when the stock changed or lost
// it since; an item without it (restored after a stop) has its product read from the stock. The tax rows
// are read by the NCM's digits either way. The current item keeps the scan's product only for its own code.
TEST(DadosNFCe, NotaComOProdutoQueOItemTraz) {
    test::SessaoTeste t;
    t.b.Sql("INSERT INTO ESTOQUE (CODIGO, NOME, NCM, CFOP, PRECO_VENDA, SITUACAO, IAT, IPPT, FCP_PERCENT, "
            "SEM_GTIN) VALUES ('61', 'MUDOU NO ESTOQUE', '84713012', '5102', 1, 0, 'A', 'T', 0, 0)");
    t.b.Sql("INSERT INTO ESTOQUE (CODIGO, NOME, NCM, CFOP, PRECO_VENDA, SITUACAO, IAT, IPPT, FCP_PERCENT, "
            "SEM_GTIN) VALUES ('62', 'SO NO ESTOQUE', '0402 10 10', '5102', 1, 0, 'A', 'T', 0, 0)");
    t.b.Sql(
        "INSERT INTO IBPT_ALIQUOTAS (NCM, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL) VALUES ('22030000', 13.45, "
        "18, 0)");
    t.b.Sql(
        "INSERT INTO IBPT_ALIQUOTAS (NCM, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL) VALUES ('04021010', 4.2, 7, "
        "1.5)");
    auto s = t.NovaSessao();

    auto lido = [](const char *codigo, const char *ncm) {
        auto p = std::make_shared<NFCeProduto>();
        p->Codigo = codigo;
        p->Nome = "DA VENDA";
        p->NCM = ncm;
        p->CFOP = "5405";
        return p;
    };
    ItemEntrada v;
    v.codigo = 61;
    v.fiscal = lido("61", "2203.00.00");
    Cupom cupom;
    cupom.itens.push_back(ItemDaEntrada(v, 1, 0));
    v.codigo = 62; // handed over with another product's fiscal columns
    cupom.itens.push_back(ItemDaEntrada(v, 2, 0));
    EXPECT_FALSE(cupom.itens.back().fiscal);
    v.codigo = 63; // gone from the stock since the scan
    v.fiscal = lido("63", "84713012");
    cupom.itens.push_back(ItemDaEntrada(v, 3, 0));
    for (auto &i : cupom.itens)
        i.quantidade = 1, i.unitario = i.total = base::Currency(1);

    const NFCeEntrada e = EntradaNFCe(cupom, AjustesDaVenda(s->contexto(), s->emissao), s->conexao());
    ASSERT_EQ(e.Linhas.size(), 3u);
    const auto p61 = e.Produto("61"), p62 = e.Produto("62"), p63 = e.Produto("63");
    ASSERT_TRUE(p61 && p62 && p63);
    EXPECT_EQ(p61->NCM, "2203.00.00");
    EXPECT_EQ(p61->CFOP, "5405");
    EXPECT_EQ(p62->NCM, "0402 10 10");
    EXPECT_EQ(p62->CFOP, "5102");
    EXPECT_EQ(p63->NCM, "84713012");
    const auto cerveja = e.Ibpt("22030000"), leite = e.Ibpt("04021010");
    ASSERT_TRUE(cerveja && leite);
    EXPECT_DOUBLE_EQ(cerveja->AliqNac, 13.45);
    EXPECT_DOUBLE_EQ(leite->AliqMunicipal, 1.5);
    EXPECT_FALSE(e.Ibpt("84713012"));
}

} // namespace
} // namespace zv::sale
