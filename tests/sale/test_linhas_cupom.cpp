/*
 * Pins the exact text of the coupon's lines, where every blank counts because the columns line up
 * by character position. Header, item, discount and surcharge lines are compared whole, and the
 * totalizer code is checked against a stand-alone rate table.
 */
#include "sale/LinhasCupom.h"

#include <gtest/gtest.h>

using namespace zv::sale;

TEST(LinhasCupom, Cabecalho) {
    const auto linhas = LinhasCabecalhoCupom(QDate(2026, 12, 14), QTime(9, 5, 7), "123", false);
    ASSERT_EQ(linhas.size(), 5u);
    EXPECT_EQ(linhas[0], "14/12/2026  09:05:07                         COO: 000123");
    EXPECT_EQ(linhas[1], std::string(62, '-'));
    EXPECT_EQ(linhas[2], "<B><FONT size=\"12\">             CUPOM FISCAL</FONT></B>");
    EXPECT_EQ(linhas[3], "ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ");
    EXPECT_EQ(linhas[4], linhas[1]);
    // The stock flag adds the ESTQ heading at the end of the titles.
    EXPECT_EQ(LinhasCabecalhoCupom(QDate(2026, 12, 14), QTime(9, 5), "000123", true)[3],
              "ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ESTQ");
}

TEST(LinhasCupom, LinhaDoItem) {
    DadosLinhaItem d;
    d.item = 3;
    d.codigo = 123;
    d.descricao = "FEIJÃO PRETO TIPO 1 1KG"; // longer than 15: cut on the line
    d.unidade = "KG";
    d.quantidadeTexto = "1,234";
    d.unitario = 10;
    d.total = 12.34;
    d.estoque = 1500.5;
    // The cut at 15 counts characters: in UTF-8 the "Ã" takes two bytes, so a cut by bytes would
    // lose the final "I". With stock off, its eight columns stay blank and the line keeps its
    // width.
    EXPECT_EQ(LinhaItem(d, "########0.00", 2),
              "0003 000123 FEIJÃO PRETO TI KG    1,234   10,00   12,34        ");
    d.exibeEstoque = true;
    EXPECT_EQ(LinhaItem(d, "########0.00", 2),
              "0003 000123 FEIJÃO PRETO TI KG    1,234   10,00   12,34 1500,50");
    d.unidade = "UNID";
    d.descricao = "PAO";
    d.exibeEstoque = false;
    d.quantidadeTexto = "1234567890,5"; // wider than 9: its left part stays
    // The unit is cut to two characters, and a full quantity column leaves no blank after it.
    EXPECT_EQ(LinhaItem(d, "########0.000", 3),
              "0003 000123 PAO             UN123456789  10,000  12,340        ");
}

TEST(LinhasCupom, DescontoEAcrescimo) {
    // 0.50 per unit on 3 units.
    EXPECT_EQ(LinhaDescontoItem(1.5, "###,###,##0.00", 2),
              "<i><FONT color=\"#FF0000\">            Desconto em R$               -1,50</i></FONT>");
    // The surcharge prints unsigned, while the discount, also passed as a positive amount, gets a
    // minus sign. Both amounts end in the same column.
    EXPECT_EQ(LinhaAcrescimoItem(1234.5, "###,###,##0.00", 2),
              "<i><FONT color=\"#0000FF\">            Acréscimo em R$           1.234,50</i></FONT>");
}

TEST(LinhasCupom, CodigoTotalizador) {
    const auto tabela = [](double aliquota) {
        return aliquota == 18 ? std::string("T01") : std::string("N1");
    };
    struct Case {
        const char *cst;
        double aliquota;
        const char *codigo;
    };
    // The CST is looked at before the rate: "060" at 18 gives F1, though the table would say T01.
    // "ISS" writes its rate in hundredths on four digits, 5 becoming 0500.
    const Case cases[] = {
        {"060", 18, "F1"}, {"010", 18, "F1"},     {"070", 0, "F1"},   {"040", 0, "I1"},
        {"030", 0, "I1"},  {"041", 0, "N1"},      {"050", 0, "N1"},   {"051", 0, "N1"},
        {"090", 0, "N1"},  {"ISS", 5, "01S0500"}, {"000", 18, "T01"}, {"020", 7, "N1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(CodigoTotalizador(c.cst, c.aliquota, tabela), c.codigo);
    }
}
