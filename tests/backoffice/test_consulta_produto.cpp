// The product search, the price check with its stock panel and the price table, as the operator uses
// them: keys in the windows, rows of an embedded database.

#include "ConsultaTeste.h"

#include "backoffice/ConsultaProduto.h"
#include "backoffice/frmConsulta_Estoque.h"
#include "backoffice/frmPreco_consulta.h"
#include "backoffice/frmProduto_consulta.h"
#include "backoffice/frmtabela_preco.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zv::backoffice {
namespace {

using test::Digita;
using test::Tecla;

// Fixture for the tests below. Its rows collide on purpose: product 2's name begins with product
// 1's barcode, and product 4's barcode equals product 5's code. A search that tries its fields in
// the wrong order therefore returns a different row. Changing a row here can quietly void a case
// in the search table.
struct Produtos : test::ConsultaTeste {
    Produtos() {
        produto("1", "7891234567891", "ACUCAR CRISTAL", "R1");
        produto("2", "555", "7891234567891 BRINDE", "R2");
        produto("3", "556", "CAFE", "7891234567890-A");
        produto("4", "1234567", "FEIJAO", "R4");
        produto("1234567", "557", "ARROZ", "R5");
        produto("7654321", "558", "MACARRAO", "R6");
        produto("8", "559", "ACUCAR MASCAVO", "R8", 1); // not for sale
        produto("9", "560", "DESCONTO 10% OFF", "R9");
        produto("10", "561", "OLEO D'OLIVA", "R10");
        // The promotion test takes this same day as its "today", so the two dates must change
        // together.
        b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    }

    // The codes of the grid's rows after the operator typed `texto` and pressed Enter.
    std::vector<std::string> pesquisar(TfrmProduto_consulta &w, const std::string &texto) {
        // A search with hits leaves the focus on the grid. Without this line the next text would
        // be typed there instead of into the field.
        w.ed_barra->setFocus();
        w.ed_barra->clear();
        Digita(QString::fromStdString(texto));
        Tecla(Qt::Key_Return);
        std::vector<std::string> r;
        for (int i = 0; i < w.grid->rowCount(); ++i)
            r.push_back(w.grid->item(i, 0)->text().toStdString());
        return r;
    }
};

// Pads a code with zeros to the 14 characters the grid shows, so "3" becomes thirteen zeros and a
// 3. The code must not be longer than 14, since the unsigned subtraction would wrap to a huge
// length.
std::string codigo14(const std::string &c) {
    return std::string(14 - c.size(), '0') + c;
}

TEST(ConsultaProduto, SearchRulesByWhatTheOperatorTyped) {
    struct Caso {
        const char *texto;
        std::vector<const char *> codigos;
    };
    // "7891234567891" must give product 2 by its name although it is product 1's barcode, and
    // "1234567" must stop at product 4's barcode before reaching product 5's code. "R1" also
    // brings R10, as a reference matches by its beginning. "%" finds nothing even though product
    // 9's name contains one, because names too are matched from their start.
    const Caso casos[] = {
        // 13 digits: a reference, then a name, never the barcode.
        {"7891234567890", {"3"}},
        {"7891234567891", {"2"}},
        // A short number: the barcode, then the code.
        {"1234567", {"4"}},
        {"7654321", {"7654321"}},
        {"0007654", {}},
        // Text: reference, then name; products not for sale are left out.
        {"acu", {"1"}},
        {"R1", {"1", "10"}},
        // The operator's quotes and wildcards are looked for as typed.
        {"OLEO D'", {"10"}},
        {"%", {}},
        {"DESCONTO 10%", {"9"}},
        {"D_SCONTO", {}},
    };
    Produtos t;
    TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
    // The not-found text is gone from the label once the search returns, so the fixture has to be
    // given the label to record what it showed during the pause.
    t.rotuloObservado = w.lb_status;
    test::Mostrar(w);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        std::vector<std::string> esperados;
        for (const char *e : c.codigos)
            esperados.push_back(codigo14(e));
        // Fixture and window serve all the cases, so the pauses of an earlier miss would otherwise
        // be counted again here.
        t.pausas.clear();
        EXPECT_EQ(t.pesquisar(w, c.texto), esperados);
        // After a miss the label is back to its resting text and the field is empty, ready for the
        // next product. After a hit the grid has the focus, so the next Enter acts on a row.
        if (esperados.empty()) {
            EXPECT_EQ(t.pausas, std::vector<std::string>{"1500 Nenhum produto encontrado!"});
            EXPECT_EQ(w.lb_status->text().toStdString(), "Pesquisa de produtos");
            EXPECT_TRUE(w.ed_barra->text().isEmpty());
        } else {
            EXPECT_EQ(QApplication::focusWidget(), w.grid);
        }
    }
    EXPECT_TRUE(t.driver.vistos.empty()); // no database error for any text
}

