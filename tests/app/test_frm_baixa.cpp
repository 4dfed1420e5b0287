/*
 * Drives the stock write-off form against a test database and checks both what it shows and what
 * it stores. A fixture seeds one counter row at 41 and two products; barcodes then go in through
 * the keyboard, or straight to the form's method, and the tests read back the rows and the
 * counter. Each recorded reading takes the counter's number as its key and leaves the counter one
 * higher.
 */
#include "BancoTeste.h"

#include "app/Frm_Baixa.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using zv::app::TFrm_Baixa;
using zv::platform::db::Query;
using zv::test::BancoTeste;

namespace {

struct Baixa {
    BancoTeste b;
    Baixa() {
        b.Sql("INSERT INTO SEQUENCIA (NUMERO, PRODUTO, BAIXA) VALUES ('1', 1, 41)");
        // The second barcode, 789, is a prefix of this one, so a lookup by prefix could pick the
        // wrong product.
        b.Sql("INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, IAT, IPPT, SITUACAO, "
              "FCP_PERCENT, SEM_GTIN) VALUES ('7', '7891000100103', 'CAFE 500G', 'UN', 12.5, '1', '1', 0, 0, "
              "0)");
        b.Sql("INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, IAT, IPPT, SITUACAO, "
              "FCP_PERCENT, SEM_GTIN) VALUES ('1234567', '789', 'ARROZ', 'KG', 5, '1', '1', 0, 0, 0)");
    }
    std::vector<std::string> Linhas() {
        // In SQL a NULL operand makes the whole concatenation NULL, so a row with an unfilled
        // column comes back as an empty string. The order is textual: it follows the numbers only
        // while they have equal digits.
        Query q(*b.conexao,
                "SELECT CODBAIXA || '|' || CODPRODUTO || '|' || PRODUTO || '|' || UNIDADE || '|' || "
                "QTDE || '|' || UNITARIO || '|' || TOTAL || '|' || EX FROM BAIXA_ITENS ORDER BY CODBAIXA");
        q.exec();
        std::vector<std::string> r;
        while (q.next())
            r.push_back(q.value(0).toString().toStdString());
        return r;
    }
    long long Contador() {
        Query q(*b.conexao, "SELECT BAIXA FROM SEQUENCIA");
        q.exec();
        q.next();
        return q.inteiro("BAIXA");
    }
};

// Return submits the reading; the next one relies on the form having emptied the field, since the
// keys add to its text.
void Ler(TFrm_Baixa &f, const char *barra) {
    QTest::keyClicks(f.ed_barra, barra);
    QTest::keyClick(f.ed_barra, Qt::Key_Return);
}

} // namespace

TEST(Frm_Baixa, DuasLeiturasGravamDuasLinhasNumeradas) {
    Baixa t;
    TFrm_Baixa f(*t.b.conexao);
    f.show();
    Ler(f, "7891000100103");
    Ler(f, "7891000100103");
    Ler(f, "789");
    // Code 7 is stored padded to six digits, while 1234567 keeps its seven.
    const std::vector<std::string> esperado = {
        "41/PBE|000007|CAFE 500G|UN|1.000000000000000|12.50000000000000|"
        "12.50000000000000|0",
        "42/PBE|000007|CAFE 500G|UN|1.000000000000000|12.50000000000000|"
        "12.50000000000000|0",
        "43/PBE|1234567|ARROZ|KG|1.000000000000000|5.000000000000000|"
        "5.000000000000000|0"};
    EXPECT_EQ(t.Linhas(), esperado);
    EXPECT_EQ(t.Contador(), 44);
    EXPECT_EQ(f.ed_barra->text(), "");
    EXPECT_EQ(f.grid1->model()->rowCount(), 3);
}

TEST(Frm_Baixa, CodigoDesconhecidoNaoGravaNada) {
    Baixa t;
    TFrm_Baixa f(*t.b.conexao);
    f.show();
    Ler(f, "000");
    EXPECT_EQ(f.lbl_prod->text(), "Produto 000 não encontrado.");
    EXPECT_TRUE(t.Linhas().empty());
    EXPECT_EQ(t.Contador(), 41);
}

// With 41/PBE taken, the reading moves on to 42 and leaves the counter at 43.
TEST(Frm_Baixa, NumeroJaUsadoNaoBloqueiaAsBaixas) {
    Baixa t;
    t.b.Sql("INSERT INTO BAIXA_ITENS (CODBAIXA, CODPRODUTO, QTDE, EX) VALUES ('41/PBE', '000001', 1, 0)");
    TFrm_Baixa f(*t.b.conexao);
    EXPECT_TRUE(f.RegistrarBaixa("7891000100103"));
    EXPECT_EQ(t.Linhas().back().substr(0, 13), "42/PBE|000007");
    EXPECT_EQ(t.Contador(), 43);
}
