/*
 * Drives a sale session from opening a coupon to registering items, and compares what reaches the
 * recovery tables, the grid, the printer and the screen. A fixture seeds a test database, then
 * builds the session over fake ports that record calls or supply the answers of the printer, the
 * seller window and the cashier. Settings that must hold from the start are changed between
 * building the fixture and starting the session; later changes check that values are read again at
 * each use. An entry goes through a lookup, which fills the session's current item, and then a
 * registration, which copies that item into the open coupon. One test carries the coupon on into
 * the two fiscal documents to compare amounts to the cent.
 */
#include "CupomImpresso.h"
#include "FakesVenda.h"
#include "NFCeTeste.h"
#include "ProdutosTeste.h"

#include "app/Utilitarios.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "platform/db/Query.h"
#include "sale/MontaCFe.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/SaleSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using zv::platform::db::Query;
using zv::sale::Cor;
using zv::sale::SaleSession;

namespace {

// Records the printer calls; answers "OK" unless told to fail.
struct ImpressoraFalsa : zv::sale::ReceiptPrinter {
    // Only the header and the item line are added here; the other print methods just answer. So
    // back() is the latest header or item line, even if something else was printed after it.
    std::vector<std::string> chamadas;
    // Shared by every method of the fake, so changing it between two steps makes the printer fail
    // from that point on, and setting it back to "OK" lets the same session recover.
    std::string resposta = "OK";
    std::string registrar(const std::string &chamada) {
        chamadas.push_back(chamada);
        return resposta;
    }
    // The trailing flag is not recorded. An empty field still leaves its separator, so a consumer
    // without CPF or address shows as "||" and a final "|".
    std::string ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                      const std::string &cpf, const std::string &nome,
                                      const std::string &endereco, bool) override {
        return registrar("cabecalho " + porta + "|" + numero + "|" + cpf + "|" + nome + "|" + endereco);
    }
    // Amounts are written with Currency's four decimals and the quantity without trailing zeros,
    // so 2 units at 4,50 read "2|4.5000". Expected strings in the tests depend on this field
    // order.
    std::string ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                 const std::string &descricao, const std::string &unidade,
                                 const std::string &aliquota, double quantidade, zv::base::Currency unitario,
                                 zv::base::Currency desconto, zv::base::Currency acrescimo,
                                 const std::string &tipo, zv::base::Currency total) override {
        return registrar("item " + porta + "|" + codigo + "|" + descricao + "|" + unidade + "|" + aliquota +
                         "|" + zv::base::NumeroParaTexto(quantidade) + "|" + unitario.ToString() + "|" +
                         desconto.ToString() + "|" + acrescimo.ToString() + "|" + tipo + "|" +
                         total.ToString());
    }
    std::string ImprimeItemCancelado(const std::string &, const std::string &) override { return resposta; }
    std::string ImprimeVendaCancelada(const std::string &) override { return resposta; }
    std::string ImprimeSubtotalCupom(const std::string &, const std::string &, const std::string &,
                                     double) override {
        return resposta;
    }
    std::string ImprimeFormaPagamento(const std::string &, const std::string &, zv::base::Currency) override {
        return resposta;
    }
    std::string ImprimeRodapeCupom(const std::string &, const std::string &, zv::base::Currency,
                                   zv::base::Currency) override {
        return resposta;
    }
    std::string ImprimeLinha(const std::string &, const std::string &) override { return resposta; }
    std::string AbreGaveta(const std::string &) override { return resposta; }
};

// Plays the seller window. With ok false it behaves as a window closed without a choice: the code
// and name passed in are left untouched and false is returned.
struct VendedorFalso : zv::sale::JanelasVenda {
    bool ok = true;
    int vezes = 0;
    bool Vendedor(int &codigo, std::string &nome) override {
        // Counted before the answer is decided, so a window closed without OK counts as an opening
        // too.
        ++vezes;
        if (ok) {
            codigo = 3;
            nome = "JOAO";
        }
        return ok;
    }
};

// Keeps what the session told the screen (totals, consumer and seller, the coupon's header, the display
// line's history, the photo) and answers with what the cashier typed in the entry line and the quantity.
struct TelaFalsa : zv::sale::SaleScreen {
    std::string total, itens, consumidor, vendedor;
    std::vector<std::string> cabecalho;
    std::string entrada, qtde; // as typed
    // Kept as a history rather than the last text, so a test can read the latest message and its
    // colour with back(), or check that nothing was shown at all.
    std::vector<std::pair<std::string, Cor>> display;
    void EscreverDisplay(const std::string &texto, Cor cor) override { display.emplace_back(texto, cor); }
    void MostrarTotais(const std::string &t, const std::string &i) override {
        total = t;
        itens = i;
    }
    void MostrarConsumidor(const std::string &t) override { consumidor = t; }
    void MostrarVendedor(const std::string &t) override { vendedor = t; }
    void MostrarCabecalho(const std::vector<std::string> &linhas) override { cabecalho = linhas; }
    void EscreverEntrada(const std::string &t) override { entrada = t; }
    std::string TextoDigitado() const override { return entrada; }
    // Only the quantity is kept. The other item fields are dropped here and read back as empty
    // text, so a test cannot check them through this fake.
    void MostrarCampoItem(zv::sale::CampoItem c, const std::string &t) override {
        if (c == zv::sale::CampoItem::Quantidade)
            qtde = t;
    }
    std::string CampoItemDigitado(zv::sale::CampoItem c) const override {
        return c == zv::sale::CampoItem::Quantidade ? qtde : std::string();
    }
    void MenuAtivo(const std::string &) override {}
    std::string MenuAtivo() const override { return {}; }
    void AbrirMenu(const std::string &, int, int) override {}
    void Timer(const std::string &, bool, int) override {}
    void Repintar() override {}
    void IconeImpressora(int) override {}
    void MostraLogo(bool) override {}
    // Starts with a marker instead of empty, because an empty array is what the session sends for
    // a product without a photo; the marker tells that apart from no call at all.
    QByteArray foto = "nenhuma";
    void FotoProduto(const QByteArray &imagem) override { foto = imagem; }
    void MostraCursor(bool) override {}
    void Ocultar() override {}
    void Exibir() override {}
    void Fechar() override {}
};

