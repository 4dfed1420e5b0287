#include "ProdutosTeste.h"

#include "platform/db/Query.h"
#include "sale/BuscaProduto.h"
#include "sale/LocalizarProduto.h"
#include "sale/ProductRepository.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

using namespace zv::sale;
using zv::base::Currency;

// A prefix that is no quantity in the till's format in front of a code is invalid; in front of a name,
// or without a prefix, the entry is searched whole.
TEST(EntradaProduto, QuantidadeInvalidaAntesDeUmCodigo) {
    const std::pair<const char *, bool> casos[] = {
        {"ABCX7891000100103", true},
        {"1.5X10", true},
        {"2*3X5", true},
        {"1,5,5X555", true},
        {"3X7891000100103", false},
        {"CAIXA", false},
        {"CAIXA 12", false},
        {"X123", false},
        {"ABCX", false},
    };
    for (const auto &[texto, invalida] : casos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(LerQuantidade(texto).invalida, invalida);
    }
}

TEST(EntradaProduto, PrefixoDeQuantidade) {
    struct Case {
        const char *texto;
        double quantidade;
        bool informada;
        const char *referencia;
    };
    const Case cases[] = {
        {"3X7891000100103", 3, true, "7891000100103"},
        {"3x7891000100103", 3, true, "7891000100103"},
        {"1,5*123", 1.5, true, "123"},
        {"2*3X5", 1, false, "2*3X5"}, // the X comes first and "2*3" is no number
        {"X123", 1, false, "X123"},
        {",5X10", 0.5, true, "10"},
        {"10X", 10, true, ""},
        {"1.5X10", 1, false, "1.5X10"}, // "." is not the decimal separator
        {"CAIXA", 1, false, "CAIXA"},   // an X inside a name leaves the text whole
        {"7891000100103", 1, false, "7891000100103"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        const auto e = LerQuantidade(c.texto);
        EXPECT_DOUBLE_EQ(e.quantidade, c.quantidade);
        EXPECT_EQ(e.informada, c.informada);
        EXPECT_EQ(e.referencia, c.referencia);
    }
}

TEST(EntradaProduto, TipoDaReferenciaEEtiquetaDeBalanca) {
    EXPECT_EQ(ClassificarReferencia(""), TipoReferencia::Vazia);
    EXPECT_EQ(ClassificarReferencia("1234567"), TipoReferencia::CodigoCurto);
    EXPECT_EQ(ClassificarReferencia("12A"), TipoReferencia::TextoCurto);
    EXPECT_EQ(ClassificarReferencia("2000123012345"), TipoReferencia::EtiquetaBalanca);
    EXPECT_EQ(ClassificarReferencia("20001230"), TipoReferencia::EtiquetaBalanca);
    EXPECT_EQ(ClassificarReferencia("20001230123456"), TipoReferencia::TextoLongo); // 14 characters
    EXPECT_EQ(ClassificarReferencia("7891000100103"), TipoReferencia::TextoLongo);

    struct Case {
        const char *label;
        int digitos;
        bool valida;
        const char *codBarra;
        double total;
    };
    const Case cases[] = {
        {"2000123012345", 6, true, "123", 12.34},
        {"2012300012345", 4, true, "123", 12.34}, // code in characters 2 to 5, price still 8 to 12
        {"200012301", 6, true, "123", 0.01},      // a short label: the price is what there is
        {"2ABC123012345", 6, false, "", 0},
        {"2000123", 6, false, "", 0},       // no price digits
        {"2000123012345", 0, false, "", 0}, // no code digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto e = LerEtiquetaBalanca(c.label, c.digitos);
        ASSERT_EQ(e.has_value(), c.valida);
        if (e) {
            EXPECT_EQ(e->codBarra, c.codBarra);
            EXPECT_DOUBLE_EQ(e->total, c.total);
        }
    }
}

TEST(EntradaProduto, MascarasPorCasasDecimais) {
    struct Case {
        double total;
        int confere;
        bool tresCasas;
    };
    const Case cases[] = {
        {1.234, 1, true},                    // "1,234": characters 4 and 5 are "34"
        {12, 1, false},                      // "12": nothing there
        {10.5, 1, true},                     // "10,5": character 4 is "5"
        {123.45, 1, false}, {1.2, 1, false}, // "1,2": "" after the first decimal
        {1.234, 0, false},                   // the setting off
        {1.234, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.confere));
        const auto m = MascarasPorTotal(Currency::FromDouble(c.total), c.confere);
        EXPECT_EQ(m.valor, c.tresCasas ? kMascaraValor3 : kMascaraValor2);
        EXPECT_EQ(m.numero, c.tresCasas ? kMascaraNumero3 : kMascaraNumero2);
    }
    EXPECT_EQ(TotalComoTexto(1.234), "1,234");
    EXPECT_EQ(TotalComoTexto(12), "12");
}

