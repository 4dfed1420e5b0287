// The open coupon's item rows read back as the coupon's items after a stop: each row one item, money as
// the coupon holds it, the product's current name, and the rows of one item in the order they were made
// whatever order the engine stored them in.

#include "ProdutosTeste.h"
#include "sale/CupomImpresso.h"
#include "sale/FakesVenda.h"

#include "app/Contexto.h"
#include "platform/db/Query.h"
#include "sale/CupomItem.h"
#include "sale/Promocoes.h"
#include "sale/RecoveryStore.h"
#include "sale/RegistroTemp.h"
#include "sale/SaleSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace zv::sale {
namespace {

using base::Currency;

constexpr const char *kCoo = "000042";

TEST(RecuperacaoItens, CadaLinhaUmItemNaOrdemEmQueFoiFeita) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    InserirCupomTemp(*t.b.conexao, {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
    auto gravarEm = [&](const char *cupom, int item, const char *codigo, double qtde, double preco,
                        double desconto, double total, double custo, bool cancelado,
                        const std::string &sufixo) {
        ItemCupom l;
        l.numero = item;
        l.codigo = codigo;
        l.quantidade = qtde;
        l.unitario = Currency::FromDouble(preco);
        l.desconto = Currency::FromDouble(desconto);
        l.total = Currency::FromDouble(total);
        l.aliquota = 18;
        l.cst = "000";
        l.unidade = "UN";
        l.cancelado = cancelado;
        l.custo = Currency::FromDouble(custo);
        InserirCupomItem(*t.b.contexto, *t.b.conexao, TabelaCupomItem::CupomAberto, cupom, l, sufixo);
    };
    auto gravar = [&](auto... a) { gravarEm(kCoo, a...); };
    // The rows the last sold coupon left for the next opening to clear: no item of this coupon.
    gravarEm("000041", 1, "1", 1, 25.90, 0, 25.90, 0, false, "");
    gravarEm("000041", 3, "1", 1, 25.90, 0, 25.90, 0, false, "");
    // Item 1's discount row stored before the item's own row; item 2, a product since deleted, cancelled.
    gravar(1, "1", 2, 25.90, 1.80, 1.80, 10.0 / 3, false, kSufixoDescontoItem);
    gravar(1, "1", 2, 25.90, 1.80, 51.80, 10.0 / 3, false, "");
    gravar(2, "999", 0.355, 12.999, 0, 4.61, 0, false, "");
    gravar(2, "999", 0.355, 12.999, 0, 4.61, 0, true, "C");

    struct Esperado {
        int numero;
        const char *codigo, *descricao;
        double quantidade;
        Currency unitario, desconto, total;
        bool cancelado, descontoDoItem;
        Currency custo;
    };
    const Esperado esperados[] = {
        {1, "1", "ARROZ TIPO 1 5KG", 2, Currency::FromDouble(25.90), Currency::FromDouble(1.80),
         Currency::FromDouble(51.80), false, false, Currency::FromRaw(33333)},
        {1, "1", "ARROZ TIPO 1 5KG", 2, Currency::FromDouble(25.90), Currency::FromDouble(1.80),
         Currency::FromDouble(1.80), false, true, Currency::FromRaw(33333)},
        {2, "999", "999", 0.355, Currency::FromDouble(12.999), Currency(), Currency::FromDouble(4.61), false,
         false, Currency()},
        {2, "999", "999", 0.355, Currency::FromDouble(12.999), Currency(), Currency::FromDouble(4.61), true,
         false, Currency()},
    };
    const auto itens = RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa).LerItens();
    ASSERT_EQ(itens.size(), std::size(esperados));
    for (size_t n = 0; n < itens.size(); ++n) {
        SCOPED_TRACE(n);
        const ItemCupom &i = itens[n];
        const Esperado &e = esperados[n];
        EXPECT_EQ(i.numero, e.numero);
        EXPECT_EQ(i.codigo, e.codigo);
        EXPECT_EQ(i.descricao, e.descricao);
        EXPECT_DOUBLE_EQ(i.quantidade, e.quantidade);
        EXPECT_EQ(i.unitario, e.unitario);
        EXPECT_EQ(i.desconto, e.desconto);
        EXPECT_EQ(i.total, e.total);
        EXPECT_EQ(i.cancelado, e.cancelado);
        EXPECT_EQ(i.descontoDoItem, e.descontoDoItem);
        EXPECT_EQ(i.aliquota, 18);
        EXPECT_EQ(i.cst, "000");
        EXPECT_EQ(i.unidade, "UN");
        EXPECT_EQ(i.custo, e.custo);
    }
    // Once the coupon's row is gone (its sale recorded), its rows are no coupon's.
    t.b.Sql("DELETE FROM CUPOM_TEMP");
    EXPECT_TRUE(RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa).LerItens().empty());
}