// A till with the product file, a session over fakes, the printer fake and a screen.
struct Venda {
    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session uses the context held here and a pointer to the screen below.
    zv::test::SessaoTeste t;
    // Not owned. It points into the ports handed to the session, so it is valid only while the
    // session lives, and it stays null when Iniciar is called with false.
    ImpressoraFalsa *impressora = nullptr;
    VendedorFalso *vendedor = nullptr;
    TelaFalsa tela;
    std::unique_ptr<SaleSession> s;

    // Prepares the database and the context but builds no session, which leaves room for a test to
    // change parameters or insert rows before Iniciar.
    Venda() {
        zv::test::SemearProdutos(*t.b.conexao);
        // Two decimals: the three-decimal till has tests of its own.
        t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
        // The decimals setting lives both in the parameters table and in the module's variables,
        // so both are set to agree.
        t.b.v().CasasDecimais = 2;
        auto &p = t.b.contexto->principal;
        // The day of the till's movement, at midnight. It is kept apart from the session's clock,
        // which lets a test move the clock to the next day while this stays.
        p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        p.PortaImpressora = "FILE:cupom.txt";
        p.TipoImpressora = zv::app::TImpressora::NaoFiscal;
    }
    // Builds the session over the fixture's ports. With false, the printer that the ports already
    // carry is left in place, and lines go to the port named in the context.
    void Iniciar(bool impressoraFalsa = true) {
        auto portas = t.Portas();
        if (impressoraFalsa) {
            auto i = std::make_unique<ImpressoraFalsa>();
            // The raw pointer has to be taken before the move, since the unique_ptr is empty
            // afterwards.
            impressora = i.get();
            portas.impressora = std::move(i);
        }
        auto j = std::make_unique<VendedorFalso>();
        vendedor = j.get();
        portas.janelasVenda = std::move(j);
        s = std::make_unique<SaleSession>(*t.b.contexto, std::move(portas));
        s->DefinirTela(&tela);
    }
    long long Inteiro(const std::string &sql) { return t.Inteiro(sql); }
    // Returns the first column of the first row. A query without rows gives a marker text, so a
    // missing row cannot pass for an empty or NULL value, which both come back as "".
    std::string Texto(const std::string &sql) {
        Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : std::string("<nenhuma linha>");
    }
    // Looks the entry up and registers it, as the item-entry field does.
    bool Vender(const std::string &entrada) {
        if (!s->entrada.Localizar_Produto(entrada))
            return false;
        // The outcome of the registration is not passed on: true from this method means only that
        // the product was found. Tests that care about a refusal look at the grid, the rows or the
        // totals.
        s->entrada.Registra_Item();
        return true;
    }
};

} // namespace

// With no coupon recorded the numbering starts at 1, padded to six digits. The test then follows
// that one opening through the recovery row, the parameters, the printer, the grid's header and
// the screen.
TEST(AbreVenda, PrimeiroCupomDaTabelaVazia) {
    Venda v;
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(v.s->cupomAberto.numero, "000001");
    EXPECT_TRUE(v.s->cupomAberto.numeroDigitado.empty());
    EXPECT_EQ(v.s->cupomAberto.abertura.time(), QTime(10, 30, 5));
    EXPECT_TRUE(v.s->cupom.Aberto());
    EXPECT_EQ(v.s->cupomAberto.proximoItem, 1);

    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_TEMP"), 1);
    // The last part joins five flags without separators: the totalled one, the three paid ones and
    // the finished one. "00000" means a new row has none of them set.
    EXPECT_EQ(
        v.Texto("SELECT NUMERO || '|' || CCF || '|' || ECF || '|' || TOTALIZADO || PAGO1 || PAGO2 || PAGO3 "
                "|| FINALIZADO FROM CUPOM_TEMP"),
        "000001|000001|CX001|00000");
    EXPECT_EQ(v.Texto("SELECT CAST(DATA AS DATE) FROM CUPOM_TEMP"), "2026-12-14");
    EXPECT_EQ(v.Texto("SELECT HORA FROM CUPOM_TEMP"), "10:30:05.000");
    EXPECT_EQ(v.Texto("SELECT PDV_ABERTO FROM PARAMETROS"), "SIM");

    // Opening prints the header exactly once. The consumer has no CPF and no address yet, hence
    // the two empty fields around the default name.
    ASSERT_EQ(v.impressora->chamadas.size(), 1u);
    EXPECT_EQ(v.impressora->chamadas[0], "cabecalho FILE:cupom.txt|000001||CONSUMIDOR FINAL|");
    ASSERT_EQ(v.s->grid_topo.size(), 5u);
    EXPECT_EQ(v.s->grid_topo[0], "14/12/2026  10:30:05                         COO: 000001");
    EXPECT_EQ(v.tela.cabecalho, v.s->grid_topo);
    EXPECT_EQ(v.tela.itens, "000");
    EXPECT_EQ(v.tela.total, "R$ 0,00");
    EXPECT_EQ(v.tela.consumidor, "Consumidor: CONSUMIDOR FINAL");
    EXPECT_EQ(v.tela.display.back().first, "ABRINDO O CUPOM...");
    EXPECT_NE(v.t.b.Log().find("Nova Venda... Numero:000001"), std::string::npos);
    EXPECT_EQ(v.vendedor->vezes, 0); // IDENTIFICA_VENDEDOR is not 0
}