TEST(EntradaProduto, PrecoEQuantidade) {
    const QDateTime hoje(QDate(2026, 12, 14), QTime(0, 0));
    ProdutoEstoque p;
    p.CSOSN = "102";
    p.CFOP = "5102";
    p.PRECO_VENDA = 10;

    struct Case {
        const char *nome;
        double qtde;
        double etiqueta;
        int inverte;
        double precoPromocao;
        int inicioDias, fimDias;
        double unitario, quantidade, total;
        bool promocao;
    };
    const Case cases[] = {
        {"simples", 3, 0, 0, 0, 0, 0, 10, 3, 30, false},
        {"etiqueta de balança", 1, 12.34, 0, 0, 0, 0, 10, 1.234, 12.34, false},
        {"valor em dinheiro", 10, 0, 1, 0, 0, 0, 4, 2.5, 10, false},
        {"promoção vigente", 2, 0, 0, 6.5, -1, 1, 6.5, 2, 13, true},
        {"promoção no último dia", 1, 0, 0, 6.5, -5, 0, 6.5, 1, 6.5, true},
        {"promoção vencida", 1, 0, 0, 6.5, -10, -1, 10, 1, 10, false},
        {"promoção futura", 1, 0, 0, 6.5, 1, 5, 10, 1, 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        ProdutoEstoque q = p;
        q.INVERTE_PRECO_QTD = c.inverte;
        if (c.inverte)
            q.PRECO_VENDA = 4;
        q.PRECO_PROMOCAO = c.precoPromocao;
        if (c.precoPromocao > 0) {
            q.INICIO_PROMOCAO = hoje.addDays(c.inicioDias);
            q.FINAL_PROMOCAO = hoje.addDays(c.fimDias);
        }
        ItemEntrada item = PreencherItem(q, nullptr, c.qtde);
        ASSERT_EQ(AplicarPrecoEQuantidade(item, q, c.etiqueta, hoje, 2), RecusaPreco::Nenhuma);
        EXPECT_EQ(item.unitario, Currency::FromDouble(c.unitario));
        EXPECT_NEAR(item.quantidade, c.quantidade, 1e-9);
        EXPECT_EQ(item.total, Currency::FromDouble(c.total));
        EXPECT_EQ(item.promocao, c.promocao);
    }

    // Refusals: no tax data; a quantity from money over a price of zero.
    ProdutoEstoque semCfop = p;
    semCfop.CFOP = " ";
    ItemEntrada item = PreencherItem(semCfop, nullptr, 1);
    EXPECT_EQ(AplicarPrecoEQuantidade(item, semCfop, 0, hoje, 2), RecusaPreco::SemTributacao);
    ProdutoEstoque gratis = p;
    gratis.PRECO_VENDA = 0;
    item = PreencherItem(gratis, nullptr, 1);
    EXPECT_EQ(AplicarPrecoEQuantidade(item, gratis, 5, hoje, 2), RecusaPreco::PrecoZerado);
    EXPECT_TRUE(std::isfinite(item.quantidade));

    // The cost is a floating column: kept whole, never cut to the money's four decimals.
    ProdutoEstoque terco = p;
    terco.PRECO_CUSTO = 10.0 / 3;
    EXPECT_EQ(PreencherItem(terco, nullptr, 1).custo, 10.0 / 3);
}

TEST(EntradaProduto, PromocaoRelampago) {
    const QDateTime agora(QDate(2026, 12, 14), QTime(10, 0));
    EXPECT_FALSE(ForaDaPromocaoRelampago(QDateTime(), agora));
    EXPECT_FALSE(ForaDaPromocaoRelampago(QDateTime(QDate(1899, 12, 30), QTime(0, 0)), agora));
    EXPECT_FALSE(ForaDaPromocaoRelampago(agora.addSecs(60), agora));
    EXPECT_TRUE(ForaDaPromocaoRelampago(agora.addSecs(-60), agora));
}

TEST(EntradaProduto, PadraoLikeEscapado) {
    EXPECT_EQ(PadraoContem("CAFE"), "%CAFE%");
    EXPECT_EQ(PadraoContem("50%_A\\B"), "%50\\%\\_A\\\\B%");
}

namespace {

class JanelasFalsas : public JanelasVenda {
public:
    int codigoEscolhido = 0;
    double precoEscolhido = 0;
    std::vector<std::string> pesquisas;
    std::vector<int> tabelas;
    int PesquisaProduto(const std::string &busca) override {
        pesquisas.push_back(busca);
        return codigoEscolhido;
    }
    double TabelaPreco(int codProduto, const std::string &) override {
        tabelas.push_back(codProduto);
        return precoEscolhido;
    }
};

class Localizar : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        banco = std::make_unique<zv::test::BancoTeste>();
        zv::test::SemearProdutos(*banco->conexao);
    }
    static void TearDownTestSuite() { banco.reset(); }

    ResultadoLocalizar localizar(const std::string &texto, JanelasVenda *janelas = nullptr) {
        ProductRepository repo(*banco->conexao);
        ParametrosBusca par;
        par.dataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        par.agora = QDateTime::currentDateTime();
        par.confereCasaDecimal = confere;
        par.balancaDigitos = 6;
        par.produtoEscolhido = produtoEscolhido;
        par.casasDecimais = casas;
        auto r = LocalizarProduto(repo, texto, par, janelas);
        item = r.item;
        return r;
    }

    static std::unique_ptr<zv::test::BancoTeste> banco;
    ItemEntrada item; // the last lookup's
    int produtoEscolhido = 0;
    int casas = 2;
    int confere = 0;
};
std::unique_ptr<zv::test::BancoTeste> Localizar::banco;

} // namespace

