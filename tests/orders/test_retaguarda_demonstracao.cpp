// The demonstration till's back office (embedded Firebird): every feature of the sale screen that reads
// the back office runs its own statements against it and finds the demo's rows, and a receipt is
// recorded there as the receivables window records it.

#include "app/BancoTeste.h"

#include "app/DadosDemonstracao.h"
#include "app/Sequencias.h"
#include "app/frmmodulo.h"
#include "orders/ContaCorrente.h"
#include "orders/ContasReceber.h"
#include "orders/Mesas.h"
#include "orders/OrdensServico.h"
#include "orders/PreVendas.h"
#include "orders/RecebimentoParcelas.h"
#include "orders/RetaguardaDemonstracao.h"
#include "platform/db/Query.h"
#include "sale/LimiteConvenio.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace zv::orders {
namespace {

using platform::db::Conexao;
using platform::db::Query;
using platform::db::Transaction;

// Seeds a till and its demonstration back office, then runs the sale screen's reads, a title's
// receipt and a bank entry against them. SetUp seeds both before the module is created, and the
// tests reach the back office through the connection that module holds. Each test gets a fixture
// of its own, but the statements inside one test share a database, so a sequence advanced or a
// title settled early on is seen by what follows. The demo's dates are checked against hoje, the
// day of the run.
class RetaguardaDemonstracaoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app::DadosDemonstracao::Semear(*b.conexao));
        RetaguardaDemonstracao::Semear(b.contexto->settings, *b.conexao);
        // An ASSERT that fails in SetUp also keeps the test body from running, so servidor() is
        // not left to dereference a connection that did not open.
        ASSERT_TRUE(b.CriarModulo()) << b.Log();
        ASSERT_TRUE(b.modulo().Conexao_server && b.modulo().Conexao_server->Aberta()) << b.Log();
    }
    Conexao &servidor() { return *b.modulo().Conexao_server; }
    // Takes the connection so that one helper reads both the till and the back office; no row
    // gives <nenhuma>, which the catalogue test compares against.
    std::string Texto(Conexao &c, const std::string &sql) {
        Query q(c, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma>";
    }

    test::BancoTeste b;
    const QDate hoje = QDate::currentDate();
};