TEST(ConsultaProduto, PromotionPriceOnlyWithinItsDates) {
    struct Caso {
        const char *nome;
        double promocao;
        QDate inicio, fim;
        const char *preco;
    };
    // Equals the DataMovimento set by the fixture. The window has to judge the promotion by that
    // date and not by the machine's clock, or the results would change with the day the test runs.
    const QDate hoje(2026, 12, 14);
    // Both end dates count: start, end and movement date are all stored at midnight, so on the
    // last day the end equals the movement date and 7,50 still applies. A promotion price of zero
    // means no promotion, even within its dates.
    const Caso casos[] = {
        {"dentro", 7.5, hoje.addDays(-3), hoje.addDays(3), "7,50"},
        {"primeiro dia", 7.5, hoje, hoje.addDays(3), "7,50"},
        {"ultimo dia", 7.5, hoje.addDays(-3), hoje, "7,50"},
        {"antes", 7.5, hoje.addDays(1), hoje.addDays(3), "10,00"},
        {"depois", 7.5, hoje.addDays(-5), hoje.addDays(-1), "10,00"},
        {"preco zero", 0, hoje.addDays(-3), hoje.addDays(3), "10,00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Produtos t;
        platform::db::Query q(*t.b.conexao, "UPDATE ESTOQUE SET PRECO_PROMOCAO = :P, INICIO_PROMOCAO = :I, "
                                            "FINAL_PROMOCAO = :F WHERE CODIGO = '3'");
        q.bind(":P", c.promocao)
            .bind(":I", QVariant(QDateTime(c.inicio, QTime(0, 0))))
            .bind(":F", QVariant(QDateTime(c.fim, QTime(0, 0))))
            .exec();
        TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
        test::Mostrar(w);
        // Asserted rather than expected, because the next line dereferences an item of row 0.
        ASSERT_EQ(t.pesquisar(w, "CAFE").size(), 1u);
        EXPECT_EQ(w.grid->item(0, 4)->text().toStdString(), c.preco);
    }
}

TEST(ConsultaProduto, SecondColumnFollowsTheSetting) {
    Produtos t;
    // Setting 0 shows the barcode, 1 the reference and 2 the reference with size and colour. The
    // search is the same each time, so only the column's title and content may change.
    for (const auto &[coluna, titulo, texto] : {std::tuple{0, "Cód.Barras", "556"},
                                                {1, "Refêrência", "7891234567890-A"},
                                                {2, "Ref/Tam/Cor", "7891234567890-A/M/AZ"}}) {
        // Set before the window is built, with a new window for each value, so the test does not
        // depend on an open window noticing the change.
        t.b.v().ColunaConsultaProdutos = coluna;
        TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
        test::Mostrar(w);
        t.pesquisar(w, "CAFE");
        EXPECT_EQ(w.grid->horizontalHeaderItem(1)->text().toStdString(), titulo);
        EXPECT_EQ(w.grid->item(0, 1)->text().toStdString(), texto);
    }
}

// With the web module the grid shows the web code, but the stock and the product handed back are the
// row's own.
TEST(ConsultaProduto, WebCodeShownButTheRowsOwnProductChosen) {
    Produtos t;
    // Product 20 is the decoy: its own code equals the web code of product 21. Both rows would
    // show 20 in the grid, so only the stock, 3 against 42, tells which one was really found.
    t.produto("20", "570", "OUTRO", "R20", 0, 10, 3);
    t.produto("21", "571", "PRODUTO WEB", "R21", 0, 10, 42, "20");
    t.b.v().WebAtivo = true;
    t.b.v().ExibeEstoqueVenda = true;
    TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    EXPECT_EQ(t.pesquisar(w, "PRODUTO WEB"), std::vector<std::string>{codigo14("20")});
    EXPECT_EQ(w.lb_estoque->text().toStdString(),
              "Estoque Atual: 42 - Última Atualização: 01/12/2026 08:30:00");
    // The search left the focus on the grid, so this Enter chooses the row instead of searching
    // again.
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // 21 is the row's own code. Reading the code back from the grid cell would have given 20.
    EXPECT_EQ(t.b.v().ItemCodigo, 21);
    EXPECT_EQ(t.b.v().ProdutoEscolhido, 0);
    // By its web code the product is found too.
    TfrmProduto_consulta w2(*t.b.contexto, t.ganchos());
    test::Mostrar(w2);
    EXPECT_EQ(t.pesquisar(w2, "20"), std::vector<std::string>{codigo14("20")});
    EXPECT_EQ(w2.lb_estoque->text().toStdString(),
              "Estoque Atual: 42 - Última Atualização: 01/12/2026 08:30:00");
}

TEST(ConsultaProduto, FiscalMenuOnlyWithoutAnOpenSale) {
    Produtos t;
    TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    t.vendaAberta = true;
    Tecla(Qt::Key_F8);
    // Asserted because the title is then read from the first recorded message, which must exist.
    ASSERT_EQ(t.mensagens(), std::vector<std::string>{
                                 "Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!"});
    EXPECT_EQ(t.driver.vistos[0].titulo, "Atenção");
    EXPECT_EQ(t.menuFiscal, 0);
    t.vendaAberta = false;
    Tecla(Qt::Key_F8);
    EXPECT_EQ(t.menuFiscal, 1);
}

TEST(ConsultaProduto, TextHandedOverIsSearchedAtOnceAndEscLeavesWithoutAProduct) {
    Produtos t;
    TfrmProduto_consulta w(*t.b.contexto, t.ganchos());
    // The text is set before the window is shown and no Enter follows, so the row found below can
    // only come from the search made on opening.
    w.ed_barra->setText(QStringLiteral("MACARRAO"));
    test::Mostrar(w);
    EXPECT_EQ(w.grid->rowCount(), 1);
    Tecla(Qt::Key_Escape); // grid: back to the field
    EXPECT_EQ(QApplication::focusWidget(), w.ed_barra);
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(t.b.v().ItemCodigo, 0);
}

TEST(ConsultaPreco, FoundShowsPriceAndPromotionNotFoundClears) {
    Produtos t;
    // Stands in for the product lookup: it returns whether the product was found and leaves its
    // data in the shared settings. On a miss it returns before touching them, so CAFE's values
    // from the first search are still there and the window must go by the result to clear its
    // labels.
    t.localizar = [&t](const std::string &r) {
        if (r != "556")
            return false;
        t.b.v().ItemCodigo = 3;
        t.b.v().ItemDescricao = "CAFE";
        t.b.v().ItemUnitario = 1234.5;
        t.b.v().ItemPromocao = true;
        return true;
    };
    TfrmPreco_consulta w(*t.b.contexto, t.ganchos());
    t.rotuloObservado = w.lb_status;
    test::Mostrar(w);
    Digita(QStringLiteral("556"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(t.b.v().ProdutoEscolhido, 1);
    EXPECT_EQ(w.lb_nome->text().toStdString(), "CAFE");
    EXPECT_EQ(w.lb_preco->text().toStdString(), "1.234,50");
    EXPECT_FALSE(w.lb_promocao->isHidden());
    EXPECT_EQ(w.lb_promocao->text().toStdString(), "ATENÇÃO! PRODUTO EM PROMOÇÃO");
    // The text stays selected so that the next product typed replaces it. Otherwise the 999 below
    // would be added to the 556.
    EXPECT_EQ(w.ed_produto->selectedText().toStdString(), "556");

    Digita(QStringLiteral("999"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(t.pausas, std::vector<std::string>{"1500 Nenhum produto encontrado!"});
    EXPECT_EQ(w.lb_preco->text().toStdString(), "---");
    EXPECT_TRUE(w.lb_promocao->isHidden());
    EXPECT_TRUE(w.lb_nome->text().isEmpty());
    EXPECT_TRUE(w.ed_produto->text().isEmpty());
    // No product shown: F2 opens nothing.
    test::AoAbrirJanela<TfrmConsulta_Estoque> painel([](TfrmConsulta_Estoque &p) { p.reject(); });
    Tecla(Qt::Key_F2);
    // Lets the event loop run for a moment, so that a panel wrongly opened would be noticed before
    // the check.
    QTest::qWait(30);
    EXPECT_FALSE(painel.feito);
}

// The stock panel: the product's stock less what coupons not yet exported sold, plus what they cancelled.
TEST(ConsultaPreco, StockPanelNetsTheCouponsNotYetExported) {
    Produtos t;
    // EX tells the coupons apart: A is not yet exported and counts, while B is exported and its
    // items must be ignored.
    t.b.Sql("INSERT INTO CUPOM (CODIGO, EX, CANCELADO, COD_CAIXA) VALUES ('A', 0, 0, 1)");
    t.b.Sql("INSERT INTO CUPOM (CODIGO, EX, CANCELADO, COD_CAIXA) VALUES ('B', 1, 0, 1)");
    // Item code, coupon, quantity and cancelled flag. A1 and A2 take off 2 + 1.5 = 3.5 and the
    // cancelled A3 gives back 4. Counting B as well would change the result by -7 + 9.
    const char *itens[][4] = {{"A1", "A", "2", "0"},
                              {"A2", "A", "1.5", "0"},
                              {"A3", "A", "4", "1"},
                              {"B1", "B", "7", "0"},
                              {"B2", "B", "9", "1"}};
    for (const auto &i : itens) {
        platform::db::Query q(
            *t.b.conexao,
            "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
            "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
            "CANCELADO, CST, ALIQUOTA, COD_TOTALIZADOR) VALUES (:C, :CC, 1, 3, 'KG', :Q, 1, 1, 0, 0, 1, :X, "
            "'060', 0, 'F1')");
        q.bind(":C", i[0]).bind(":CC", i[1]).bind(":Q", std::stod(i[2])).bind(":X", std::stoi(i[3])).exec();
    }
    t.b.v().CargaData = "13/12/2026";
    t.b.v().CargaHora = "22:00";
    t.localizar = [&t](const std::string &) {
        t.b.v().ItemCodigo = 3;
        t.b.v().ItemDescricao = "CAFE";
        t.b.v().ItemEstoque = 50;
        t.b.v().ItemUnidade = "KG";
        return true;
    };
    TfrmPreco_consulta w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    Digita(QStringLiteral("CAFE"));
    Tecla(Qt::Key_Return);
    std::string estoque, atualizacao;
    // Prepared before F2 is pressed, as it has to act while the panel is open. The texts are
    // copied out because the panel is closed by the Escape that follows.
    test::AoAbrirJanela<TfrmConsulta_Estoque> painel([&](TfrmConsulta_Estoque &p) {
        estoque = p.lb_estoque->text().toStdString();
        atualizacao = p.lb_atualizacao->text().toStdString();
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(painel.feito);
    EXPECT_EQ(estoque, "50,50 KG"); // 50 - 3.5 + 4
    EXPECT_EQ(atualizacao, "Atualizado em: 13/12/2026 às 22:00");

    // No load known (the till has received none): no empty "Atualizado em:  às ".
    t.b.v().CargaData.clear();
    t.b.v().CargaHora.clear();
    // Built directly, without a new search: the product is still the one the lookup left in the
    // shared settings, so the net stock is again 50,50.
    TfrmConsulta_Estoque semCarga(*t.b.contexto);
    test::Mostrar(semCarga);
    EXPECT_FALSE(semCarga.lb_atualizacao->isVisible());
    EXPECT_EQ(semCarga.lb_estoque->text(), "50,50 KG");
}

TEST(TabelaPreco, FunctionKeysChooseTheirPriceAndEscNone) {
    Produtos t;
    // VAR_PRECO4 is left out on purpose, so that F4 below meets a price that was never filled in.
    t.b.Sql("INSERT INTO TABELA_PRECO (CODIGO, COD_PRODUTO, VAR_PRECO1, VAR_PRECO2, VAR_PRECO3, ATAC_PRECO5) "
            "VALUES (1, 3, 11.5, 12.25, 13.75, 20)");
    struct Caso {
        Qt::Key tecla;
        double preco;
        int resultado;
    };
    // F3 gives VAR_PRECO3 and F10 gives ATAC_PRECO5. F4 without a price and Escape both end as
    // Accepted with 0, so a caller has to look at the price and not only at the result.
    for (const Caso &c :
         {Caso{Qt::Key_F3, 13.75, QDialog::Accepted}, Caso{Qt::Key_F10, 20, QDialog::Accepted},
          Caso{Qt::Key_F4, 0, QDialog::Accepted}, Caso{Qt::Key_Escape, 0, QDialog::Accepted}}) {
        SCOPED_TRACE(c.tecla);
        Tfrmtabela_preco w(*t.b.contexto, 3, "CAFE");
        // A value no key yields, so a 0 found afterwards proves that the window wrote it.
        w.PrecoTabelaEscolhido = -1;
        test::Mostrar(w);
        EXPECT_EQ(w.lbProduto->text().toStdString(), "CAFE");
        // The labels count from zero, so index 2 is VAR_PRECO3.
        EXPECT_EQ(w.lb_precos[2]->text().toStdString(), "13,75");
        Tecla(c.tecla);
        EXPECT_EQ(w.result(), c.resultado);
        EXPECT_DOUBLE_EQ(w.PrecoTabelaEscolhido, c.preco);
    }
    // The exit image leaves without a choice.
    Tfrmtabela_preco w(*t.b.contexto, 3, "CAFE");
    w.PrecoTabelaEscolhido = -1;
    test::Mostrar(w);
    // Unlike Escape, this rejects the dialog and leaves the price as it was, here the -1, instead
    // of setting it to 0.
    w.img_sair->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(w.PrecoTabelaEscolhido, -1);
}

} // namespace
} // namespace zv::backoffice