TEST_F(Localizar, EntradasResolvemOItemAtual) {
    struct Case {
        const char *entrada;
        ResultadoBusca resultado;
        int codigo;
        const char *descricao;
        double qtde, unitario, total;
    };
    const Case cases[] = {
        {"6", ResultadoBusca::Vendavel, 6, "CAFE MOIDO", 1, 15, 15},                       // plain code
        {"555", ResultadoBusca::Vendavel, 5, "ACUCAR CRISTAL", 1, 4.5, 4.5},               // short barcode
        {"00006", ResultadoBusca::Vendavel, 6, "CAFE MOIDO", 1, 15, 15},                   // code with zeros
        {"7891000100103", ResultadoBusca::Vendavel, 1, "ARROZ TIPO 1 5KG", 1, 25.9, 25.9}, // GTIN
        {"3X7891000100103", ResultadoBusca::Vendavel, 1, "ARROZ TIPO 1 5KG", 3, 25.9, 77.7},
        {"1,5*123", ResultadoBusca::Vendavel, 123, "FEIJAO PRETO", 1.5, 10, 15},
        {"2000123012345", ResultadoBusca::Vendavel, 123, "FEIJAO PRETO", 1.234, 10, 12.34}, // price label
        {"2000999012345", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0}, // label without product
        {"7895550000421", ResultadoBusca::Vendavel, 20, "TENIS CORRIDA 42", 1, 99.9, 99.9}, // variant
        {"CAFE", ResultadoBusca::Vendavel, 4, "CAFE EXTRA FORTE", 1, 18, 18}, // three names: first by name
        {"arz-01", ResultadoBusca::Vendavel, 1, "ARROZ TIPO 1 5KG", 1, 25.9, 25.9},       // reference
        {"7891000999999", ResultadoBusca::Vendavel, 15, "PRODUTO REFERENCIADO", 1, 2, 2}, // reference first
        {"7890000000008", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},     // SITUACAO 1 by barcode
        {"8", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},                 // ... by code
        {"INAT-1", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},            // ... by reference
        {"PRODUTO INATIVO", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},   // ... by name
        {"1010", ResultadoBusca::Vendavel, 10, "LEITE INTEGRAL", 1, 6.5, 6.5}, // promotion in date
        {"1111", ResultadoBusca::Vendavel, 11, "OLEO DE SOJA", 1, 7, 7},       // promotion over: normal price
        {"9999", ResultadoBusca::ForaDaPromocao, 9, "BISCOITO RELAMPAGO", 1, 3, 0}, // flash promotion over
        {"1212", ResultadoBusca::SemTributacao, 12, "SEM TRIBUTACAO", 1, 5, 0},
        {"10X1313", ResultadoBusca::Vendavel, 13, "GASOLINA A GRANEL", 2.5, 4, 10}, // amount of money
        {"D'OURO", ResultadoBusca::Vendavel, 17, "AGUA D'OURO 500ML", 1, 2.5, 2.5}, // quote in a name
        {"X' OR '1'='1", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},           // no SQL error, not found
        {"1' OR 1=1 --", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},
        {"5%", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},    // "%" is a character
        {"A_ROZ", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0}, // "_" too
        {"2*3X5", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0},
        {"", ResultadoBusca::NaoEncontrado, -1, "", 1, 0, 0}, // no search window: nothing chosen
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entrada);
        const auto r = localizar(c.entrada);
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(item.codigo, c.codigo);
        EXPECT_EQ(item.descricao, c.descricao);
        EXPECT_NEAR(item.quantidade, c.qtde, 1e-9);
        EXPECT_EQ(item.unitario, Currency::FromDouble(c.unitario));
        EXPECT_EQ(item.total, Currency::FromDouble(c.total));
    }
}