TEST_F(RetaguardaDemonstracaoTeste, CadaRecursoDaTelaDeVendaLeSuasTabelas) {
    // Each feature's own statements, with the rows the demo gives it.
    struct Caso {
        const char *recurso;
        // These return nothing, so a failed ASSERT leaves only its own feature's checks and the
        // loop goes on to the next feature.
        std::function<void(Conexao &)> verificar;
    };
    const Caso casos[] = {
        {"Ctrl+B taxas da loja",
         [](Conexao &s) {
             const TaxasReceber t = LerTaxas(s);
             EXPECT_EQ(t.CarenciaJuros, 3);
             EXPECT_FALSE(t.JurosDinheiro);
             EXPECT_GT(t.TaxaJuros, 0);
             EXPECT_GT(t.TaxaMulta, 0);
         }},
        {"Ctrl+B clientes",
         [](Conexao &s) {
             ASSERT_EQ(ClientesPorNome(s, "JOSE").size(), 1u);
             const auto ana = ClientePorCodigo(s, "000124");
             ASSERT_TRUE(ana);
             EXPECT_EQ(ana->nome, "ANA SOUZA");
             EXPECT_FALSE(DesbloquearClienteQuitado(s, "000124"));
         }},
        {"Ctrl+B titulos de um cliente, um vencido com juros e multa",
         [this](Conexao &s) {
             const auto taxas = LerTaxas(s);
             // The order of the list matters: [0] is the overdue title and [1] the one still to
             // fall due, and the checks on products, services and receipts below use [0].
             const auto abertos = TitulosDoCliente(s, "000123", FiltroSituacao::Abertas, hoje, taxas);
             ASSERT_EQ(abertos.size(), 2u);
             EXPECT_EQ(abertos[0].SITUACAO2, Vencida);
             EXPECT_GT(abertos[0].JUROS, 0);
             EXPECT_GT(abertos[0].RESTANTE, abertos[0].VALOR_ATUAL);
             EXPECT_EQ(abertos[1].SITUACAO2, AVencer);
             EXPECT_EQ(TitulosDoCliente(s, "000123", FiltroSituacao::Vencidas, hoje, taxas).size(), 1u);
             EXPECT_EQ(TitulosDoCliente(s, "000124", FiltroSituacao::Abertas, hoje, taxas).size(), 1u);
             EXPECT_EQ(TitulosPorCodigo(s, "000502/01", FiltroSituacao::Todas, hoje, taxas).size(), 1u);
             EXPECT_TRUE(TitulosPorBoleto(s, "123", FiltroSituacao::Todas, hoje, taxas).empty());
             EXPECT_EQ(ProdutosDoTitulo(s, abertos[0]).size(), 2u);
             EXPECT_TRUE(ServicosDoTitulo(s, abertos[0]).empty());
             EXPECT_TRUE(RecebimentosDoTitulo(s, abertos[0]).empty());
         }},
        {"Ctrl+B caixa aberto e conta bancaria",
         [this](Conexao &s) {
             EXPECT_EQ(CaixaAberto(s, 1), hoje);
             ASSERT_EQ(ContasCorrentes(s).size(), 1u);
             EXPECT_TRUE(ContaPorNumero(s, "12345-6"));
         }},
        {"F9 pre-vendas",
         [this](Conexao &s) {
             const auto lista = PreVendasAbertas(s);
             ASSERT_EQ(lista.size(), 1u);
             EXPECT_EQ(lista[0].cliente, "ANA SOUZA");
             EXPECT_EQ(lista[0].vendedor, "MARIA VENDEDORA");
             EXPECT_EQ(SituacaoDocumento(s, lista[0].codigo), 1);
             // A pre-sale's items are looked up by code and date; the quote in the next case
             // passes only its code.
             const auto itens = ItensDocumento(s, ChaveItens::PreVenda, lista[0].codigo, lista[0].data);
             ASSERT_EQ(itens.size(), 3u);
             EXPECT_EQ(itens[0].codigo, 1);
             EXPECT_EQ(itens[0].codbarra, "7891000000014");
             // The merged pre-sale (F5) takes its codes from the back office's sequences.
             EXPECT_EQ(app::codifica(*b.contexto, "000048", 6), "000300");
             EXPECT_EQ(app::codifica(*b.contexto, "000048", 6), "000301");
         }},
        {"Ctrl+M orcamentos",
         [this](Conexao &s) {
             // Seven days back to hoje has to cover the demo's quote, so its date must follow the
             // current day.
             const auto lista = FiltraOrcamentos(s, "", hoje.addDays(-7), hoje, "");
             ASSERT_EQ(lista.size(), 1u);
             EXPECT_EQ(lista[0].cliente, "JOSE DA SILVA");
             // Null dates set no period, so the code is enough to find the quote.
             EXPECT_EQ(FiltraOrcamentos(s, "000202", {}, {}, "").size(), 1u);
             EXPECT_EQ(FiltraOrcamentos(s, "", hoje.addDays(-7), hoje, "123").size(), 1u);
             EXPECT_EQ(ItensDocumento(s, ChaveItens::Orcamento, lista[0].codigo).size(), 2u);
         }},
        {"Ctrl+E/Ctrl+C mesas e comandas",
         [](Conexao &s) {
             const auto mesas = MesasAbertas(s);
             ASSERT_EQ(mesas.size(), 2u);
             EXPECT_EQ(mesas[0].numero, 12);
             // consumo is floating point, so it is rounded to whole cents before comparing: 9.49 +
             // 4 x 3.79 = 24.65, that is 2465.
             EXPECT_EQ(std::llround(mesas[0].consumo * 100), 949 + 4 * 379); // the cancelled order left out
             EXPECT_TRUE(CabecaDaMesa(s, 101).existe);
             EXPECT_EQ(ItensMesa(s, 12).size(), 3u);
             // The kitchen's pending orders and the table freed by a sale.
             EXPECT_EQ(Query(s, "SELECT * from r000002 where impresso=0").exec().next(), false);
             // No result is checked here; a refused insert throws, and the loop below reports it.
             Query(s, "insert into r000003 (mesa) values (:mesa)").bind(":mesa", 99).exec();
         }},
        {"F1 Ordem de Servico",
         [](Conexao &s) {
             const auto ordens = OrdensServicoAbertas(s);
             ASSERT_EQ(ordens.size(), 3u);
             EXPECT_EQ(ServicosOS(s, "000101").size(), 2u);
             EXPECT_EQ(PecasOS(s, "000102").size(), 2u);
         }},
        {"limite do convenio e estoque minimo do fechamento",
         [this](Conexao &s) {
             EXPECT_FALSE(sale::LimiteConvenioAtingido(*b.conexao, &s, "000001", 10));
             // The statement has to run and find nothing, so the demo's stock must not start below
             // a product's minimum.
             Query q(s, "select produto, estoque_atual from c000025, c000100 where CODPRODUTO=codigo and "
                        "ESTOQUE_ATUAL<ESTOQUEMINIMO");
             q.exec();
             EXPECT_FALSE(q.next());
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.recurso);
        // An exception, such as one for a table the demo lacks, becomes a failure under this
        // feature's name, and the remaining features are still tried.
        try {
            c.verificar(servidor());
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(RetaguardaDemonstracaoTeste, ProdutosDaRetaguardaSaoOsDoCaixa) {
    // An imported line sells the till's product of the same code and name.
    Query q(servidor(), "SELECT codigo, produto, codbarra FROM c000025 ORDER BY codigo");
    q.exec();
    int n = 0;
    while (q.next()) {
        ++n;
        // stoi drops the leading zeros, so 000001 is looked up in ESTOQUE as 1; a code that does
        // not start with a number would throw.
        const std::string codigo = std::to_string(std::stoi(q.texto("codigo")));
        SCOPED_TRACE(codigo);
        EXPECT_EQ(Texto(*b.conexao, "SELECT NOME FROM ESTOQUE WHERE CODIGO = '" + codigo + "'"),
                  q.texto("produto"));
        EXPECT_EQ(Texto(*b.conexao, "SELECT COD_BARRA FROM ESTOQUE WHERE CODIGO = '" + codigo + "'"),
                  q.texto("codbarra"));
    }
    // Without a minimum, an empty catalogue would skip the loop and pass.
    EXPECT_GE(n, 8);
    // Every product a document, table or title names is in the catalogue.
    for (const char *sql : {"SELECT codproduto FROM c000075", "SELECT cod_produto FROM r000002",
                            "SELECT codproduto FROM c000032"}) {
        Query d(servidor(), sql);
        d.exec();
        while (d.next())
            EXPECT_NE(Texto(servidor(), "SELECT produto FROM c000025 WHERE codigo = '" +
                                            d.value(0).toString().toStdString() + "'"),
                      "<nenhuma>")
                << sql;
    }
    // The pre-sales are reachable (0 is yes).
    EXPECT_EQ(Texto(*b.conexao, "SELECT ATIVA_PRE_VENDA FROM PARAMETROS"), "0");
}

TEST_F(RetaguardaDemonstracaoTeste, RecebimentoDoTituloVencidoGravaNaRetaguarda) {
    const auto taxas = LerTaxas(servidor());
    // Vencidas picks the title that carries interest, so the receipt is recorded with charges and
    // not at the bare balance.
    const auto titulos = TitulosDoCliente(servidor(), "000123", FiltroSituacao::Vencidas, hoje, taxas);
    ASSERT_EQ(titulos.size(), 1u);
    Recebimento r;
    r.cliente = "000123";
    r.nome = "JOSE DA SILVA";
    r.selecionados = titulos;
    // With a single title the totals are its own fields. Cash equals rtotal, so nothing is left
    // over or owing and the title closes.
    r.rliquido = titulos[0].VALOR_ATUAL;
    r.SelecaoJuros = r.rjuros = titulos[0].JUROS;
    r.rtotal = titulos[0].RESTANTE;
    r.dinheiro = r.rtotal;
    // Till 1 is open on hoje in the demo, as the feature test checks, so the receipt carries that
    // date and CodCaixa 1.
    r.edata = r.dataCaixa = hoje;
    r.CodCaixa = 1;
    r.CodOperador = 1;
    {
        Transaction t(servidor());
        GravarRecebimento(servidor(), r);
        t.commit();
    }
    EXPECT_EQ(Texto(servidor(), "SELECT situacao FROM c000049 WHERE codigo = '000501/01'"), "2");
    EXPECT_EQ(Texto(servidor(), "SELECT COUNT(*) FROM c000050 WHERE codcliente = '000123'"), "1");
    EXPECT_NE(Texto(servidor(), "SELECT COUNT(*) FROM c000044"), "0");
    // The receipt shows on the title's page, and the customer owes only the title still to fall due.
    auto depois = TitulosDoCliente(servidor(), "000123", FiltroSituacao::Todas, hoje, taxas);
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_EQ(RecebimentosDoTitulo(servidor(), depois[0]).size(), 1u);
    EXPECT_EQ(TitulosDoCliente(servidor(), "000123", FiltroSituacao::Abertas, hoje, taxas).size(), 1u);

    // A receipt paid into the bank account instead: its entry takes the next code and the store's plan.
    std::string codigo;
    {
        Transaction t(servidor());
        codigo = GravarLancamentoBanco(servidor(), {hoje, "000001", 8550, "000502/01", "Recebto. ANA SOUZA"});
        t.commit();
    }
    EXPECT_EQ(codigo, "000001");
    // The arguments of GravarLancamentoBanco do not include 1.1.01, so the recording has to fill
    // codconta in by itself.
    EXPECT_EQ(Texto(servidor(), "SELECT codconta FROM c000042 WHERE codigo = '000001'"), "1.1.01");
}

} // namespace
} // namespace zv::orders