// Rows an older version left (no delivery nor the rest of the item and coupon): read as they were read then,
// the item named by its product, nothing else kept, the consumer the session has when the row names none.
TEST(RecuperacaoItens, LinhasDeUmaVersaoAnteriorLidas) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    InserirCupomTemp(*t.b.conexao, {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
    ItemCupom i;
    i.numero = 1;
    i.codigo = "1";
    i.descricao = "ARROZ TIPO 1 5KG (ANTIGO)";
    i.quantidade = 2;
    i.unitario = Currency::FromDouble(25.90);
    i.total = Currency::FromDouble(51.80);
    i.aliquota = 18;
    i.cst = "000";
    i.unidade = "UN";
    i.grupo = "7";
    i.abastecimento = 9;
    InserirCupomItem(*t.b.contexto, *t.b.conexao, TabelaCupomItem::CupomAberto, kCoo, i);
    t.b.Sql("UPDATE CUPOM_ITEM_TEMP SET DADOS = NULL, NUMABAST = NULL");

    Cupom esperado;
    esperado.numero = kCoo;
    esperado.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
    esperado.consumidor = ConsumidorInicial();
    ItemCupom lido = i;
    lido.descricao = "ARROZ TIPO 1 5KG";
    lido.grupo.clear();
    lido.abastecimento = 0;
    esperado.itens = {lido};
    EXPECT_EQ(RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa).LerCupom(ConsumidorInicial()),
              esperado);
}

// The recovery row's DADOS is taken only when it is this coupon's and whole: one naming another coupon,
// unreadable, or with a seller or a payment out of range gives nothing (no seller, no payment, no
// document kind) and is logged; one of an older version (naming no coupon) is taken as it was. Likewise an
// item row's DADOS naming another item.
TEST(RecuperacaoItens, DadosDeOutroCupomOuForaDaFaixaNaoSaoLidos) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    InserirCupomTemp(*t.b.conexao, {kCoo, kCoo, "1", QDate(2026, 12, 14), QTime(10, 0)});
    const std::string pagamento = R"("pagamentos":[{"forma":"DINHEIRO","valor":"100000","parcelas":1}])";
    struct Caso {
        const char *nome, *dados;
        bool lido;
    };
    const std::string outroCupom =
        R"({"cupom":"000041","codVendedor":9,"nomeVendedor":"JOAO",)" + pagamento + R"(,"importacao":1})";
    const std::string anterior = R"({"codVendedor":7,"nomeVendedor":"MARCIA",)" + pagamento + "}";
    const std::string deste =
        R"({"cupom":"000042","codVendedor":7,"nomeVendedor":"MARCIA",)" + pagamento + "}";
    const std::string vendedor = R"({"cupom":"000042","codVendedor":2147483647,"nomeVendedor":"X"})";
    const std::string negativo =
        R"({"cupom":"000042","codVendedor":7,"pagamentos":[{"forma":"DINHEIRO","valor":"-99999999999999"}]})";
    const std::string naoNumero =
        R"({"cupom":"000042","codVendedor":7,"pagamentos":[{"forma":"DINHEIRO","valor":"dez"}]})";
    const Caso casos[] = {
        {"deste cupom", deste.c_str(), true},
        {"versão anterior sem número", anterior.c_str(), true},
        {"de outro cupom", outroCupom.c_str(), false},
        {"vendedor fora da faixa", vendedor.c_str(), false},
        {"pagamento negativo", negativo.c_str(), false},
        {"valor que não é número", naoNumero.c_str(), false},
        {"ilegível", "{\"cupom\":\"000042\",\"codVend", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        platform::db::Query(*t.b.conexao, "UPDATE CUPOM_TEMP SET DADOS = :D")
            .bind(":D", std::string(c.dados))
            .exec();
        std::vector<std::string> log;
        const auto lido = RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa)
                              .LerCupom(ConsumidorInicial(), [&](const std::string &l) { log.push_back(l); });
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->codVendedor, c.lido ? 7 : 0);
        EXPECT_EQ(lido->nomeVendedor, c.lido ? "MARCIA" : "");
        EXPECT_EQ(lido->pagamentos[0].valor, c.lido ? Currency(10) : Currency());
        EXPECT_FALSE(lido->importacao.has_value());
        if (c.lido) {
            EXPECT_TRUE(log.empty()) << log[0];
        } else {
            EXPECT_EQ(log.size(), 1u);
            for (const auto &l : log)
                EXPECT_TRUE(l.starts_with("Dados de recuperação do cupom 000042 não lidos: ")) << l;
        }
    }

    // An item row holding another item's DADOS: named by its product, as a row without them.
    ItemCupom i;
    i.numero = 1;
    i.codigo = "1";
    i.quantidade = 1;
    i.unitario = i.total = Currency::FromDouble(25.90);
    i.cst = "000";
    i.unidade = "UN";
    InserirCupomItem(*t.b.contexto, *t.b.conexao, TabelaCupomItem::CupomAberto, kCoo, i);
    t.b.Sql(R"(UPDATE CUPOM_ITEM_TEMP SET DADOS = '{"cupom":"000042","item":2,"descricao":"OUTRO ITEM"}')");
    std::vector<std::string> log;
    const auto itens =
        RecoveryStore(*t.b.conexao, t.b.contexto->modulo.CodCaixa).LerItens([&](const std::string &l) {
            log.push_back(l);
        });
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].descricao, "ARROZ TIPO 1 5KG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Dados de recuperação do item 1 do cupom 000042 não lidos: são do item 2");
}