TEST_F(Localizar, DadosDoItemEncontrado) {
    ASSERT_TRUE(localizar("7895550000421").vendavel());
    EXPECT_TRUE(item.grade);
    EXPECT_EQ(item.codBarras, "7895550000421");
    EXPECT_EQ(item.cor, "AZUL");
    EXPECT_EQ(item.unidade, "PR");

    ASSERT_TRUE(localizar("2X555").vendavel());
    EXPECT_FALSE(item.grade);
    EXPECT_EQ(item.codBarras, "555");
    EXPECT_EQ(item.cst, "060");
    EXPECT_EQ(item.csosn, "102");
    EXPECT_DOUBLE_EQ(item.aliquota, 18);
    EXPECT_DOUBLE_EQ(item.estoque, 50);
    EXPECT_DOUBLE_EQ(item.custo, 2.25);
    EXPECT_DOUBLE_EQ(item.descontoMaximo, 10);
    EXPECT_EQ(item.grupo, "MERCEARIA");
    EXPECT_EQ(item.subGrupo, "GRAOS");
    EXPECT_EQ(item.tamanho, "U");
    EXPECT_EQ(item.cor, "BR");
    EXPECT_FALSE(item.promocao);

    ASSERT_TRUE(localizar("1010").vendavel());
    EXPECT_TRUE(item.promocao);
}

TEST_F(Localizar, JanelasDePesquisaEDeTabelaDePreco) {
    JanelasFalsas janelas;
    // A name three products share, with the search window asked for: the operator's choice wins.
    produtoEscolhido = 1;
    janelas.codigoEscolhido = 7;
    ASSERT_TRUE(localizar("CAFE", &janelas).vendavel());
    EXPECT_EQ(item.codigo, 7);
    ASSERT_EQ(janelas.pesquisas.size(), 1u);
    EXPECT_EQ(janelas.pesquisas[0], "CAFE");
    // ... and nothing chosen is not found; a single match opens no window.
    janelas.codigoEscolhido = 0;
    EXPECT_FALSE(localizar("CAFE", &janelas).vendavel());
    EXPECT_TRUE(localizar("MOIDO", &janelas).vendavel());
    EXPECT_EQ(janelas.pesquisas.size(), 2u);

    // An empty entry opens the search window with nothing typed.
    janelas.codigoEscolhido = 5;
    ASSERT_TRUE(localizar("", &janelas).vendavel());
    EXPECT_EQ(janelas.pesquisas.back(), "");
    EXPECT_EQ(item.codigo, 5);

    // A product sold by price table takes the chosen price; a promotion would still win.
    janelas.precoEscolhido = 40;
    ASSERT_TRUE(localizar("2X1414", &janelas).vendavel());
    EXPECT_EQ(janelas.tabelas, std::vector<int>{14});
    EXPECT_EQ(item.unitario, Currency(40));
    EXPECT_EQ(item.total, Currency(80));
}

