// The barcode field and the scale on the sale screen, driven by the keys a cashier presses.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "devices/FscBAL.h"
#include "fiscal/base/texto.h"
#include "sale/screen/frmVenda.h"

#include "TempDir.h"
#include "devices/SimuladorBalanca.h"
#include "devices/SocatPty.h"
#include "tests/sale/ImpressoraOk.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

using namespace zv::sale;
using zv::test::SessaoTeste;

namespace {

// Answers every receipt call with "OK", or the header with an error when told.
struct ImpressoraEntrada : zv::test::ImpressoraOk {
    // Reply to the coupon header. TelaEntrada::Abrir creates this object, so a test can change the
    // reply only after Abrir and before the entry that opens the coupon.
    std::string cabecalho = "OK";
    // Counts item lines sent to the printer, so a refused entry can be shown to have printed
    // nothing.
    int itens = 0;
    std::string ImprimeCabecalhoCupom(const std::string &, const std::string &, const std::string &,
                                      const std::string &, const std::string &, bool) override {
        return cabecalho;
    }
    std::string ImprimeItemCupom(const std::string &, const std::string &, const std::string &,
                                 const std::string &, const std::string &, double, zv::base::Currency,
                                 zv::base::Currency, zv::base::Currency, const std::string &,
                                 zv::base::Currency) override {
        ++itens;
        return "OK";
    }
};

// A scale that answers what the test puts on it.
struct BalancaFalsa : Balanca {
    // One value serves both LePeso and UltimoPesoLido, so a fresh reading and the last one read
    // always agree in these tests.
    double peso = 0;
    int leituras = 0;
    bool TemModelo() const override { return true; }
    void Ativar() override {}
    void Desativar() override {}
    double LePeso(int) override {
        ++leituras;
        return peso;
    }
    double UltimoPesoLido() const override { return peso; }
};

// The product search window: hands over the codes of the list, then none.
struct PesquisaFalsa : JanelasVenda {
    std::deque<int> codigos;
    int vezes = 0;
    // Hands out the codes in order and returns 0 once the list is empty, which the screen takes as
    // nothing chosen. The call is counted before that check, so the final empty search counts too:
    // two codes make three calls.
    int PesquisaProduto(const std::string &) override {
        ++vezes;
        if (codigos.empty())
            return 0;
        const int c = codigos.front();
        codigos.pop_front();
        return c;
    }
};

// A sale screen over the product file, with a fake receipt printer.
struct TelaEntrada {
    SessaoTeste t;
    // Non-owning pointers to the fakes. They are null until Abrir, which moves the objects into
    // the session, and they must not be used once frm is gone.
    ImpressoraEntrada *impressora = nullptr;
    PesquisaFalsa *pesquisa = nullptr;
    // Declared after t, so it is destroyed first: the form and its session refer to the context
    // and database that t holds.
    std::unique_ptr<TfrmVenda> frm;