// A coupon opened past midnight by an operator logged in the day before carries its own day: the recovery
// row and the sale written from it say when it happened, so the closing of the period finds it.
TEST(AbreVenda, CupomDepoisDaMeiaNoiteTemOProprioDia) {
    Venda v;
    v.Iniciar();
    // The clock moves to the 15th while the movement date stays on the 14th, so the two sources
    // can be told apart. The 400 ms check that the opening time is cut to whole seconds.
    v.t.relogio->agora = QDateTime(QDate(2026, 12, 15), QTime(0, 30, 5, 400));
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(v.s->cupomAberto.abertura, QDateTime(QDate(2026, 12, 15), QTime(0, 30, 5)));
    EXPECT_EQ(v.Texto("SELECT CAST(DATA AS DATE) FROM CUPOM_TEMP"), "2026-12-15");
    EXPECT_EQ(v.Texto("SELECT HORA FROM CUPOM_TEMP"), "00:30:05.000");
}

// The rows are stored with five digits. The next number comes from the highest, 999 + 1 = 1000,
// written as 001000, and the opening also rewrites that latest row to six digits. Without equal
// widths a text comparison would put '00999' below '001000' wrongly only by luck of the leading
// zeros.
TEST(AbreVenda, NumeroSegueOMaiorGravado) {
    Venda v;
    v.t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('A', '00998', 0, 1)");
    v.t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('B', '00999', 0, 1)");
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(v.s->cupomAberto.numero, "001000");
    EXPECT_EQ(v.Texto("SELECT NUMERO FROM CUPOM WHERE CODIGO = 'B'"), "000999");
}

// The header is printed as part of the opening, and its failure must leave no trace: no open flag,
// no recovery row, and the till still marked as closed. The cashier sees the printer's own text in
// red, held by one pause of 1500.
TEST(AbreVenda, ErroNoCabecalhoNaoAbreOCupom) {
    Venda v;
    v.Iniciar();
    v.impressora->resposta = "Erro na impressora: porta fechada";
    EXPECT_FALSE(v.s->Abre_Venda());
    EXPECT_FALSE(v.s->cupom.Aberto());
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_TEMP"), 0);
    EXPECT_EQ(v.Texto("SELECT PDV_ABERTO FROM PARAMETROS"), "NAO");
    ASSERT_FALSE(v.tela.display.empty());
    EXPECT_EQ(v.tela.display.back(),
              std::make_pair(std::string("Erro na impressora: porta fechada"), Cor::Vermelho));
    EXPECT_EQ(v.t.pausa->pausas, std::vector<int>{1500});
}

TEST(AbreVenda, VendedorEConsumidorImportado) {
    Venda v;
    // Zero is the value that turns the seller question on; the first test of this file relies on
    // the opposite, where the window is never opened.
    v.t.b.Sql("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0");
    v.t.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF) VALUES (5, 'MARIA', "
              "'52998224725', 'RUA A 10', 'CENTRO', 'NITEROI', 'RJ')");
    v.Iniciar();
    auto &m = v.t.b.v();
    // The kind of import is set before the opening because it decides which of the module's
    // variables the customer's code is taken from: here ClientePreVenda.
    v.s->cupomAberto.importacao = zv::sale::TipoImportacao::PreVenda;
    m.ClientePreVenda = 5;
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(v.s->cupomAberto.codVendedor, 3);
    EXPECT_EQ(v.s->cupomAberto.nomeVendedor, "JOAO");
    EXPECT_EQ(v.tela.vendedor, "Vendedor: JOAO");
    // The seller window takes the keyboard; the lock comes back after it.
    EXPECT_EQ(v.t.bloqueio->chamadas, (std::vector<bool>{false, true}));
    // A reference, not a copy. It follows the session's coupon through the two further openings
    // below, so the later checks on it read the new values.
    const auto &id = v.s->cupomAberto.identificacao;
    EXPECT_EQ(id, (zv::sale::IdentificacaoCupom{"52998224725", "MARIA", "RUA A 10 CENTRO  NITEROI  RJ"}));
    // The recovery row keeps the coupon from the opening on: the consumer identified, the seller chosen.
    EXPECT_EQ(v.s->temp.LerCupom(zv::sale::ConsumidorInicial()), v.s->cupomAberto);
    EXPECT_EQ(v.impressora->chamadas[0],
              "cabecalho FILE:cupom.txt|000001|52998224725|CONSUMIDOR FINAL|RUA A 10 CENTRO  "
              "NITEROI  RJ");

    // The next coupon: seller window closed without OK.
    v.s->temp.ApagaTemp();
    v.s->cupom.ZerarFlags();
    v.vendedor->ok = false;
    v.s->cupomAberto.importacao.reset();
    v.s->cupomAberto.identificacao = {};
    ASSERT_TRUE(v.s->Abre_Venda());
    // The seller of the previous coupon, code 3, must not survive: a window closed without a
    // choice leaves the new coupon with code 0 and no name, and the opening still succeeds.
    EXPECT_EQ(v.s->cupomAberto.codVendedor, 0);
    EXPECT_EQ(v.s->cupomAberto.nomeVendedor, "");
    EXPECT_EQ(id, zv::sale::IdentificacaoCupom{});

    // A quote: its customer comes in VendedorDAV, its ClienteDAV is 0.
    v.s->temp.ApagaTemp();
    v.s->cupom.ZerarFlags();
    v.s->cupomAberto.importacao = zv::sale::TipoImportacao::Orcamento;
    m.VendedorDAV = 5;
    m.ClienteDAV = 0;
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(id.ConsumidorCPF, "52998224725");
    EXPECT_EQ(id.ConsumidorNome, "MARIA");
}