TEST_F(Localizar, MascarasSeguemOTotal) {
    confere = 1;
    casas = 3;
    // 1.234 at 4.50 = 5,553: three decimals.
    auto r = localizar("1,234X555");
    ASSERT_TRUE(r.vendavel());
    EXPECT_EQ(r.mascaras.valor, "###,###,##0.000");
    r = localizar("6");
    ASSERT_TRUE(r.vendavel());
    EXPECT_EQ(r.mascaras.numero, "########0.00");
}

TEST_F(Localizar, TabelaDePrecosDoProduto) {
    ProductRepository repo(*banco->conexao);
    const auto precos = repo.PrecosTabela(14);
    ASSERT_TRUE(precos);
    EXPECT_DOUBLE_EQ((*precos)[0], 45);
    EXPECT_DOUBLE_EQ((*precos)[1], 40);
    EXPECT_DOUBLE_EQ((*precos)[5], 30);
    EXPECT_DOUBLE_EQ((*precos)[9], 0);
    EXPECT_FALSE(repo.PrecosTabela(1));
    EXPECT_TRUE(repo.Foto("1").isEmpty());
}

// The lookup's row tells whether the product has a photo; the photo itself is the one stored.
TEST(FotoProduto, ABuscaDizSeOProdutoTemFoto) {
    zv::test::BancoTeste banco;
    zv::test::SemearProdutos(*banco.conexao);
    const QByteArray foto("\x89PNG\r\n\x1a\n\0foto", 13);
    zv::platform::db::Query(*banco.conexao, "UPDATE ESTOQUE SET FOTO = :FOTO WHERE CODIGO = '6'")
        .bind(":FOTO", QVariant(foto))
        .exec();
    ProductRepository repo(*banco.conexao);
    ParametrosBusca par;
    par.dataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
    par.agora = QDateTime::currentDateTime();
    const auto comFoto = LocalizarProduto(repo, "6", par, nullptr);
    ASSERT_TRUE(comFoto.vendavel());
    EXPECT_TRUE(comFoto.temFoto);
    EXPECT_EQ(repo.Foto(comFoto.codigo), foto);
    const auto semFoto = LocalizarProduto(repo, "555", par, nullptr);
    ASSERT_TRUE(semFoto.vendavel());
    EXPECT_FALSE(semFoto.temFoto);
}

