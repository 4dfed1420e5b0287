/*
 * Builds the demonstration back-office database and points a till at it. Semear creates the tables
 * and passes the server connection to ordens, which writes customers, products and service orders
 * through inserir, working out each order's totals from its own service and part lines. The back
 * office is committed before the till's database is touched, so an exception while building it
 * leaves the till's settings as they were.
 */
#include "orders/RetaguardaDemonstracao.h"

#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"

#include <QDate>
#include <QVariant>

#include <utility>
#include <vector>

namespace zv::orders {

using platform::db::Conexao;
using platform::db::Query;
using platform::db::Transaction;

namespace {

// Run one by one, in this order, by Semear. No table declares a foreign key, so nothing in the
// database ties an order's lines to its customer, products or attendant: the codes written in
// ordens have to agree by hand. The statements have no IF NOT EXISTS, so they expect a file
// without these tables.
constexpr const char *kTabelas[] = {
    "CREATE TABLE c000007 (codigo VARCHAR(6) NOT NULL PRIMARY KEY, nome VARCHAR(150), cpf VARCHAR(20))",
    "CREATE TABLE c000008 (codigo VARCHAR(6) NOT NULL PRIMARY KEY, nome VARCHAR(150))",
    "CREATE TABLE c000025 (codigo VARCHAR(6) NOT NULL PRIMARY KEY, produto VARCHAR(120), codbarra "
    "VARCHAR(20), "
    "unidade VARCHAR(5), cst VARCHAR(4), aliquota VARCHAR(10), comissao NUMERIC(15,2) DEFAULT 0)",
    "CREATE TABLE c000032 (codigo VARCHAR(10) NOT NULL PRIMARY KEY, codnota VARCHAR(10), codproduto "
    "VARCHAR(6), "
    "qtde NUMERIC(15,3) DEFAULT 0, unitario NUMERIC(15,2) DEFAULT 0, total NUMERIC(15,2) DEFAULT 0, "
    "desconto NUMERIC(15,2) DEFAULT 0, acrescimo NUMERIC(15,2) DEFAULT 0, unidade VARCHAR(5))",
    "CREATE TABLE c000051 (codigo VARCHAR(6) NOT NULL PRIMARY KEY, data DATE, codcliente VARCHAR(6), "
    "codatendente VARCHAR(6), situacao VARCHAR(20), total NUMERIC(15,2) DEFAULT 0, subtotal NUMERIC(15,2) "
    "DEFAULT 0, desconto NUMERIC(15,2) DEFAULT 0, dav VARCHAR(200), dav_atual VARCHAR(20), dav_impresso "
    "INTEGER DEFAULT 0, marca VARCHAR(50), modelo VARCHAR(50), serial VARCHAR(50), servico_subtotal "
    "NUMERIC(15,2) DEFAULT 0, servico_desconto NUMERIC(15,2) DEFAULT 0, servico_total NUMERIC(15,2) DEFAULT "
    "0, "
    "produto_subtotal NUMERIC(15,2) DEFAULT 0, produto_desconto NUMERIC(15,2) DEFAULT 0, produto_total "
    "NUMERIC(15,2) DEFAULT 0)",
    "CREATE TABLE c000053 (codigo INTEGER NOT NULL PRIMARY KEY, codos VARCHAR(6), codservico VARCHAR(6), "
    "servico VARCHAR(150), valor NUMERIC(15,2) DEFAULT 0)",
};

using Valores = std::vector<std::pair<const char *, QVariant>>;

// Builds a named-parameter INSERT from the pairs: {codigo, nome} becomes "(codigo, nome) VALUES
// (:p0, :p1)". Values are bound, so quotes or accents in them need no escaping, but the table and
// column names go into the SQL as they are and must stay literals from this code. An empty list
// would give invalid SQL.
void inserir(Conexao &c, const char *tabela, const Valores &valores) {
    std::string colunas, marcas;
    for (size_t i = 0; i < valores.size(); ++i) {
        colunas += (i ? ", " : "") + std::string(valores[i].first);
        marcas += (i ? ", :p" : ":p") + std::to_string(i);
    }
    Query q(c, "INSERT INTO " + std::string(tabela) + " (" + colunas + ") VALUES (" + marcas + ")");
    // The numbering must match the loop above: pair i binds to marker :p followed by i.
    for (size_t i = 0; i < valores.size(); ++i)
        q.bind((":p" + std::to_string(i)).c_str(), valores[i].second);
    q.exec();
}

struct Servico {
    const char *codigo, *nome;
    double valor;
};
struct Peca {
    const char *produto;
    double qtde, unitario, desconto;
};
// The demo list fills this by position, and the first five fields share one type, so reordering
// them would compile and silently put values in the wrong columns.
struct Ordem {
    const char *codigo, *cliente, *marca, *modelo, *serial;
    std::vector<Servico> servicos;
    std::vector<Peca> pecas;
};

// Gross price per unit for the parts' totals; any code other than 000001 gets 7.29, so a new part
// needs its own case here.
double preco(const char *produto) {
    // The string_view makes this compare the text; comparing the two pointers would depend on
    // where the literals are stored.
    return std::string_view(produto) == "000001" ? 27.90 : 7.29;
}

void ordens(Conexao &c) {
    inserir(c, "c000007", {{"codigo", "000001"}, {"nome", "CONSUMIDOR"}, {"cpf", ""}});
    inserir(c, "c000007", {{"codigo", "000123"}, {"nome", "JOSE DA SILVA"}, {"cpf", "52998224725"}});
    inserir(c, "c000007", {{"codigo", "000124"}, {"nome", "ANA SOUZA"}, {"cpf", "11144477735"}});
    // The orders below all carry this attendant's code as a literal in codatendente, so the two
    // must change together.
    inserir(c, "c000008", {{"codigo", "000007"}, {"nome", "CARLOS TECNICO"}});
    // The till's own products 1 and 6 (its demo codes), so the parts' lines sell as typed ones would.
    inserir(c, "c000025",
            {{"codigo", "000001"},
             {"produto", "ARROZ AGULHINHA TIPO 1 5KG"},
             {"codbarra", "7891000000014"},
             {"unidade", "UN"},
             {"cst", "040"},
             {"aliquota", "0"}});
    inserir(c, "c000025",
            {{"codigo", "000006"},
             {"produto", "OLEO DE SOJA 900ML"},
             {"codbarra", "7891000000069"},
             {"unidade", "UN"},
             {"cst", "040"},
             {"aliquota", "0"}});
    // Three shapes of order: services only, parts only with a discount, and both together. Their
    // customer and product codes must be among the rows inserted above.
    const Ordem lista[] = {
        {"000101",
         "000123",
         "SAMSUNG",
         "GALAXY S10",
         "R58M123",
         {{"12", "TROCA DE TELA", 150}, {"7", "LIMPEZA", 30}},
         {}},
        {"000102",
         "000124",
         "LG",
         "GERADOR 2KVA",
         "LG-77",
         {},
         {{"000001", 1, 27.90, 0}, {"000006", 2, 7.29, 1}}},
        {"000103",
         "000123",
         "BRASTEMP",
         "LAVADORA BWK",
         "BW11",
         {{"31", "REVISAO GERAL", 90}},
         {{"000006", 1, 7.29, 0}}},
    };
    // Declared outside the loop because the keys are unique across the whole table, not per order:
    // the services of the three orders take 1, 2 and 3.
    int servico = 0, peca = 0;
    for (const Ordem &o : lista) {
        double servicos = 0, pecasSubtotal = 0, pecasDesconto = 0;
        for (const Servico &s : o.servicos) {
            inserir(c, "c000053",
                    {{"codigo", ++servico},
                     {"codos", o.codigo},
                     {"codservico", s.codigo},
                     {"servico", s.nome},
                     {"valor", s.valor}});
            servicos += s.valor;
        }
        for (const Peca &p : o.pecas) {
            // The gross comes from preco while the unitario column takes the list's own value, so
            // a price changed in one place must change in the other or the row's total stops
            // matching its unit price.
            const double bruto = p.qtde * preco(p.produto);
            // The key is a VARCHAR(10), so the counter is padded with zeros: the first part is
            // stored as 0000000001.
            inserir(c, "c000032",
                    {{"codigo", QString::number(++peca).rightJustified(10, '0')},
                     {"codnota", o.codigo},
                     {"codproduto", p.produto},
                     {"qtde", p.qtde},
                     {"unitario", p.unitario},
                     {"total", bruto - p.desconto},
                     {"desconto", p.desconto},
                     {"unidade", "UN"}});
            pecasSubtotal += bruto;
            pecasDesconto += p.desconto;
        }
        // Subtotals are gross and the discount comes off only in the totals. Order 000102 has
        // 27.90 + 2 x 7.29 = 42.48 as subtotal, 1 as discount and 41.48 as total; order 000103 has
        // 90 + 7.29 = 97.29 for both.
        const double subtotal = servicos + pecasSubtotal;
        inserir(c, "c000051",
                {{"codigo", o.codigo},
                 {"data", QDate::currentDate()},
                 {"codcliente", o.cliente},
                 {"codatendente", "000007"},
                 {"situacao", "ABERTA"},
                 {"total", subtotal - pecasDesconto},
                 {"subtotal", subtotal},
                 {"desconto", pecasDesconto},
                 {"dav_impresso", 0},
                 {"marca", o.marca},
                 {"modelo", o.modelo},
                 {"serial", o.serial},
                 {"servico_subtotal", servicos},
                 {"servico_total", servicos},
                 {"produto_subtotal", pecasSubtotal},
                 {"produto_desconto", pecasDesconto},
                 {"produto_total", pecasSubtotal - pecasDesconto}});
    }
}

} // namespace

void RetaguardaDemonstracao::Semear(platform::os::Settings &settings, Conexao &local) {
    platform::db::FabricaConexoes fabrica(settings);
    platform::db::ParametrosConexao p = fabrica.Servidor("", kArquivo);
    // Has to be set before the connection is built from these parameters, as the file may not
    // exist yet.
    p.criarSeFaltar = true;
    {
        Conexao servidor(p);
        servidor.Abrir();
        for (const char *ddl : kTabelas)
            Query(servidor, ddl).exec();
        // Opened only after the tables are created: Firebird accepts rows in a new table only once
        // its creation has been committed. The rows of all the orders then go in together.
        Transaction t(servidor);
        ordens(servidor);
        t.commit();
    }
    // The path, the setting and the service product are committed as one unit, so the till does
    // not end up with service orders on but no product to sell them as.
    Transaction t(local);
    Query(local, "UPDATE PARAMETROS SET BANCO_HOST = '', BANCO_CAMINHO_BASE = :caminho")
        .bind(":caminho", kArquivo)
        .exec();
    Query(local,
          "INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1000000, 'HABILITA_OS', '1', 'B')")
        .exec();
    // The coupon's line for an order's services sells this product.
    Query(local,
          "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, PRECO_CUSTO, NCM, CFOP, "
          "CST, CSOSN, ALIQUOTA, ESTOQUE, IAT, IPPT, ST, SITUACAO, FCP_PERCENT, SEM_GTIN) VALUES "
          "('999999', '9999999999999', 'PRESTAC.DE SERVICO MUNICIPAL', 'UN', 1, 0, '00000000', '5933', "
          "'041', '102', 0, 0, '1', '1', '0', 0, 0, 1)")
        .exec();
    t.commit();
}

} // namespace zv::orders
