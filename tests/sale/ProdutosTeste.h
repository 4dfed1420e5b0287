/*
 * Fills an embedded test database with products in two stages. Each row is first inserted from a
 * small aggregate whose defaults describe a plain unit product. The columns that insert leaves
 * out, such as promotion dates and the price table flag, are then set by updates that find the row
 * by CODIGO, so the insert has to come first: an update that matches no row changes nothing.
 */
#pragma once

// A small product file for the lookup and registration tests: one embedded database with the schema and
// a dozen ESTOQUE rows (plain, weighed, promotions, flash promotion, not for sale, without tax data,
// inverted price/quantity, price table, names that share a word, a size/colour variant).

#include "app/BancoTeste.h"

#include "platform/db/Query.h"

#include <QDateTime>

#include <string>

namespace zv::test {

// The seed list fills this by position, so a field added or moved in the middle shifts the values
// of the longer rows. The text pointers are not owned and have to outlive the insert.
struct ProdutoTeste {
    const char *codigo;
    const char *codBarra;
    const char *nome;
    const char *unidade = "UN";
    double preco = 10;
    const char *referencia = "";
    int situacao = 0;
    const char *csosn = "102";
    const char *cfop = "5102";
    const char *cst = "060";
    double aliquota = 18;
};

// Stock, maximum discount, group, size and colour are the same for each product; the cost is half
// the price, so 10 gives 5.
inline void InserirProduto(platform::db::Conexao &c, const ProdutoTeste &p) {
    platform::db::Query q(
        c, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, PRECO_CUSTO, "
           "REFERENCIA, SITUACAO, CSOSN, CFOP, CST, ALIQUOTA, ESTOQUE, DESCONTO_MAXIMO, GRUPO, "
           "SUBGRUPO, TAMANHO, COR, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES (:COD, :BARRA, "
           ":NOME, :UN, :PRECO, :CUSTO, :REF, :SIT, :CSOSN, :CFOP, :CST, :ALIQ, 50, 10, "
           "'MERCEARIA', 'GRAOS', 'U', 'BR', 'A', 'T', 0, 0)");
    q.bind(":COD", p.codigo)
        .bind(":BARRA", p.codBarra)
        .bind(":NOME", p.nome)
        .bind(":UN", p.unidade)
        .bind(":PRECO", p.preco)
        .bind(":CUSTO", p.preco / 2)
        .bind(":REF", p.referencia)
        .bind(":SIT", p.situacao)
        .bind(":CSOSN", p.csosn)
        .bind(":CFOP", p.cfop)
        .bind(":CST", p.cst)
        .bind(":ALIQ", p.aliquota)
        .exec();
}

// The assignments are pasted into the SQL as written, so one call can set several columns, but it
// carries a single date.
inline void AtualizarProduto(platform::db::Conexao &c, const char *codigo, const char *atribuicoes,
                             const QDateTime &data = QDateTime()) {
    platform::db::Query q(c, std::string("UPDATE ESTOQUE SET ") + atribuicoes + " WHERE CODIGO = :COD");
    // Bound only when the text names it, so INVERTE_PRECO_QTD = 1 runs without a date.
    if (std::string(atribuicoes).find(":DATA") != std::string::npos)
        q.bind(":DATA", data);
    q.bind(":COD", codigo).exec();
}

// The products every lookup test sees. Today's promotions are set against the current date.
inline void SemearProdutos(platform::db::Conexao &c) {
    // Some rows depend on each other: the reference of 15 is the barcode of 16 with an R in front,
    // and the three CAFE rows go in against their alphabetical order.
    const ProdutoTeste produtos[] = {
        {"1", "7891000100103", "ARROZ TIPO 1 5KG", "UN", 25.9, "ARZ-01"},
        {"123", "123", "FEIJAO PRETO", "KG", 10},
        {"5", "555", "ACUCAR CRISTAL", "UN", 4.5},
        {"7", "7000000000007", "CAFE ORGANICO", "UN", 30},
        {"6", "7000000000006", "CAFE MOIDO", "UN", 15},
        {"4", "7000000000004", "CAFE EXTRA FORTE", "UN", 18},
        {"8", "7890000000008", "PRODUTO INATIVO", "UN", 9, "INAT-1", 1},
        {"9", "9999", "BISCOITO RELAMPAGO", "UN", 3},
        {"10", "1010", "LEITE INTEGRAL", "UN", 8},
        {"11", "1111", "OLEO DE SOJA", "UN", 7},
        {"12", "1212", "SEM TRIBUTACAO", "UN", 5, "", 0, ""},
        {"13", "1313", "GASOLINA A GRANEL", "LT", 4},
        {"14", "1414", "CAMISA TABELA", "UN", 50},
        {"15", "1515", "PRODUTO REFERENCIADO", "UN", 2, "R7891000999999"},
        {"16", "7891000999999", "PRODUTO DO GTIN", "UN", 3},
        {"17", "1717", "AGUA D'OURO 500ML", "UN", 2.5},
        {"20", "2020", "TENIS CORRIDA", "PR", 89.9},
        {"21", "2121", "SERVICO DE ENTREGA", "UN", 5, "", 0, "102", "5933", "ISS", 5},
    };
    for (const auto &p : produtos)
        InserirProduto(c, p);
    const QDateTime hoje = QDateTime(QDate::currentDate(), QTime(0, 0));
    AtualizarProduto(c, "9", "DATA_PROMO_RELAMPAGO = :DATA", QDateTime::currentDateTime().addSecs(-3600));
    // Start and end need two calls because their dates differ. Product 10 runs from yesterday to
    // tomorrow; 11 ended three days ago.
    AtualizarProduto(c, "10", "PRECO_PROMOCAO = 6.5, INICIO_PROMOCAO = :DATA", hoje.addDays(-1));
    AtualizarProduto(c, "10", "FINAL_PROMOCAO = :DATA", hoje.addDays(1));
    AtualizarProduto(c, "11", "PRECO_PROMOCAO = 5, INICIO_PROMOCAO = :DATA", hoje.addDays(-10));
    AtualizarProduto(c, "11", "FINAL_PROMOCAO = :DATA", hoje.addDays(-3));
    AtualizarProduto(c, "13", "INVERTE_PRECO_QTD = 1");
    AtualizarProduto(c, "14", "USA_TB_PC = 'SIM'");
    // The three prices differ from each other and from the 50 in ESTOQUE, so a test can tell them
    // apart.
    platform::db::Query(c, "INSERT INTO TABELA_PRECO (COD_PRODUTO, VAR_PRECO1, VAR_PRECO2, ATAC_PRECO1) "
                           "VALUES (14, 45, 40, 30)")
        .exec();
    // Both variants belong to product 20 but have barcodes of their own.
    platform::db::Query(c,
                        "INSERT INTO ESTOQUE_GRADE (CODIGO, CODPRODUTO, NUMERACAO, CODBARRA, ESTOQUE, COR, "
                        "DIFERENCA) VALUES ('1', '20', '42', '7895550000421', 3, 'AZUL', 99.9)")
        .exec();
    platform::db::Query(c,
                        "INSERT INTO ESTOQUE_GRADE (CODIGO, CODPRODUTO, NUMERACAO, CODBARRA, ESTOQUE, COR, "
                        "DIFERENCA) VALUES ('2', '20', '43', '7895550000438', 1, 'AZUL MARINHO', 99.9)")
        .exec();
}

} // namespace zv::test
