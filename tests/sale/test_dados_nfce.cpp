// What the NFC-e build reads of the till's tables.

#include "app/BancoTeste.h"
#include "fiscal/base/texto.h"
#include "sale/DadosNFCe.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace zv::sale