    // Seeds the products and neutral settings, then runs the test's own SQL, so a case can
    // override any of them. All this happens before the form exists; Abrir builds it separately so
    // that a test can still adjust the context in between.
    explicit TelaEntrada(const std::string &sql = "") {
        zv::test::SemearProdutos(*t.b.conexao);
        t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0, BALANCA_PUXA_PESO = 0, LIMITE_PRECO = -1, "
                "MOSTRA_BALAO_PRODUTO = 1, IDENTIFICA_VENDEDOR = 1");
        if (!sql.empty())
            t.b.Sql(sql);
        auto &v = t.b.v();
        // With two decimals a weight of 1,234 becomes 1,23; the test that needs grams raises this
        // to 3 before Abrir.
        v.CasasDecimais = 2;
        v.BalancaTimeout = 1000;
        auto &p = t.b.contexto->principal;
        p.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        p.PortaImpressora = "FILE:cupom.txt";
        p.TipoImpressora = zv::app::TImpressora::NaoFiscal;
    }
    // Builds session and form with the fakes in place. Without an argument the session keeps the
    // scale it makes from the context's settings, so those must be set beforehand; a given scale
    // replaces it before the form is created.
    void Abrir(std::unique_ptr<Balanca> balanca = nullptr) {
        auto portas = t.Portas();
        auto i = std::make_unique<ImpressoraEntrada>();
        // Taken before the move, since the unique_ptr is null afterwards.
        impressora = i.get();
        portas.impressora = std::move(i);
        auto j = std::make_unique<PesquisaFalsa>();
        pesquisa = j.get();
        portas.janelasVenda = std::move(j);
        auto s = std::make_unique<SaleSession>(*t.b.contexto, std::move(portas));
        if (balanca)
            s->entrada.DefinirBalanca(std::move(balanca));
        frm = std::make_unique<TfrmVenda>(*t.b.contexto, std::move(s));
        frm->show();
        // QApplication::focusWidget() gives a widget only while a window of the program is active,
        // and several tests check the focus through it.
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    // The flags are cleared first because the screen refuses to leave while a coupon is open. A
    // test that never called Abrir has no form to close.
    ~TelaEntrada() {
        if (frm) {
            frm->sessao().cupom.ZerarFlags();
            frm->close();
        }
    }
    SaleSession &s() { return frm->sessao(); }
    // Types an entry as the cashier would, key by key, so the field's own key handling runs;
    // setText would bypass it. The clear removes what a refused entry left behind.
    void entra(const QString &texto) {
        frm->ed_barra->setFocus();
        frm->ed_barra->clear();
        QTest::keyClicks(frm->ed_barra, texto);
        QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    }
    std::string display() const { return frm->lb_produto->text().toStdString(); }
    long long itensTemp() { return t.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"); }
    // Quantity stored for an item of the open coupon. ITEM is kept as three digits, so 1 is looked
    // up as "001". A missing row gives -1, which matches no quantity expected here.
    double qtdeTemp(int item) {
        zv::platform::db::Query q(*t.b.conexao, "SELECT QTDE FROM CUPOM_ITEM_TEMP WHERE ITEM = :I");
        q.bind(":I", zv::base::NumeroComZeros(item, 3)).exec();
        return q.next() ? q.value(0).toDouble() : -1;
    }
};

} // namespace

// The text before the X is the quantity and the rest the barcode: "2X123" registers 2 of product
// 123 at 10,00, hence the total of 20,00. The first item also opens the coupon.
TEST(EntradaItemTela, QuantidadeDigitadaAbreOCupomERegistra) {
    TelaEntrada e;
    e.Abrir();
    e.entra("2X123"); // a "KG" item with a typed quantity is not weighed
    ASSERT_TRUE(e.s().cupom.Aberto());
    EXPECT_EQ(e.itensTemp(), 1);
    EXPECT_DOUBLE_EQ(e.qtdeTemp(1), 2);
    ASSERT_EQ(e.s().grid.Linhas().size(), 1u);
    EXPECT_EQ(e.s().grid.Linhas()[0].Item, "001");
    EXPECT_DOUBLE_EQ(e.s().grid.Linhas()[0].Qtde, 2);
    EXPECT_EQ(e.frm->ed_barra->text(), "");
    EXPECT_EQ(e.frm->lb_total->text(), "R$ 20,00");
    // One block and one release, in this order, for the whole entry. A missing false would mean
    // that the entry ended with the block still on.
    EXPECT_EQ(e.t.bloqueio->chamadas, (std::vector<bool>{true, false}));

    // Keys the field drops.
    QTest::keyClicks(e.frm->ed_barra, "1'2;3.-");
    // The quote, semicolon, period and hyphen are dropped as they are typed, and the digits around
    // them stay in order.
    EXPECT_EQ(e.frm->ed_barra->text(), "123");
}

// Runs the real scale code over a pair of linked pseudo-terminals: the simulator answers on one
// end and the program opens the other as its serial port.
TEST(EntradaItemTela, ItemPesadoNaBalancaSimulada) {
    zv::test::TempDir tmp;
    zv::test::SocatPty pty(tmp.path());
    ASSERT_TRUE(pty.Pronto());
    zv::test::SimuladorBalanca sim(pty.PortaTeste(), zv::test::Pedido::Enq);
    TelaEntrada e;
    // These settings must come before Abrir, which gets no scale here and so leaves the session to
    // build one from them.
    auto &v = e.t.b.v();
    v.BalancaModelo = zv::devices::balToledo;
    v.BalancaPorta = pty.PortaPrograma();
    v.BalancaVelocidade = 9600;
    v.CasasDecimais = 3;
    e.Abrir();

    // The reply is a start byte, six digits in grams and an end byte: 000350 is 0,350 kg. The
    // literal is split because a hex escape takes every hex digit that follows, so "\x02000350"
    // would be read as one oversized character.
    sim.Responder({"\x02"
                   "000350"
                   "\x03"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    e.entra("123");
    EXPECT_EQ(e.itensTemp(), 1);
    // 0,350 kg at 10,00 a kilo gives the 3,50 shown as the total.
    EXPECT_DOUBLE_EQ(e.qtdeTemp(1), 0.35);
    EXPECT_NE(e.t.DisplayLog().find("Peso: 0,350"), std::string::npos);
    EXPECT_EQ(e.frm->lb_total->text(), "R$ 3,50");

    // An unstable scale: its message, nothing registered.
    sim.Responder({"\x02"
                   "IIIIII"
                   "\x03"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    e.entra("123");
    EXPECT_EQ(e.display(), "Peso Instavel!");
    // Still the one item from the first weighing.
    EXPECT_EQ(e.itensTemp(), 1);
}

// Each row makes one entry fail for one reason and gives the message and pause expected. In all of
// them nothing may reach the recovery table or the printer.
TEST(EntradaItemTela, RecusasDaEntrada) {
    struct Caso {
        const char *nome;
        const char *sql; // settings or products of the case
        const char *entrada;
        double peso;         // on the scale
        bool cabecalhoFalha; // the coupon cannot open
        bool bloqueiaEstoque;
        const char *texto;
        // Length in milliseconds of the last pause recorded; 0 means that no pause is expected.
        int pausa;
    };
    const Caso casos[] = {
        {"cupom não abre", "", "555", 0, true, false, kMsgErroAbrirCupom, 0},
        {"não encontrado", "", "99999", 0, false, false, kMsgProdutoNaoEncontrado, 0},
        {"peso zero", "", "123", 0, false, false, "Coloque o produto sobre a Balança!", 0},
        {"peso negativo", "", "123", -2, false, false, "Peso Negativo!", 0},
        {"limite de preço", "UPDATE PARAMETROS SET LIMITE_PRECO = 20", "5X555", 0, false, false,
         kMsgValorMaximo, 2000},
        // The limit holds for the weighed quantity: 2,5 kg at 10,00 passes 20 though the lookup's 10,00 did
        // not.
        {"limite do pesado", "UPDATE PARAMETROS SET LIMITE_PRECO = 20", "123", 2.5, false, false,
         kMsgValorMaximo, 2000},
        {"UN fracionado", "", "1,5X555", 0, false, false, kMsgUnFracionado, 2000},
        {"estoque negativo", "", "51X555", 0, false, true, kMsgEstoqueNegativo, 2000},
        // So does the stock: 25 kg weighed of a product with 20 in stock.
        {"estoque do pesado", "UPDATE ESTOQUE SET ESTOQUE = 20 WHERE CODIGO = '123'", "123", 25, false, true,
         kMsgEstoqueNegativo, 2000},
        // A reading past the scale's capacity (a reply misread as kilograms) is never charged.
        {"acima da capacidade", "", "123", 1250, false, false, "Peso acima da capacidade da balança (30 kg)!",
         0},
        {"preço zerado", "UPDATE ESTOQUE SET PRECO_VENDA = 0 WHERE CODIGO = '5'", "555", 0, false, false,
         kMsgTotalZerado, 2000},
    };
    // Every case gets a new screen and database, because the rows change prices, stock and
    // settings that would otherwise carry over to the next one.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TelaEntrada e(c.sql);
        e.t.b.v().BloqueiaEstoqueNegativo = c.bloqueiaEstoque;
        auto balanca = std::make_unique<BalancaFalsa>();
        // The scale is present even for products sold by unit. Its weight is 0 in those rows, so
        // weighing one by mistake would show the empty-scale message instead of the expected one.
        balanca->peso = c.peso;
        e.Abrir(std::move(balanca));
        e.impressora->cabecalho = c.cabecalhoFalha ? "Erro de comunicação" : "OK";
        // Drops pauses made while the screen opened, so that the checks below see those of the
        // entry alone.
        e.t.pausa->pausas.clear();
        e.entra(c.entrada);
        EXPECT_EQ(e.display(), c.texto);
        EXPECT_EQ(e.itensTemp(), 0);
        EXPECT_EQ(e.impressora->itens, 0);
        // A failed header may also pause, so that row is exempt from the check for no pauses; its
        // length is not checked.
        if (c.pausa)
            EXPECT_EQ(e.t.pausa->pausas.back(), c.pausa);
        else
            EXPECT_TRUE(e.t.pausa->pausas.empty() || c.cabecalhoFalha);
    }
}

// With MOSTRA_BALAO_PRODUTO off, an unknown product raises a dialog besides the display message.
// The rejected text stays selected, so the next key typed replaces it.
TEST(EntradaItemTela, ProdutoNaoEncontradoComDialogo) {
    TelaEntrada e("UPDATE PARAMETROS SET MOSTRA_BALAO_PRODUTO = 0");
    e.Abrir();
    e.entra("NAOEXISTE");
    EXPECT_EQ(e.display(), kMsgProdutoNaoEncontrado);
    ASSERT_EQ(e.t.dialogos->vistos.size(), 1u);
    EXPECT_EQ(e.t.dialogos->vistos[0].texto, "Produto não encontrado!");
    EXPECT_EQ(e.t.dialogos->vistos[0].titulo, "Ponto de Venda");
    EXPECT_EQ(e.frm->ed_barra->selectedText(), "NAOEXISTE");
}

TEST(EntradaItemTela, EdicaoDoTotalEDoPreco) {
    TelaEntrada e;
    auto &v = e.t.b.v();
    // With these on, an entry stops in the item edits instead of registering at once. v refers to
    // the live context, so later changes in this test reach the open form.
    v.MudaQtde = v.MudaUnitario = v.MudaTotal = true;
    e.Abrir();
    // A product found by its code that has no barcode cannot leave the item edits.
    zv::test::InserirProduto(*e.t.b.conexao, {"30", "", "SEM CODIGO DE BARRAS", "UN", 4});
    e.entra("30");
    ASSERT_EQ(QApplication::focusWidget(), e.frm->ed_qtde);
    e.frm->ed_total_item->setFocus();
    QTest::keyClick(e.frm->ed_total_item, Qt::Key_Return);
    EXPECT_EQ(e.display(), kMsgCodigoEmBranco);
    EXPECT_EQ(e.itensTemp(), 0);

    // Typed total 10,00 of a 3,00 product: quantity 3,333.
    e.t.b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 3 WHERE CODIGO = '5'");
    e.entra("555");
    ASSERT_EQ(QApplication::focusWidget(), e.frm->ed_qtde);
    EXPECT_FALSE(e.frm->ed_qtde->isReadOnly());
    EXPECT_EQ(e.display(), "ACUCAR CRISTAL");
    // Enter walks from quantity to unit price to total; only Enter in the total registers the
    // item.
    QTest::keyClick(e.frm->ed_qtde, Qt::Key_Return);
    QTest::keyClick(e.frm->ed_unitario, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), e.frm->ed_total_item);
    e.frm->ed_total_item->selectAll();
    QTest::keyClicks(e.frm->ed_total_item, "10,00");
    QTest::keyClick(e.frm->ed_total_item, Qt::Key_Return);
    EXPECT_EQ(e.itensTemp(), 1);
    // 10,00 / 3,00 = 3,3333..., kept with three decimals even though the till is set to two here.
    EXPECT_DOUBLE_EQ(e.qtdeTemp(1), 3.333);

    // A lower unit price beyond the store's maximum discount asks for a supervisor; refused, nothing
    // is registered.
    v.SenhaDesconto = 1;
    // Going from 10,00 to 8,00 is a 20 % discount, above the 10 % allowed here and below the 25 %
    // set further down.
    v.DescontoMaximo = 10;
    e.t.janelas->supervisorAceita = false;
    e.t.b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 10 WHERE CODIGO = '5'");
    v.MudaTotal = false;
    e.entra("555");
    e.frm->ed_unitario->setFocus();
    e.frm->ed_unitario->selectAll();
    QTest::keyClicks(e.frm->ed_unitario, "8,00");
    QTest::keyClick(e.frm->ed_unitario, Qt::Key_Return);
    e.frm->ed_total_item->selectAll();
    QTest::keyClicks(e.frm->ed_total_item, "8,00");
    QTest::keyClick(e.frm->ed_total_item, Qt::Key_Return);
    EXPECT_EQ(e.t.janelas->abertas, (std::vector<std::string>{"SenhaSupervisor"}));
    EXPECT_EQ(e.itensTemp(), 1);
    // With 25 % allowed it registers at once with the discount per unit.
    v.DescontoMaximo = 25;
    // The refused item is still in the edits, so Enter alone tries it again. The window count
    // stays at one because 20 % now fits the limit.
    QTest::keyClick(e.frm->ed_total_item, Qt::Key_Return);
    EXPECT_EQ(e.t.janelas->abertas.size(), 1u);
    EXPECT_EQ(e.itensTemp(), 2);
    ASSERT_TRUE(e.s().cupomAberto.item(2));
    // The discount is held per unit: 10,00 - 8,00 = 2,00.
    EXPECT_EQ(e.s().cupomAberto.item(2)->desconto, zv::base::Currency(2));
}

TEST(EntradaItemTela, PesquisaDeProdutosF2) {
    TelaEntrada e;
    e.Abrir();
    // The search returns the product's internal code, not its barcode: code 5 is the sugar whose
    // barcode is 555.
    e.pesquisa->codigos = {5};
    QTest::keyClick(e.frm->ed_barra, Qt::Key_F2);
    QCoreApplication::processEvents(); // the Enter handed to the field
    EXPECT_EQ(e.itensTemp(), 1);
    ASSERT_EQ(e.s().grid.Linhas().size(), 1u);
    EXPECT_EQ(e.s().grid.Linhas()[0].Produto, "ACUCAR CRISTAL");
    EXPECT_EQ(e.pesquisa->vezes, 1); // not a touch till: no second search

    // On a touch till the search opens again after each entry until nothing is chosen.
    e.t.b.contexto->principal.hab_touch = true;
    e.pesquisa->codigos = {10, 5};
    QTest::keyClick(e.frm->ed_barra, Qt::Key_F2);
    // Each chosen code is entered through queued events, and the next search follows from them, so
    // one round of event processing is not enough for two products.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(e.itensTemp(), 3);
    // One search from the first F2 and three from the second: code 10, code 5 and the empty answer
    // that ends the loop.
    EXPECT_EQ(e.pesquisa->vezes, 4);
    EXPECT_FALSE(e.s().cupom.PesquisaProdutoContinua);
}

TEST(EntradaItemTela, LeituraContinuaF10) {
    TelaEntrada e("UPDATE PARAMETROS SET BALANCA_PUXA_PESO = 1");
    auto balanca = std::make_unique<BalancaFalsa>();
    auto *b = balanca.get();
    b->peso = 1.234;
    e.Abrir(std::move(balanca));
    QTest::keyClick(e.frm->ed_barra, Qt::Key_F10);
    EXPECT_TRUE(e.frm->timer_balanca.isActive());
    // The timer's handler is called directly, so the test need not wait for the interval.
    e.s().entrada.timer_balancaTimer();
    EXPECT_EQ(e.display(), "Peso: 1,234");
    // Enter takes the last weight as the quantity, rounded to the till's decimals, whatever the unit.
    e.entra("555");
    EXPECT_FALSE(e.frm->timer_balanca.isActive());
    EXPECT_EQ(e.itensTemp(), 1);
    // The weight of 1,234 is cut to the till's two decimals, even though 555 is a product sold by
    // unit.
    EXPECT_DOUBLE_EQ(e.qtdeTemp(1), 1.23);

    // Esc stops the reading.
    QTest::keyClick(e.frm->ed_barra, Qt::Key_F10);
    QTest::keyClick(e.frm->ed_barra, Qt::Key_Escape);
    EXPECT_FALSE(e.frm->timer_balanca.isActive());
    // Esc also puts the prompt back, so that an old weight does not stay on the display.
    EXPECT_EQ(e.display(), "Informe o Produto...");
}