// A coupon sold (a quantity, a weight, a variant), an item discounted and another cancelled, then resumed
// after a restart: the coupon the new session rebuilds from the recovery rows is the one the stopped
// session held, whole, and it goes on numbering its items where it stopped.
TEST(RecuperacaoItens, CupomRetomadoEOCupomMantido) {
    test::SessaoTeste t;
    test::SemearProdutos(*t.b.conexao);
    t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
    t.b.v().CasasDecimais = 2;
    auto &p = t.b.contexto->principal;
    p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    p.PortaImpressora = "FILE:" + t.b.pasta() + "/cupom.txt";
    p.TipoImpressora = app::TImpressora::NaoFiscal;

    auto s = t.NovaSessao();
    ASSERT_TRUE(s->Abre_Venda());
    for (const char *entrada : {"3X555", "0,355X123", "7895550000421", "1"}) {
        SCOPED_TRACE(entrada);
        ASSERT_TRUE(s->entrada.Localizar_Produto(entrada));
        ASSERT_TRUE(s->entrada.Registra_Item());
    }
    s->LinhaSelecionada = s->grid.BuscarItem(1);
    ASSERT_TRUE(s->entrada.Desconto_Item("1", zv::base::Currency::FromRaw(13700)));
    s->LinhaSelecionada = s->grid.BuscarItem(3);
    s->cancelamento.Cancela_Item("3");
    const Cupom mantido = s->cupomAberto;
    ASSERT_TRUE(mantido.item(3) && mantido.item(3)->cancelado);
    ASSERT_EQ(mantido.quantidadeItens, 3);

    auto s2 = t.NovaSessao();
    ASSERT_TRUE(s2->RecuperaCupom());
    EXPECT_EQ(s2->cupomAberto, mantido);

    // The next item of the resumed coupon takes the number after the last one registered.
    ASSERT_TRUE(s2->entrada.Localizar_Produto("555"));
    ASSERT_TRUE(s2->entrada.Registra_Item());
    EXPECT_EQ(s2->cupomAberto.itens.back().numero, 5);
    s->cupom.ZerarFlags();
    s2->cupom.ZerarFlags();
}

struct VendedorEscolhido : JanelasVenda {
    bool Vendedor(int &codigo, std::string &nome) override {
        codigo = 7;
        nome = "MARCIA";
        return true;
    }
};

