// The lookup windows as the sale screen opens them, registered as the program registers them: F2, F6,
// F7, Ctrl+I, the price table of a product sold by table and the seller when a sale opens.

#include "ConsultaTeste.h"

#include "app/PortaJanelasConsulta.h"
#include "backoffice/JanelasConsulta.h"
#include "backoffice/Vendedores.h"
#include "backoffice/frmCliente_consulta.h"
#include "backoffice/frmConsulta_Estoque.h"
#include "backoffice/frmIdentifica.h"
#include "backoffice/frmPreco_consulta.h"
#include "backoffice/frmProduto_consulta.h"
#include "backoffice/frmVendedor.h"
#include "backoffice/frmVendedorConsulta.h"
#include "backoffice/frm_cliente.h"
#include "backoffice/frm_email.h"
#include "backoffice/frmtabela_preco.h"
#include "backoffice/frmxloc_cliente.h"
#include "printing/raw/Impressao.h"
#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"
#include "sale/screen/JanelasConsultaQt.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace zv::backoffice {
namespace {

using test::AoAbrirJanela;
using test::Digita;
using test::Tecla;

// The constructor registers the windows and seeds the data, the test adjusts parameters, and
// abrir() then builds the screen. The product codes typed in the tests come from SemearProdutos,
// the customer and the seller from the lines below.
struct TelaConsultas {
    test::ConsultaTeste t;
    std::unique_ptr<sale::TfrmVenda> frm;