TEST(AbreVenda, CabecalhoImpressoNaPortaDeArquivo) {
    Venda v;
    // Set before the session starts, so the header goes to this file in the test's folder. The
    // session here keeps the real port writer instead of the fake.
    v.t.b.contexto->principal.PortaImpressora = v.t.b.pasta() + "/cupom.txt";
    v.Iniciar(false);
    ASSERT_TRUE(v.s->Abre_Venda());
    ASSERT_TRUE(v.Vender("2X555"));
    // The file is read while the session is still alive, so the header and the item line must
    // already have been written out when the registration returns, not when the session closes.
    std::ifstream f(v.t.b.pasta() + "/cupom.txt", std::ios::binary);
    const std::string impresso((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(impresso.find("No. 000001"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("000005 ACUCAR CRISTAL"), std::string::npos) << impresso;
}

// Follows one item, 2 x 4,50 = 9,00, into the places that must agree: the grid's row, the recovery
// row, the coupon's totals, the screen and the printed line.
TEST(RegistraItem, LinhaDaGradeELinhaTemporaria) {
    Venda v;
    v.t.b.v().ExibeEstoqueVenda = false;
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    v.tela.qtde = "2,000";
    ASSERT_TRUE(v.Vender("2X555"));

    ASSERT_EQ(v.s->grid.RowCount(), 1);
    const auto &l = v.s->grid.Linha(0);
    // The displayed text has its own widths: the item number takes four digits and the product
    // code six, while the fields of the same row hold "001" and "5".
    EXPECT_EQ(l.Texto, "0001 000005 ACUCAR CRISTAL  UN    2,000    4,50    9,00        ");
    EXPECT_EQ(l.Tipo, zv::sale::kLinhaItem);
    EXPECT_EQ(l.Item, "001");
    EXPECT_EQ(l.Codigo, "5");
    EXPECT_EQ(l.Produto, "ACUCAR CRISTAL");
    EXPECT_DOUBLE_EQ(l.Qtde, 2);
    EXPECT_EQ(l.Preco, zv::base::Currency::FromDouble(4.5));
    EXPECT_EQ(l.Total, zv::base::Currency(9));
    EXPECT_EQ(l.CST, "060");
    EXPECT_EQ(l.CodigoBarras, "555");
    EXPECT_EQ(l.Cancelado, 0);

    // The helper is checked against a key spelled out by hand, 38 characters in all, and the same
    // key is then expected in the stored row. A change in its layout would therefore show here
    // first.
    const std::string chave = zv::app::CodigoCupomItem(*v.t.b.contexto, "000001", 1);
    EXPECT_EQ(chave, std::string(15, '0') + "CX001" + "001" + "000000000001" + "001");
    EXPECT_EQ(
        v.Texto("SELECT CODIGO || '|' || COD_CUPOM || '|' || ITEM || '|' || COD_PRODUTO || '|' || UNIDADE "
                "|| '|' || CAST(QTDE AS NUMERIC(9,3)) || '|' || VALOR_UNITARIO || '|' || VALOR_SUBTOTAL || "
                "'|' || VALOR_TOTAL || '|' || CST || '|' || COD_TOTALIZADOR || '|' || CANCELADO || '|' || "
                "GRADE || '|' || GRADE_CODBARRAS FROM CUPOM_ITEM_TEMP"),
        chave + "|000001|1|5|UN|2.000|4.500|9.00|9.00|060|F1|0|0|555");

    EXPECT_DOUBLE_EQ(v.s->cupomAberto.total.ToDouble(), 9);
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 1);
    // The count of items and the next number advance separately: after one item the count is 1 and
    // the number waiting for the next line is 2.
    EXPECT_EQ(v.s->cupomAberto.proximoItem, 2);
    EXPECT_EQ(v.tela.total, "R$ 9,00");
    EXPECT_EQ(v.tela.itens, "1");
    EXPECT_EQ(v.tela.display.back(), std::make_pair(std::string("ACUCAR CRISTAL"), Cor::Branco));
    EXPECT_EQ(v.impressora->chamadas.back(),
              "item FILE:cupom.txt|000005|ACUCAR CRISTAL|UN|FF|2|4.5000|0.0000|0.0000|$|9.0000");

    // A second item: its own number, a long description cut on the line only, totals added.
    v.tela.qtde = "1,000";
    ASSERT_TRUE(v.Vender("7891000100103"));
    ASSERT_EQ(v.s->grid.RowCount(), 2);
    // The line keeps 15 characters of the description, so "ARROZ TIPO 1 5KG" loses its last letter
    // there while Produto holds it whole. The new total is 9,00 + 25,90 = 34,90.
    EXPECT_EQ(v.s->grid.Linha(1).Texto.substr(0, 28), "0002 000001 ARROZ TIPO 1 5K ");
    EXPECT_EQ(v.s->grid.Linha(1).Produto, "ARROZ TIPO 1 5KG");
    EXPECT_DOUBLE_EQ(v.s->cupomAberto.total.ToDouble(), 34.9);
    EXPECT_EQ(v.tela.total, "R$ 34,90");
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 2);
}

// Enter in the barcode field: the lookup's reads and the item's row are one transaction, committed as the
// item is registered (the test's own connection sees the row at once); an entry that registers nothing
// leaves no transaction open.
TEST(RegistraItem, CampoDeBarrasGravaOItemNumaTransacao) {
    Venda v;
    // High enough for the rice at 25,90 to pass. The limit is lowered and raised again at the end
    // of the test.
    v.t.b.Sql("UPDATE PARAMETROS SET LIMITE_PRECO = 1000");
    v.Iniciar();
    auto &local = v.t.b.contexto->frmmodulo->Local();
    // Types a code and presses Enter. The check inside runs after every entry, accepted or
    // refused, since a transaction left open would hold the item's row back from other
    // connections.
    const auto entrar = [&](const std::string &codigo) {
        v.tela.entrada = codigo;
        v.s->entrada.ed_barraKeyPress();
        EXPECT_FALSE(local.EmTransacao()) << codigo;
    };
    // No coupon was opened beforehand: the first entry opens it on the way and then registers the
    // item.
    entrar("7891000100103");
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 1);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 1);

    entrar("999999999"); // no such product
    v.impressora->resposta = "ERRO";
    entrar("7891000100103"); // the printer refuses the line
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 1);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 1);

    v.impressora->resposta = "OK";
    entrar("7891000100103");
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 2);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 2);
    // The entry refused by the printer used up no number: the next accepted item is 2, with no
    // gap.
    EXPECT_EQ(v.Inteiro("SELECT MAX(ITEM) FROM CUPOM_ITEM_TEMP"), 2);

    // The till's parameters an entry reads are read again by the next one: a limit changed between two
    // entries holds for the second.
    v.t.b.Sql("UPDATE PARAMETROS SET LIMITE_PRECO = 10");
    entrar("7891000100103"); // 25.90 over the limit
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 2);
    v.t.b.Sql("UPDATE PARAMETROS SET LIMITE_PRECO = 1000");
    entrar("7891000100103");
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 3);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 3);
}