// A reference added, changed, taken out of sale or deleted after a search is seen by the next search,
// whether the change comes through this connection or another one, and on a database without the
// counter of reference changes too.
TEST(ReferenciaProduto, MudancasDaTabelaValemNaBuscaSeguinte) {
    zv::test::BancoTeste banco;
    zv::test::SemearProdutos(*banco.conexao);
    zv::platform::db::Conexao outra(banco.conexao->parametros());
    outra.Abrir();
    ProductRepository repo(*banco.conexao);
    auto codigo = [&](const char *texto) {
        const auto p = repo.PorReferencia(texto);
        return p ? p->CODIGO : std::string("-");
    };
    auto sql = [](zv::platform::db::Conexao &c, const std::string &texto) {
        zv::platform::db::Query(c, texto).exec();
    };

    EXPECT_EQ(codigo("arz-01"), "1");
    EXPECT_EQ(codigo("7891000999999"), "15");
    EXPECT_EQ(codigo("ZZ-NOVA"), "-");
    // A text is found in a reference as long as itself, never in a shorter one.
    zv::test::InserirProduto(outra, {"32", "3232", "REFERENCIA LONGA", "UN", 1, "LONGA-REF-FABRICA-01"});
    EXPECT_EQ(codigo("LONGA-REF-FABRICA-01"), "32");
    EXPECT_EQ(codigo("REF-FABRICA-01"), "32");
    EXPECT_EQ(codigo("LONGA-REF-FABRICA-01X"), "-");
    sql(outra, "DELETE FROM ESTOQUE WHERE CODIGO = '32'");
    zv::test::InserirProduto(outra, {"30", "3030", "PRODUTO NOVO", "UN", 1, "zz-nova-1"});
    EXPECT_EQ(codigo("zz-nova"), "30");
    sql(outra, "UPDATE ESTOQUE SET SITUACAO = 1 WHERE CODIGO = '30'");
    EXPECT_EQ(codigo("ZZ-NOVA"), "-");
    sql(*banco.conexao, "UPDATE ESTOQUE SET SITUACAO = 0, REFERENCIA = 'OUTRA' WHERE CODIGO = '30'");
    EXPECT_EQ(codigo("ZZ-NOVA"), "-");
    EXPECT_EQ(codigo("UTR"), "30");
    sql(outra, "UPDATE ESTOQUE SET REFERENCIA = 'ARZ-00' WHERE CODIGO = '30'");
    EXPECT_EQ(codigo("ARZ-0"), "30"); // the first in reference order
    sql(*banco.conexao, "DELETE FROM ESTOQUE WHERE CODIGO = '30'");
    EXPECT_EQ(codigo("ARZ-0"), "1");

    // A long code scanned asks the reference and the barcode together; a reference that comes to hold
    // the code after a scan wins on the next one.
    const auto ambos = [&](const char *texto) {
        const auto r = repo.PorReferenciaECodBarra(texto);
        return (r.porReferencia ? r.porReferencia->CODIGO : "-") + "|" +
               (r.porCodBarra ? r.porCodBarra->CODIGO : "-");
    };
    EXPECT_EQ(ambos("7891000100103"), "-|1");
    EXPECT_EQ(ambos("7891000999999"), "15|16"); // both: the reference wins
    zv::test::InserirProduto(outra, {"33", "3333", "REFERENCIA GTIN", "UN", 1, "X7891000100103"});
    EXPECT_EQ(ambos("7891000100103"), "33|1");
    sql(outra, "DELETE FROM ESTOQUE WHERE CODIGO = '33'");
    EXPECT_EQ(ambos("7891000100103"), "-|1");

    // A scan while another transaction is changing a reference (not yet committed) does not see the
    // change; once that transaction commits, the next scan does.
    {
        zv::platform::db::Transaction t(outra);
        zv::test::InserirProduto(outra, {"34", "3434", "EM ANDAMENTO", "UN", 1, "QQ-ANDAMENTO"});
        EXPECT_EQ(codigo("QQ-ANDAMENTO"), "-");
        t.commit();
    }
    EXPECT_EQ(codigo("QQ-ANDAMENTO"), "34");
    sql(outra, "DELETE FROM ESTOQUE WHERE CODIGO = '34'");

    // An import whose transaction stays open while other changes commit and scans go on is seen once it
    // commits.
    {
        zv::platform::db::Conexao importacao(banco.conexao->parametros());
        importacao.Abrir();
        zv::platform::db::Transaction t(importacao);
        zv::test::InserirProduto(importacao, {"35", "3535", "IMPORTADO", "UN", 1, "QQ-IMPORTADO"});
        for (const char *ref : {"QQ-OUTRO-1", "QQ-OUTRO-2"}) {
            zv::test::InserirProduto(outra, {"36", "3636", "OUTRO", "UN", 1, ref});
            EXPECT_EQ(codigo("QQ-IMPORTADO"), "-");
            EXPECT_EQ(codigo(ref), "36");
            sql(outra, "DELETE FROM ESTOQUE WHERE CODIGO = '36'");
        }
        t.commit();
    }
    EXPECT_EQ(codigo("QQ-IMPORTADO"), "35");
    sql(outra, "DELETE FROM ESTOQUE WHERE CODIGO = '35'");

    // Without the counter every search reads the table.
    banco.conexao->ExecutarDefinicao("DROP TRIGGER TG_REFERENCIAS_COMMIT");
    banco.conexao->ExecutarDefinicao("DROP TRIGGER TG_ESTOQUE_REFERENCIA");
    banco.conexao->ExecutarDefinicao("DROP SEQUENCE GEN_ESTOQUE_REFERENCIA");
    EXPECT_EQ(codigo("ZZ-NOVA"), "-");
    zv::test::InserirProduto(outra, {"31", "3131", "OUTRO NOVO", "UN", 1, "ZZ-NOVA-2"});
    EXPECT_EQ(codigo("ZZ-NOVA"), "31");
    EXPECT_EQ(ambos("ZZ-NOVA-2"), "31|-");
    EXPECT_EQ(ambos("7891000100103"), "-|1");
}