    TelaConsultas() {
        RegistrarJanelasConsulta();
        test::SemearProdutos(*t.b.conexao);
        t.municipio(3304557, "RIO DE JANEIRO");
        t.cliente(1, "ANA SILVA", "529.982.247-25", "RIO DE JANEIRO");
        // Stored with six digits; the seller test types just 12 and expects this row.
        t.vendedor("000012", "CARLOS");
        t.b.Sql("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO', LIMITE_PRECO = 1000");
        auto &p = t.b.contexto->principal;
        p.CaixaAberto = true;
        p.InstanciaFiscal = 0;
        // Printing goes to a file in the test's own folder, so no device is needed.
        p.PortaImpressora = t.b.pasta() + "/impressora.txt";
    }
    ~TelaConsultas() {
        if (frm) {
            // Tests may end with a sale still under way, so the receipt's flags are reset before
            // the screen is closed.
            frm->sessao().cupom.ZerarFlags();
            frm->close();
        }
        // The registry is global and outlives the fixture, so it is emptied for the next test.
        app::JanelasConsultaRegistradas() = {};
    }
    void abrir() {
        auto &ctx = *t.b.contexto;
        sale::SalePorts p = test::PortasFalsas();
        // The program's own window classes replace the fakes in these two ports, so a key on the
        // screen goes through the registered windows. The other ports stay fake.
        p.janelas = std::make_unique<sale::AppWindows>(ctx);
        p.janelasVenda = std::make_unique<sale::AppJanelasVenda>(ctx);
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        // The cast to a reference throws std::bad_cast if the session's printer is of another
        // class, which fails the test at once.
        auto &rotinas = dynamic_cast<sale::ReceiptPrinterRaw &>(frm->sessao().impressora()).rotinas();
        // Must come before the next line, which writes through Impressao.
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        test::Mostrar(*frm);
        frm->ed_barra->setFocus();
    }
    std::string texto(const char *rotulo) {
        // The label is found by its Qt object name. A name that does not exist gives a null
        // pointer here, so callers must pass the exact one.
        return frm->findChild<QLabel *>(QString::fromLatin1(rotulo))->text().toStdString();
    }
};

// The bottom of the sale screen's heading (till, operator, state, clock), on the screen.
int FimDoCabecalho(const sale::TfrmVenda &frm) {
    // The result is the lowest edge of the four labels in screen coordinates, the same system
    // frameGeometry() uses for a window. A label at y 40 with height 20 gives 60, the first row
    // below it, so a window starting at 60 does not cover it.
    int fim = 0;
    for (const QLabel *l : {frm.lb_numero_serie, frm.lb_ecf_caixa, frm.lb_operador, frm.lblHoraAtual})
        fim = std::max(fim, l->mapToGlobal(QPoint(0, l->height())).y());
    return fim;
}

TEST(TelaVendaConsultas, F2ChoosesAProductThatIsRegistered) {
    TelaConsultas c;
    c.abrir();
    // A fixed size makes the geometry checks repeatable, and the events processed next let the
    // layout settle before positions are read.
    c.frm->setGeometry(0, 0, 1024, 768);
    QCoreApplication::processEvents();
    AoAbrirJanela<TfrmProduto_consulta> pesquisa([&c](TfrmProduto_consulta &w) {
        // Opened below the heading, whole on the screen.
        EXPECT_GE(w.frameGeometry().top(), FimDoCabecalho(*c.frm));
        EXPECT_TRUE(c.frm->frameGeometry().contains(w.frameGeometry()));
        // Lower-case partial text is enough to find the product. The first Enter searches and
        // leaves one row, the second takes it.
        Digita(QStringLiteral("cafe m"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(w.grid->rowCount(), 1);
        Tecla(Qt::Key_Return);
    });
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(pesquisa.feito);
    EXPECT_EQ(c.t.b.v().ItemCodigo, 6);
    // The chosen code is entered as a typed code and Enter.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.frm->sessao().cupomAberto.quantidadeItens == 1; }, 2000));
    // Read after the wait above, because the item is entered once the lookup has closed and may
    // not be there immediately.
    EXPECT_EQ(c.texto("lb_total"), "R$ 15,00");
}

TEST(TelaVendaConsultas, ProductSoldByTableTakesTheChosenTablePrice) {
    TelaConsultas c;
    c.abrir();
    // Filled inside the handler, while the table window is still open, and checked after it has
    // closed.
    std::string produto;
    AoAbrirJanela<Tfrmtabela_preco> tabela([&](Tfrmtabela_preco &w) {
        produto = w.lbProduto->text().toStdString();
        // In this window F2 takes the price table on offer, and the sale then continues with its
        // price.
        Tecla(Qt::Key_F2);
    });
    Digita(QStringLiteral("14"));
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(tabela.feito);
    EXPECT_EQ(produto, "CAMISA TABELA");
    EXPECT_EQ(c.texto("lb_total"), "R$ 40,00");
}

TEST(TelaVendaConsultas, F6ChecksAPriceThroughTheSalesLookup) {
    TelaConsultas c;
    c.abrir();
    std::string nome, preco;
    bool promocao = false;
    // The window centred over the sale screen; its stock panel (F2) beside it, the price left in sight.
    QPoint centro;
    // Both rectangles are copied in screen coordinates while their windows are open, so they can
    // be compared once both are gone.
    QRect precoNaTela, estoque;
    bool estoqueVisto = false;
    // Two handlers wait at the same time because the windows nest: F6 opens the price window, F2
    // inside it opens the stock panel, Escape closes the panel and a second Escape the price
    // window.
    AoAbrirJanela<TfrmConsulta_Estoque> painelEstoque([&](TfrmConsulta_Estoque &w) {
        estoqueVisto = true;
        estoque = w.frameGeometry();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    AoAbrirJanela<TfrmPreco_consulta> consulta([&](TfrmPreco_consulta &w) {
        centro = w.frameGeometry().center();
        Digita(QStringLiteral("1010"));
        Tecla(Qt::Key_Return);
        nome = w.lb_nome->text().toStdString();
        preco = w.lb_preco->text().toStdString();
        // isHidden() reports the label's own state, whereas isVisible() would also depend on its
        // parents being shown.
        promocao = !w.lb_promocao->isHidden();
        precoNaTela = QRect(w.lb_preco->mapToGlobal(QPoint(0, 0)), w.lb_preco->size());
        Tecla(Qt::Key_F2);
        // Sent to this window explicitly, so it does not depend on where the focus lies after the
        // panel has closed.
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    Tecla(Qt::Key_F6);
    EXPECT_TRUE(consulta.feito);
    // The distance adds the horizontal and vertical differences; 2 allows one pixel of rounding in
    // each direction.
    EXPECT_LE((centro - c.frm->frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(estoqueVisto);
    EXPECT_FALSE(estoque.intersects(precoNaTela));
    EXPECT_EQ(nome, "LEITE INTEGRAL");
    EXPECT_EQ(preco, "6,50");
    EXPECT_TRUE(promocao);
    EXPECT_FALSE(c.frm->sessao().cupom.Aberto()); // a price check sells nothing
}

TEST(TelaVendaConsultas, CtrlIChoosesTheCustomerOfTheDocument) {
    TelaConsultas c;
    c.abrir();
    std::vector<std::string> cortados;
    AoAbrirJanela<Tfrmxloc_cliente> localizador([&](Tfrmxloc_cliente &w) {
        Digita(QStringLiteral("ANA"));
        Tecla(Qt::Key_Return);
        // Lets the grid finish laying out its columns before their widths are measured.
        QCoreApplication::processEvents();
        // Every heading whole.
        const QHeaderView *h = w.grid->horizontalHeader();
        // This c is the column and hides the fixture of the same name inside the loop. A column
        // narrower than its size hint would cut its heading, so its text is collected.
        for (int c = 0; c < h->count(); ++c)
            if (h->sectionSize(c) < h->sectionSizeHint(c))
                cortados.push_back(w.grid->horizontalHeaderItem(c)->text().toStdString());
        Tecla(Qt::Key_Return);
    });
    Tecla(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(localizador.feito);
    EXPECT_EQ(c.frm->sessao().cupomAberto.consumidor.codigo, "1");
    EXPECT_EQ(c.texto("lblconsumidor"), "Consumidor: ANA SILVA - CPF/CNPJ: 529.982.247-25");
    // Comparing with an empty list, rather than testing a flag, makes a failure print the headings
    // that were cut.
    EXPECT_EQ(cortados, std::vector<std::string>{});
}

TEST(TelaVendaConsultas, F7OpensTheCustomerQuery) {
    TelaConsultas c;
    c.abrir();
    // Starts at -1 so that a handler that did not run cannot be mistaken for a search without
    // rows.
    int linhas = -1;
    c.frm->setGeometry(0, 0, 1024, 768);
    QCoreApplication::processEvents();
    AoAbrirJanela<TfrmCliente_consulta> consulta([&](TfrmCliente_consulta &w) {
        EXPECT_GE(w.frameGeometry().top(), FimDoCabecalho(*c.frm));
        Digita(QStringLiteral("ana"));
        Tecla(Qt::Key_Return);
        // Read before the Escapes that leave the window.
        linhas = w.grid->rowCount();
        Tecla(Qt::Key_Escape);
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F7);
    EXPECT_TRUE(consulta.feito);
    EXPECT_EQ(linhas, 1);
}

TEST(TelaVendaConsultas, OpeningASaleAsksTheSeller) {
    TelaConsultas c;
    // With 0 here the seller is asked for when the sale opens; it is set before abrir() so that
    // the screen starts with it.
    c.t.b.Sql("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0");
    c.abrir();
    AoAbrirJanela<TfrmVendedor> vendedor([](TfrmVendedor &) {
        // The first Enter turns 12 into the seller found, the second confirms him.
        Digita(QStringLiteral("12"));
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Return);
    });
    Digita(QStringLiteral("555"));
    // Entering the first product opens the sale, which asks for the seller on the way. The item is
    // not lost: the count checked below is 1.
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(vendedor.feito);
    // The code is a number here, so the stored "000012" becomes 12.
    EXPECT_EQ(c.frm->sessao().cupomAberto.codVendedor, 12);
    EXPECT_EQ(c.texto("lbvendedor"), "Vendedor: CARLOS");
    EXPECT_EQ(c.frm->sessao().cupomAberto.quantidadeItens, 1);
}

} // namespace
} // namespace zv::backoffice