TEST(RegistraItem, DescontoAcrescimoETotalizadores) {
    Venda v;
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    // The session's current item, by reference. Changing it between lookup and registration stands
    // for a discount or surcharge given on the item before it enters the coupon.
    auto &m = v.s->itemEntrada;

    // 0.50 off each of 3 units.
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("3X555"));
    // The discount is per unit, and the total has to be set to match: 3 x 4,50 = 13,50, less 3 x
    // 0,50 = 1,50, gives 12,00. The recovery row keeps the 0.50 per unit, while the grid and the
    // printer get the 1,50 of the whole line.
    m.desconto = zv::base::Currency::FromDouble(0.5);
    m.total = zv::base::Currency(12);
    v.s->entrada.Registra_Item();
    // A discount or surcharge takes a grid row of its own, so rows and item numbers drift apart.
    // Here rows 0 and 1 belong to item 1, rows 2 and 3 to item 2, and rows 4, 5 and 6 to items 3,
    // 4 and 5.
    ASSERT_EQ(v.s->grid.RowCount(), 2);
    EXPECT_EQ(v.s->grid.Linha(1).Tipo, zv::sale::kLinhaDesconto);
    EXPECT_EQ(v.s->grid.Linha(1).Texto,
              "<i><FONT color=\"#FF0000\">            Desconto em R$               -1,50</i></FONT>");
    EXPECT_NE(v.impressora->chamadas.back().find("|1.5000|0.0000|$|12.0000"), std::string::npos)
        << v.impressora->chamadas.back();
    EXPECT_EQ(
        v.Texto("SELECT VALOR_DESCONTO || '|' || VALOR_SUBTOTAL || '|' || VALOR_TOTAL FROM CUPOM_ITEM_TEMP "
                "WHERE ITEM = 1"),
        "0.50|13.50|12.00");

    // A surcharge line; an ISS service; an item of a variant.
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("555"));
    m.acrescimo = zv::base::Currency::FromDouble(0.25);
    v.s->entrada.Registra_Item();
    EXPECT_EQ(v.s->grid.Linha(3).Tipo, zv::sale::kLinhaAcrescimo);
    EXPECT_EQ(v.s->grid.Linha(3).Texto,
              "<i><FONT color=\"#0000FF\">            Acréscimo em R$               0,25</i></FONT>");
    ASSERT_TRUE(v.Vender("2121"));
    EXPECT_EQ(v.Texto("SELECT COD_TOTALIZADOR FROM CUPOM_ITEM_TEMP WHERE ITEM = 3"), "01S0500");
    ASSERT_TRUE(v.Vender("7895550000421"));
    EXPECT_EQ(
        v.Texto("SELECT GRADE || '|' || GRADE_CODBARRAS || '|' || COR FROM CUPOM_ITEM_TEMP WHERE ITEM = 4"),
        "1|7895550000421|AZUL");
    EXPECT_TRUE(v.s->grid.Linha(5).Grade);
    // A variant's colour may be longer than the item row keeps: the row takes its first characters, the
    // grid keeps it whole.
    ASSERT_TRUE(v.Vender("7895550000438"));
    // The column keeps five characters, so "AZUL MARINHO" becomes "AZUL " with its trailing space.
    EXPECT_EQ(v.Texto("SELECT COR FROM CUPOM_ITEM_TEMP WHERE ITEM = 5"), "AZUL ");
    EXPECT_EQ(v.s->grid.Linha(6).Cor, "AZUL MARINHO");
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 5);
}