namespace {

// Index reads of this attachment so far, as the engine counts them.
long long leiturasIndice(zv::platform::db::Conexao &c) {
    zv::platform::db::Query q(
        c, "select r.MON$RECORD_IDX_READS from MON$RECORD_STATS r join MON$ATTACHMENTS a "
           "on a.MON$STAT_ID = r.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.exec();
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// The references a large import brought are read once: the scans of the next seconds ask only for
// commits not read yet, which still finds one that shows up late under an older counter value. With a
// sale screen open the reader brings them in, and a scan that comes first reads the commit's one row.
TEST(ReferenciaProduto, UmaImportacaoGrandeELidaUmaVezEUmCommitAtrasadoAindaEAchado) {
    for (const bool comLeitor : {false, true}) {
        SCOPED_TRACE(comLeitor ? "com leitor" : "sem leitor");
        zv::test::BancoTeste banco;
        zv::test::SemearProdutos(*banco.conexao);
        zv::platform::db::Conexao outra(banco.conexao->parametros());
        outra.Abrir();
        ProductRepository repo(*banco.conexao);
        auto codigo = [&](const std::string &texto) {
            const auto p = repo.PorReferencia(texto);
            return p ? p->CODIGO : std::string("-");
        };
        std::optional<LeituraReferencias> leitor;
        if (comLeitor)
            leitor.emplace(*banco.conexao);
        const auto aguardar = [&] {
            for (int i = 0; i < 500 && leitor && leitor->Lendo(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        aguardar();
        EXPECT_EQ(codigo("QQ-IMP-1"), "-"); // the whole list, before the import

        constexpr int kImportados = 2000;
        {
            zv::platform::db::Transaction t(outra);
            for (int i = 1; i <= kImportados; ++i) {
                const std::string cod = std::to_string(1000 + i), barra = std::to_string(5000 + i),
                                  ref = "QQ-IMP-" + std::to_string(i);
                zv::test::InserirProduto(outra,
                                         {cod.c_str(), barra.c_str(), "IMPORTADO", "UN", 1, ref.c_str()});
            }
            t.commit();
        }
        // The scan that meets the import, before any reader has brought it in, reads its commit as one
        // row, and finds what it brought.
        const long long antesDaBusca = leiturasIndice(*banco.conexao);
        EXPECT_EQ(codigo("QQ-NENHUMA"), "-");
        EXPECT_LT(leiturasIndice(*banco.conexao) - antesDaBusca, kImportados / 4);
        EXPECT_EQ(codigo("QQ-IMP-1999"), "2999");
        // A commit that becomes visible after a later one was read: its key is below one already read.
        long long lido = 0;
        {
            zv::platform::db::Query q(outra, "select max(ID) from ESTOQUE_REFERENCIA_NOVA");
            q.exec();
            ASSERT_TRUE(q.next());
            lido = q.value(0).toLongLong();
        }
        zv::test::InserirProduto(outra, {"30", "3030", "TARDIO", "UN", 1, "QQ-TARDIA"});
        {
            zv::platform::db::Query q(
                outra, "update ESTOQUE_REFERENCIA_NOVA set ID = :ID, ORDEM = :ID where ID > :LIDO");
            q.bind(":ID", lido - 1).bind(":LIDO", lido).exec();
            ASSERT_EQ(q.linhasAfetadas(), 1);
        }
        EXPECT_EQ(codigo("QQ-TARDIA"), "30");
        EXPECT_EQ(codigo("QQ-IMP-7"), "1007");
        aguardar();
        const long long antes = leiturasIndice(*banco.conexao);
        ASSERT_GE(antes, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(codigo("QQ-NENHUMA-" + std::to_string(i)), "-");
        // The statistics' own statements and the five scans, never the import's rows again.
        EXPECT_LT(leiturasIndice(*banco.conexao) - antes, kImportados / 4);
    }
}

// The list is read off the scan while a sale screen is open; scans during the reading ask the database
// and find the same rows, and once it is read the list answers again.
TEST(ReferenciaProduto, ListaLidaForaDaBusca) {
    zv::test::BancoTeste banco;
    zv::test::SemearProdutos(*banco.conexao);
    ProductRepository repo(*banco.conexao);
    auto codigo = [&](const char *texto) {
        const auto p = repo.PorReferencia(texto);
        return p ? p->CODIGO : std::string("-");
    };
    {
        LeituraReferencias leitura(*banco.conexao);
        EXPECT_EQ(codigo("arz-01"), "1");
        EXPECT_EQ(codigo("ZZ-NOVA"), "-");
        for (int i = 0; i < 500 && leitura.Lendo(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(leitura.Lendo());
        EXPECT_EQ(codigo("arz-01"), "1");
        zv::test::InserirProduto(*banco.conexao, {"30", "3030", "PRODUTO NOVO", "UN", 1, "zz-nova-1"});
        EXPECT_EQ(codigo("ZZ-NOVA"), "30");
    }
    // Without the reader the scans keep the list themselves.
    EXPECT_EQ(codigo("ZZ-NOVA"), "30");
    EXPECT_EQ(codigo("QQ-NENHUMA"), "-");
}

namespace {

// Rows this attachment read walking a table whole, as the engine counts them.
long long leiturasSequenciais(zv::platform::db::Conexao &c) {
    zv::platform::db::Query q(
        c, "select r.MON$RECORD_SEQ_READS from MON$RECORD_STATS r join MON$ATTACHMENTS a "
           "on a.MON$STAT_ID = r.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.exec();
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// While the list is read at a start, a scanned code is looked up through the references' lengths, not by
// walking the table: it finds what it finds once the list is held, a reference that only contains the
// code included.
TEST(ReferenciaProduto, BuscaDuranteALeituraAchaOMesmoSemLerATabela) {
    zv::test::BancoTeste banco;
    zv::test::SemearProdutos(*banco.conexao);
    zv::test::InserirProduto(*banco.conexao,
                             {"32", "3232", "REFERENCIA LONGA", "UN", 1, "LONGA-REF-FABRICA-01"});
    // A catalogue large enough that the list is still being read while the scans below run.
    constexpr int kProdutos = 40000;
    zv::platform::db::Query(
        *banco.conexao,
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kProdutos) +
            ") DO BEGIN INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, "
            "REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES (100000 + :I, "
            "200000 + :I, 'MASSA', 'UN', 1, 'MS-' || :I, 0, 'A', 'T', 0, 0); I = I + 1; END END")
        .exec();
    ProductRepository repo(*banco.conexao);
    // The scanned code, and the product its reference step gives ("-": none).
    const std::pair<const char *, const char *> casos[] = {
        {"7891000999999", "15"},        // in a longer reference, ahead of the product whose barcode it is
        {"REF-FABRICA-01", "32"},       // in the middle of a reference
        {"LONGA-REF-FABRICA-01", "32"}, // the whole reference
        {"7891000100103", "-"},         // a barcode no reference holds
        {"MASSA-REF-NENHUMA", "-"}};
    std::vector<std::string> durante;
    {
        LeituraReferencias leitura(*banco.conexao);
        const long long antes = leiturasSequenciais(*banco.conexao);
        for (const auto &[texto, esperado] : casos) {
            const auto r = repo.PorReferenciaECodBarra(texto);
            durante.push_back(r.porReferencia ? r.porReferencia->CODIGO : "-");
        }
        const long long lidas = leiturasSequenciais(*banco.conexao) - antes;
        EXPECT_LT(lidas, kProdutos / 10);
        ASSERT_TRUE(leitura.Lendo()) << "a lista foi lida antes das buscas";
        for (int i = 0; i < 1000 && leitura.Lendo(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(leitura.Lendo());
        for (size_t i = 0; i < std::size(casos); ++i) {
            SCOPED_TRACE(casos[i].first);
            const auto r = repo.PorReferenciaECodBarra(casos[i].first);
            EXPECT_EQ(durante[i], casos[i].second);
            EXPECT_EQ(r.porReferencia ? r.porReferencia->CODIGO : "-", casos[i].second);
        }
    }
}