// Each kind of change to the open coupon, then the session dropped where it stands and a new one started on
// the same rows: the coupon it resumes is the one held, every member of it and of its items.
TEST(RecuperacaoItens, CupomRetomadoEOMantidoAposCadaMudanca) {
    using Sessao = SaleSession;
    const auto registrar = [](Sessao &s, std::initializer_list<const char *> entradas) {
        for (const char *e : entradas) {
            SCOPED_TRACE(e);
            ASSERT_TRUE(s.entrada.Localizar_Produto(e));
            ASSERT_TRUE(s.entrada.Registra_Item());
        }
    };
    struct Caso {
        const char *nome;
        std::function<void(test::SessaoTeste &)> antes; // the till before the coupon opens
        std::function<void(Sessao &)> mudar;
        std::optional<TipoImportacao> importacao = std::nullopt; // the document the coupon opens for
    };
    const Caso casos[] = {
        {"itens",
         {},
         [&](Sessao &s) {
             registrar(s, {"3X555", "0,355X123", "7895550000421", "1"});
         }},
        {"desconto e cancelamento",
         {},
         [&](Sessao &s) {
             registrar(s, {"1", "555", "6"});
             s.LinhaSelecionada = s.grid.BuscarItem(1);
             ASSERT_TRUE(s.entrada.Desconto_Item("1", Currency::FromDouble(2.10)));
             s.LinhaSelecionada = s.grid.BuscarItem(2);
             s.cancelamento.Cancela_Item("2");
         }},
        // Three items of group 7 earn 3,00 off.
        {"promocao do grupo",
         [](test::SessaoTeste &t) {
             t.b.Sql("UPDATE ESTOQUE SET GRUPO = '7', SUBGRUPO = '9'");
             t.b.Sql("INSERT INTO PROMOCAO (CODIGO, ATIVO, DESCRICAO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, "
                     "TIPO_DESC, DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES ('PG', 1, "
                     "'GRUPO', " +
                     std::to_string(tepGrupo) + ", '7', 3, 0, 3, '2020-01-01', '2099-12-31 23:59:59', 0, 0)");
         },
         [&](Sessao &s) {
             registrar(s, {"555", "555", "6"});
             ASSERT_DOUBLE_EQ(s.cupomAberto.descontoPromocoes, 3.00);
         }},
        {"consumidor",
         {},
         [&](Sessao &s) {
             registrar(s, {"555"});
             auto &c = s.cupomAberto.consumidor;
             c = {"000005",      "MARIA DA SILVA",
                  "52998224725", "maria@exemplo.com.br",
                  "RUA A",       "10",
                  "FUNDOS",      "CENTRO",
                  "NITEROI",     "3303302",
                  "RJ",          "24020-000"};
             s.ConsumidorAlterado();
         }},
        {"vendedor",
         [](test::SessaoTeste &t) {
             t.b.Sql("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0");
             t.ajustarPortas = [](SalePorts &p) { p.janelasVenda = std::make_unique<VendedorEscolhido>(); };
         },
         [&](Sessao &s) {
             ASSERT_EQ(s.cupomAberto.codVendedor, 7);
             registrar(s, {"555"});
         }},
        {"veiculo", [](test::SessaoTeste &t) { t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 0"); },
         [&](Sessao &s) {
             registrar(s, {"1313"});
             s.cupomAberto.veiculo = {false, "ABC1D23", "120500", "JOSE", ""};
             s.fechamento.FecharCupom1Click(); // "Deseja Informar Placa?" answered yes
             ASSERT_TRUE(s.cupomAberto.veiculo.InformaPlaca);
         }},
        {"abastecimento",
         {},
         [&](Sessao &s) {
             s.cupom.NumAbastecimento = 4711;
             registrar(s, {"1313", "555"});
             ASSERT_EQ(s.cupomAberto.item(1)->abastecimento, 4711);
         }},
        // A pre-sale's customer identified on the receipt from the opening.
        {"documento importado",
         [](test::SessaoTeste &t) {
             t.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF) VALUES (5, "
                     "'MARIA', '52998224725', 'RUA A 10', 'CENTRO', 'NITEROI', 'RJ')");
             t.b.v().ClientePreVenda = 5;
         },
         [&](Sessao &s) {
             ASSERT_EQ(s.cupomAberto.identificacao.ConsumidorNome, "MARIA");
             registrar(s, {"2X1", "555"});
         },
         TipoImportacao::PreVenda},
        {"pagamentos",
         [](test::SessaoTeste &t) {
             t.b.v().FormasDinheiro = {"DINHEIRO"};
             t.b.contexto->frmmodulo->tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
         },
         [&](Sessao &s) {
             registrar(s, {"1", "555"});
             s.fechamento.FecharCupom1Click();
             ASSERT_TRUE(s.fechamento.painelAberto);
             s.fechamento.ED_DESC_ACREKeyPress();
             auto &p = s.fechamento.painel;
             p.Forma(1).Indice = p.IndiceForma("CHEQUE");
             s.fechamento.cb_formaKeyPress(1);
             p.Forma(1).Valor = Currency::FromDouble(20);
             s.fechamento.ed_formaKeyPress(1);
             ASSERT_EQ(s.cupomAberto.pagamentos[0].forma, "CHEQUE");
             ASSERT_EQ(s.cupomAberto.pagamentos[1].valor, Currency::FromDouble(25.90 + 4.50 - 20));
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        test::SessaoTeste t;
        test::SemearProdutos(*t.b.conexao);
        t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
        t.b.v().CasasDecimais = 2;
        auto &p = t.b.contexto->principal;
        p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        p.PortaImpressora = "FILE:" + t.b.pasta() + "/cupom.txt";
        p.TipoImpressora = app::TImpressora::NaoFiscal;
        if (c.antes)
            c.antes(t);

        auto s = t.NovaSessao();
        s->cupomAberto.importacao = c.importacao;
        ASSERT_TRUE(s->Abre_Venda());
        c.mudar(*s);
        const Cupom mantido = s->cupomAberto;
        s->cupom.ZerarFlags();
        s.reset();

        auto s2 = t.NovaSessao();
        ASSERT_TRUE(s2->RecuperaCupom());
        EXPECT_EQ(s2->cupomAberto, mantido);
        s2->cupom.ZerarFlags();
    }
}

} // namespace
} // namespace zv::sale