// The lookup's item goes into the coupon as it is: another window leaving another product in the data
// module's current-item variables between the lookup and the registration (as the price check and the
// searches do) changes nothing of the item, its row or its printed line.
TEST(RegistraItem, ItemDaBuscaChegaAoCupomComoFoiAchado) {
    Venda v;
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("2X555"));
    // A copy, taken before anything else can touch the session's item, so the expected unit, rate,
    // cost and group come from the lookup itself.
    const zv::sale::ItemEntrada achado = v.s->itemEntrada;
    auto &m = v.t.b.v();
    // These variables get values that differ from the sugar found above, so a registration that
    // read even one of them would show up in the item, the row or the printed line.
    m.ItemCodigo = 6;
    m.ItemDescricao = "OUTRO PRODUTO";
    m.ItemUnidade = "KG";
    m.ItemCST = "000";
    m.ItemAliquota = 18;
    m.ItemQtde = 9;
    m.ItemUnitario = 99.99;
    m.ItemTotal = 899.91;
    m.ItemDesconto = 1;
    m.ItemAcrescimo = 2;
    m.ItemCusto = 50;
    m.ItemGrupo = "9";
    m.ItemGrade = 1;
    m.ItemCodBarra = "7890000000000";
    ASSERT_TRUE(v.s->entrada.Registra_Item());

    ASSERT_EQ(v.s->cupomAberto.itens.size(), 1u);
    const zv::sale::ItemCupom &i = v.s->cupomAberto.itens[0];
    EXPECT_EQ(i.numero, 1);
    EXPECT_EQ(i.codigo, std::to_string(achado.codigo));
    EXPECT_EQ(i.descricao, "ACUCAR CRISTAL");
    EXPECT_EQ(i.unidade, achado.unidade);
    EXPECT_EQ(i.cst, "060");
    EXPECT_DOUBLE_EQ(i.aliquota, achado.aliquota);
    EXPECT_DOUBLE_EQ(i.quantidade, 2);
    EXPECT_EQ(i.unitario, zv::base::Currency::FromDouble(4.5));
    EXPECT_EQ(i.total, zv::base::Currency(9));
    EXPECT_EQ(i.desconto, zv::base::Currency());
    EXPECT_EQ(i.acrescimo, zv::base::Currency());
    EXPECT_EQ(i.custo, zv::base::Currency::FromDouble(achado.custo));
    EXPECT_EQ(i.grupo, achado.grupo);
    EXPECT_EQ(i.codBarras, "555");
    EXPECT_FALSE(i.grade);
    EXPECT_EQ(
        v.Texto("SELECT COD_PRODUTO || '|' || CAST(QTDE AS NUMERIC(9,3)) || '|' || VALOR_UNITARIO || '|' "
                "|| VALOR_DESCONTO || '|' || VALOR_TOTAL || '|' || GRADE FROM CUPOM_ITEM_TEMP"),
        "5|2.000|4.500|0.00|9.00|0");
    EXPECT_EQ(v.impressora->chamadas.back(),
              "item FILE:cupom.txt|000005|ACUCAR CRISTAL|UN|FF|2|4.5000|0.0000|0.0000|$|9.0000");
}

// Quantities and prices that binary fractions cannot hold, entered at the barcode field: the coupon's item,
// its CUPOM_ITEM_TEMP row, the NFC-e's and the CF-e's vProd and their totals each hold the amount worked out
// here in whole cents (quantity in thousandths times price in cents, rounded the ABNT way: above half up,
// exactly half to the even cent).
TEST(RegistraItem, ValoresDificeisEmBinarioIguaisDoCupomAosDocumentos) {
    struct Caso {
        const char *codigo;
        const char *entrada;
        long long milesimos; // the quantity in thousandths
        long long centavos;  // the unit price in cents
    };
    const Caso casos[] = {
        {"9001", "0,333X9001", 333, 299},   // 0.99567
        {"9002", "3X9002", 3000, 10},       // 0.30
        {"9003", "1,005X9003", 1005, 199},  // 1.99995
        {"9004", "7X9004", 7000, 7},        // 0.49
        {"9005", "1,5X9005", 1500, 3},      // 0.045: half, to the even cent
        {"9006", "2,675X9006", 2675, 100},  // 2.675: half, to the even cent
        {"9007", "12,345X9007", 12345, 77}, // 9.50565
    };
    // Works in whole numbers, so the expected value has no binary error of its own. 1500 x 3 =
    // 4500 gives 4 cents and a rest of 500: a half on an even 4 stays at 4. 2675 x 100 = 267500
    // gives 267 and a rest of 500: a half on an odd 267 goes up to 268. For 333 x 299 = 99567 the
    // rest of 567 is above half, so 99 becomes 100.
    auto centavosDe = [](const Caso &c) {
        const long long x = c.milesimos * c.centavos; // thousandths of a cent
        const long long inteiros = x / 1000, resto = x % 1000;
        return inteiros + (resto > 500 || (resto == 500 && inteiros % 2 != 0) ? 1 : 0);
    };
    // Currency's raw value counts ten-thousandths, so a cent is 100 of them; building it this way
    // avoids a pass through double.
    auto dinheiro = [](long long centavos) { return zv::base::Currency::FromRaw(centavos * 100); };

    Venda v;
    v.t.b.Sql("UPDATE PARAMETROS SET LIMITE_PRECO = 1000");
    for (const auto &c : casos)
        zv::test::InserirProduto(*v.t.b.conexao, {c.codigo, c.codigo, c.codigo, "KG", c.centavos / 100.0});
    v.Iniciar();
    long long soma = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        v.tela.entrada = c.entrada;
        // Empties the quantity field so that the previous entry's quantity is not still on the
        // screen when the next one is typed.
        v.tela.qtde.clear();
        const size_t antes = v.s->cupomAberto.itens.size();
        v.s->entrada.ed_barraKeyPress();
        EXPECT_EQ(v.s->cupomAberto.itens.size(), antes + 1) << v.tela.display.back().first;
        // Adds the already rounded cents of each item. For these cases the sum is 100 + 30 + 200 +
        // 49 + 4 + 268 + 951 = 1602.
        soma += centavosDe(c);
    }
    ASSERT_EQ(v.s->cupomAberto.itens.size(), std::size(casos));

    // The documents from the coupon as CONFIRMAR takes it, with no amount from the closing panel.
    const zv::sale::Cupom cupom = zv::sale::CupomDaSessao(v.s->cupomAberto, zv::sale::ValoresFechamento{});
    const zv::sale::NFCeEntrada entrada =
        zv::sale::EntradaNFCe(cupom, zv::sale::AjustesDaVenda(v.s->contexto(), v.s->emissao), v.s->conexao());
    zv::test::CupomNFCe documento;
    for (const auto &c : casos)
        documento.Produto(c.codigo, "SEM GTIN", "102", 18);
    // Only the lines and the coupon's discount and surcharge come from the sale. The rest of the
    // input, such as product data and payment, is the test's own, so a difference in amounts can
    // only come from the lines.
    documento.e.Linhas = entrada.Linhas;
    documento.e.DescontoCupom = entrada.DescontoCupom;
    documento.e.AcrescimoCupom = entrada.AcrescimoCupom;
    documento.Pagamento("DINHEIRO", 100);
    zv::nfe::TNFe nota;
    zv::sale::NFCeMontagem m;
    ASSERT_TRUE(zv::sale::MontaNFCe("123", documento.e, nota, m, nullptr));
    zv::sat::TCFe cfe;
    cfe.ide.CNPJ = "16716114000172";
    cfe.ide.signAC = "ASSINATURA-DO-AC";
    cfe.ide.numeroCaixa = 1;
    cfe.infCFe.versaoDadosEnt = zv::base::Currency::FromDouble(0.08);
    zv::sale::CFeMontagem mc;
    ASSERT_TRUE(zv::sale::MontaCFeDoCupom("123", documento.e, cfe, mc, nullptr));
    ASSERT_EQ(nota.Det.Count(), static_cast<int>(std::size(casos)));
    ASSERT_EQ(cfe.Det.Count(), static_cast<int>(std::size(casos)));

    for (size_t n = 0; n < std::size(casos); ++n) {
        const Caso &c = casos[n];
        SCOPED_TRACE(c.entrada);
        const auto esperado = dinheiro(centavosDe(c));
        // Items are numbered from 1 in the coupon and in the table, while the documents' details
        // are indexed from 0.
        const int item = static_cast<int>(n) + 1;
        ASSERT_TRUE(v.s->cupomAberto.item(item));
        EXPECT_EQ(v.s->cupomAberto.item(item)->total, esperado);
        EXPECT_EQ(v.Inteiro("SELECT CAST(VALOR_TOTAL * 100 AS BIGINT) FROM CUPOM_ITEM_TEMP WHERE ITEM = " +
                            std::to_string(item)),
                  centavosDe(c));
        EXPECT_EQ(nota.Det[static_cast<int>(n)].Prod.vProd, esperado);
        EXPECT_EQ(cfe.Det[static_cast<int>(n)].Prod.vProd, esperado);
    }
    // The total is the sum of rounded items, not the rounding of an exact sum: the unrounded
    // products add up to 16.01127, which would give 16,01, while the items as sold add up to
    // 16,02. The coupon and both documents must show the latter.
    EXPECT_EQ(v.s->cupomAberto.total, dinheiro(soma));
    EXPECT_EQ(nota.Total.ICMSTot.vProd, dinheiro(soma));
    EXPECT_EQ(nota.Total.ICMSTot.vNF, dinheiro(soma));
    EXPECT_EQ(cfe.Total.ICMSTot.vProd, dinheiro(soma));
    EXPECT_EQ(v.tela.total, "R$ " + zv::base::FormatarValorBr(soma / 100.0, "###,###,##0.00"));
}

// The line is printed as part of the registration, and a refusal must leave the earlier item
// alone: one grid row, one recovery row, a total of 4,50, and 2 still the next number.
TEST(RegistraItem, ErroDaImpressoraNaoRegistraNada) {
    Venda v;
    v.Iniciar();
    ASSERT_TRUE(v.s->Abre_Venda());
    ASSERT_TRUE(v.Vender("555"));
    v.impressora->resposta = "Erro na impressora: sem papel";
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("2X6"));
    v.s->entrada.Registra_Item();
    EXPECT_EQ(v.s->grid.RowCount(), 1);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 1);
    EXPECT_DOUBLE_EQ(v.s->cupomAberto.total.ToDouble(), 4.5);
    EXPECT_EQ(v.s->cupomAberto.quantidadeItens, 1);
    EXPECT_EQ(v.s->cupomAberto.proximoItem, 2);
    EXPECT_EQ(v.tela.display.back(),
              std::make_pair(std::string("Erro na impressora: sem papel"), Cor::Vermelho));
    EXPECT_EQ(v.t.pausa->pausas.back(), 1500);
    // The item being entered stays as it was, ready for another try.
    EXPECT_EQ(v.s->itemEntrada.codigo, 6);
    EXPECT_DOUBLE_EQ(v.s->itemEntrada.quantidade, 2);
}

TEST(RegistraItem, PortaQueNaoRecebeLinhasNaoRegistraNada) {
    Venda v;
    v.Iniciar(false);
    ASSERT_TRUE(v.s->Abre_Venda());
    // A folder cannot take a line.
    std::filesystem::create_directories(v.t.b.pasta() + "/pasta");
    // The port is changed only after the coupon was opened, so the header succeeds and the item
    // fails. It works because the port is taken from the context again for each print.
    v.t.b.contexto->principal.PortaImpressora = v.t.b.pasta() + "/pasta";
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("555"));
    v.s->entrada.Registra_Item();
    EXPECT_EQ(v.s->grid.RowCount(), 0);
    EXPECT_EQ(v.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(v.tela.display.back().second, Cor::Vermelho);
    // Asks only for the beginning of the message, since what follows the prefix is not fixed by
    // this test; the whole text is shown if the check fails.
    EXPECT_EQ(v.tela.display.back().first.rfind("Erro na impressora", 0), 0u) << v.tela.display.back().first;
}

TEST(LocalizarProdutoSessao, PromocaoRelampagoEMascaras) {
    Venda v;
    v.Iniciar();
    v.t.relogio->agora = QDateTime::currentDateTime();
    EXPECT_FALSE(v.s->entrada.Localizar_Produto("9999"));
    EXPECT_EQ(v.tela.display.back(),
              std::make_pair(std::string("PRODUTO FORA DE DATA DE PROMOÇÃO"), Cor::Vermelho));
    v.t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 1");
    // The parameter was changed after the session started and already holds for this lookup. The
    // three-decimal masks belong to the product just looked up: the next one, entered without a
    // fractional quantity, brings the value mask back to two.
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("1,234X555"));
    EXPECT_EQ(v.s->cupom.MascaraValor, "###,###,##0.000");
    EXPECT_EQ(v.s->cupom.MascaraNumero, "########0.000");
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("6"));
    EXPECT_EQ(v.s->cupom.MascaraValor, "###,###,##0.00");
}

TEST(AbreVenda, PainelDoNumeroDoCupomQuandoPedido) {
    Venda v;
    // As with the seller question, zero is the value that turns this request on.
    v.t.b.Sql("UPDATE PARAMETROS SET SOLICITA_ID_CUPOM = 0");
    v.Iniciar();
    std::vector<std::string> operacoes;
    // Each intercepted operation is stored together with the last display message, which proves
    // the order: the number's panel is asked for once, after the opening message is already on the
    // screen.
    v.s->Interceptar = [&](std::string_view op) {
        operacoes.emplace_back(std::string(op) + " após " + v.tela.display.back().first);
        return true;
    };
    ASSERT_TRUE(v.s->Abre_Venda());
    EXPECT_EQ(operacoes, std::vector<std::string>{"alterar_num_cupomClick após ABRINDO O CUPOM..."});
}

TEST(LocalizarProdutoSessao, FotoDoProduto) {
    Venda v;
    // The bytes are bound as a parameter and need not be a real image: the test only asks that
    // they reach the screen unchanged.
    Query(*v.t.b.conexao, "UPDATE ESTOQUE SET FOTO = :FOTO WHERE CODIGO = '5'")
        .bind(":FOTO", QVariant(QByteArray("\x89PNG-bytes")))
        .exec();
    v.Iniciar();
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("555"));
    EXPECT_EQ(v.tela.foto, QByteArray("\x89PNG-bytes"));
    ASSERT_TRUE(v.s->entrada.Localizar_Produto("6"));
    EXPECT_TRUE(v.tela.foto.isEmpty()); // no photo: hidden
}
