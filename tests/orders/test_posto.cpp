// The sale screen at a filling station: the fuel panel over the concentrator's database (a private
// MariaDB server), the keys that sell a delivery, the link's failure, and the deliveries window.

#include "BancosRetaguarda.h"
#include "ModuloTeste.h"
#include "PostoTeste.h"

#include "orders/Abastecimentos.h"
#include "orders/frm_abastecimento.h"
#include "sale/EmissorDocumento.h"
#include "sale/screen/PainelPosto.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

namespace zv::orders {
namespace {

using test::BancosRetaguarda;

using test::EmissorTeste;

// Each test runs on a till with its own link to the concentrator's database and two nozzles. SetUp
// does not open the screen: a test first inserts the deliveries it needs and then calls Abrir, so
// that they are already there when the fuel panel first loads.
class PostoTeste : public test::SuitePosto {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks frm before closing it.
        ASSERT_TRUE(erro_.empty()) << erro_;
        ASSERT_TRUE(bancos_->Recriar());
        auto &b = caixa.b;
        // The till gets a connection apart from bancos_->posto(), which the tests use to insert
        // and read. One test breaks the till's link and can still look at the concentrator's rows
        // through the other.
        b.modulo().conexao_posto = bancos_->NovaConexao(BancosRetaguarda::kPosto);
        b.v().HabPosto = true;
        b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1");
        b.contexto->principal.InstanciaFiscal = 0;
        b.contexto->principal.CaixaAberto = true;
        b.contexto->principal.PortaImpressora = "FILE:cupom.txt";
        b.v().FormasDinheiro = {"DINHEIRO"};
        b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        InserirGasolina(*b.conexao);
        auto &p = bancos_->posto();
        // A delivery is tied to its nozzle by this code: canal "0B" is nozzle 2 on pump 3, and
        // "0D" is nozzle 4 on pump 1.
        test::InserirBico(p, {.bico = 2, .hexa = "0B", .combustivel = "GASOLINA COMUM", .bomba = 3});
        test::InserirBico(p, {.bico = 4, .hexa = "0D", .combustivel = "DIESEL S10", .bomba = 1});
    }
    // The window registration and the clipboard outlive the fixture, so they are reset here. A "2"
    // left on the clipboard would turn the next test's nozzles to FALHA.
    void TearDown() override {
        if (frm)
            frm->close();
        frm.reset();
        sale::JanelaAbastecimentosRegistrada() = {};
        QGuiApplication::clipboard()->clear();
    }
    // Portas must run before a test reads st.dialogos, which is null until then. The issuer is
    // registered while the session is still held here, since the form takes ownership of it.
    void Abrir() {
        sale::SalePorts p = st.Portas();
        auto &ctx = *caixa.b.contexto;
        auto s = std::make_unique<sale::SaleSession>(ctx, std::move(p));
        s->emissores.Registrar(std::make_unique<EmissorTeste>());
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::move(s));
        test::Mostrar(*frm);
    }
    sale::SaleSession &s() { return frm->sessao(); }
    // findChild gives null for a wrong name or type, and the tests use the result unchecked, so
    // the names must match the form's object names.
    QTableWidget *grade(const char *nome) { return frm->findChild<QTableWidget *>(nome); }

    // Declared before st and frm because both refer to it; members are destroyed in reverse order,
    // so the till outlives the screen.
    test::CaixaTeste caixa;
    // The fakes of the sale tests, over this till's context.
    struct Fakes {
        test::CaixaTeste &c;
        std::shared_ptr<test::DialogosFalsos> dialogos{};
        std::shared_ptr<test::JanelasFalsas> janelas{};
        sale::SalePorts Portas() {
            test::FalsosVenda f;
            sale::SalePorts p = test::PortasFalsas(&f);
            // The ports go to the session, while the shared pointers copied from f let the test
            // script answers and read the messages afterwards.
            dialogos = f.dialogos;
            janelas = f.janelas;
            p.impressora = std::make_unique<test::ImpressoraFalsa>();
            return p;
        }
    } st{caixa};
    std::unique_ptr<sale::TfrmVenda> frm;
};

TEST_F(PostoTeste, EnterVendeOAbastecimentoDoPainelEAVendaOBaixaNosDoisLados) {
    // 50 at 5 per litre is 10 litres, so a closing reading of 1234.5 means an opening one of
    // 1234.5 - 10 = 1224.5. The reference carries both in thousandths: EI1224500 and EF1234500.
    test::InserirAbastecimento(bancos_->posto(),
                               {.registro = 7, .canal = "0B", .total_r = 50, .ppu = 5, .encerrante = 1234.5});
    Abrir();
    auto *painel = frm->findChild<QFrame *>("PN_POSTO");
    ASSERT_TRUE(painel->isVisible());
    auto *abast = grade("grid_abastecimento");
    ASSERT_EQ(abast->rowCount(), 1);
    EXPECT_EQ(abast->item(0, 2)->text(), "3");
    EXPECT_EQ(abast->item(0, 3)->text(), "2");
    EXPECT_EQ(abast->item(0, 5)->text(), "10,000");
    EXPECT_EQ(grade("grid_bico")->rowCount(), 2);

    abast->setFocus();
    abast->selectRow(0);
    QTest::keyClick(abast, Qt::Key_Return);
    auto &v = caixa.b.v();
    ASSERT_TRUE(s().cupom.Aberto());
    ASSERT_EQ(s().grid.RowCount(), 1);
    EXPECT_DOUBLE_EQ(s().grid.Linhas()[0].Qtde, 10);
    EXPECT_EQ(s().grid.Linhas()[0].Abastecimento, 7);
    EXPECT_EQ(v.RefAbastecimento.rfind("Bomba3Bico2EI", 0), 0u) << v.RefAbastecimento;
    const auto ef = v.RefAbastecimento.find("EF");
    // Fatal on purpose: without "EF" the substr calls below would cut at meaningless positions.
    ASSERT_NE(ef, std::string::npos);
    // 13 is the length of "Bomba3Bico2EI"; a pump or nozzle number of two digits would shift it.
    const std::string ei = v.RefAbastecimento.substr(13, ef - 13),
                      efDigitos = v.RefAbastecimento.substr(ef + 2);
    EXPECT_EQ(ei, "1224500");
    EXPECT_EQ(efDigitos, "1234500");
    EXPECT_TRUE(s().fechamento.painelAberto);
    EXPECT_FALSE(painel->isVisible());

    sale::ValoresFechamento pago;
    pago.pagamentos[0] = {"DINHEIRO", 50, 1};
    pago.totalPagar = 50;
    pago.totalizador = 50;
    ASSERT_TRUE(s().ConfirmarFechamento(pago, 0)) << caixa.b.Log();
    // The sale is marked in two databases, the concentrator's and the till's own, and both must
    // read 1.
    EXPECT_EQ(test::ExAbastecimento(bancos_->posto(), 7), 1);
    EXPECT_EQ(caixa.n("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE REGISTRO = 7"), 1);
    EXPECT_EQ(abast->rowCount(), 0);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(v.RegistroAbastecimento, 0);
}

// A plain coupon cancelled at a filling station: the fuel panel comes back over the sale, no delivery
// chosen, and its list kept up to date again.
TEST_F(PostoTeste, CupomCanceladoMostraOPainelDeNovo) {
    Abrir();
    auto *painel = frm->findChild<QFrame *>("PN_POSTO");
    auto *timer = frm->findChild<QTimer *>("timer_abastecimento");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(s().Abre_Venda());
    // Puts the screen by hand in the state to be undone: panel hidden, timer stopped, a delivery
    // number left over. Otherwise the checks after the cancellation could pass without it doing
    // anything.
    painel->setVisible(false);
    timer->stop();
    caixa.b.v().RegistroAbastecimento = 9;
    s().cancelamento.Cancela_cupom_aberto();
    EXPECT_FALSE(s().cupom.Aberto()) << caixa.b.Log();
    EXPECT_TRUE(painel->isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(caixa.b.v().RegistroAbastecimento, 0);
}

// The concentrator out of reach as the sale ends: the sale stands, the delivery is offered by no till
// meanwhile, and the deliveries timer marks it once the concentrator answers again.
TEST_F(PostoTeste, ConcentradorForaDoArNaVendaBaixaDepoisPeloTimer) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0B", .total_r = 50, .ppu = 5});
    Abrir();
    auto *abast = grade("grid_abastecimento");
    ASSERT_EQ(abast->rowCount(), 1);
    abast->setFocus();
    abast->selectRow(0);
    QTest::keyClick(abast, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(test::ExAbastecimento(bancos_->posto(), 7), 2) << "claimed by this till";

    auto &m = caixa.b.modulo();
    auto parametros = bancos_->Parametros(BancosRetaguarda::kPosto);
    parametros.porta = 1;
    // The working connection is set aside, not closed, so that it can be put back later; its
    // replacement points to port 1, where no server is expected.
    auto concentrador = std::move(m.conexao_posto);
    m.conexao_posto = std::make_unique<platform::db::Conexao>(parametros);
    sale::ValoresFechamento pago;
    pago.pagamentos[0] = {"DINHEIRO", 50, 1};
    pago.totalPagar = pago.totalizador = 50;
    ASSERT_TRUE(s().ConfirmarFechamento(pago, 0)) << caixa.b.Log();
    // 2 in the till's table means sold but still to be marked at the concentrator; it turns to 1
    // when the timer gets through.
    EXPECT_EQ(caixa.n("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE REGISTRO = 7"), 2);
    // With the link still down, the retry must leave the delivery at 2 and the panel empty.
    s().posto.timer_abastecimentoTimer();
    s().posto.CarregaAbastecimentosPosto();
    EXPECT_EQ(abast->rowCount(), 0) << "not offered while unmarked";
    EXPECT_EQ(test::ExAbastecimento(bancos_->posto(), 7), 2);
    // An empty panel could be due to the dead link alone, so the pending list is also asked over
    // the working connection, as another till would see it.
    EXPECT_TRUE(AbastecimentosPendentes(bancos_->posto(), {}).empty());

    m.conexao_posto = std::move(concentrador);
    s().posto.timer_abastecimentoTimer();
    EXPECT_EQ(test::ExAbastecimento(bancos_->posto(), 7), 1);
    EXPECT_EQ(caixa.n("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE REGISTRO = 7"), 1);
    EXPECT_EQ(abast->rowCount(), 0);
}

// Delivery 7 has a price of 0, so no litres can be worked out from its total. Delivery 8 has a
// valid price, but SetUp registers a product for gasoline and none for diesel.
TEST_F(PostoTeste, PrecoZeroECombustivelSemProdutoSaoRecusadosNoPainel) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0B", .total_r = 50, .ppu = 0});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0D", .total_r = 30, .ppu = 6});
    Abrir();
    auto *abast = grade("grid_abastecimento");
    ASSERT_EQ(abast->rowCount(), 2);
    // A refused delivery stays listed, so row 1 is still the second delivery after the first
    // refusal.
    for (int l = 0; l < 2; ++l) {
        abast->setFocus();
        abast->selectRow(l);
        QTest::keyClick(abast, Qt::Key_Return);
    }
    const auto &vistos = st.dialogos->vistos;
    // Guards the size() - 2 index below, which would wrap around on a shorter list; earlier
    // messages are allowed.
    ASSERT_GE(vistos.size(), 2u);
    EXPECT_EQ(vistos[vistos.size() - 2].texto, "Abastecimento 7 (GASOLINA COMUM) sem preço por litro.");
    EXPECT_EQ(vistos.back().texto, "Abastecimento 8 (DIESEL S10): produto não cadastrado.");
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(abast->rowCount(), 2);
}

TEST_F(PostoTeste, AreaDeTransferenciaComDoisMarcaFalhaEmTodosOsBicos) {
    Abrir();
    QGuiApplication::clipboard()->setText("2");
    // The poll is called directly, so the test does not depend on the timer's interval.
    s().posto.timer_bicoTimer();
    auto *bicos = grade("grid_bico");
    ASSERT_EQ(bicos->rowCount(), 2);
    for (int l = 0; l < 2; ++l)
        EXPECT_EQ(bicos->item(l, 3)->text(), "FALHA");
    EXPECT_EQ(frm->findChild<QLabel *>("lb_status_conexao")->text(), "FALHA");
    // Cleared, the polls go on and the link is back.
    QGuiApplication::clipboard()->clear();
    s().posto.timer_bicoTimer();
    EXPECT_EQ(bicos->item(0, 3)->text(), "LIVRE");
    EXPECT_EQ(frm->findChild<QLabel *>("lb_status_conexao")->text(), "CONECTADO");
}

// A delivery sold through the window leaves the panel at the next poll, and one in the open coupon is
// offered by neither.
TEST_F(PostoTeste, AbastecimentoVendidoPelaJanelaSaiDoPainel) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0B", .total_r = 50, .ppu = 5});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0B", .total_r = 10, .ppu = 5});
    RegistrarJanelaAbastecimentos();
    Abrir();
    ASSERT_EQ(grade("grid_abastecimento")->rowCount(), 2);
    bool aberta = false;
    // Queued before the key is pressed, because the modal window holds keyClick until it closes;
    // the lambda runs inside that window's own event loop.
    QTimer::singleShot(0, [&] {
        auto *j = qobject_cast<Tfrm_abastecimento *>(QApplication::activeModalWidget());
        if (!j)
            return;
        aberta = true;
        j->Marcar(0, true);
        j->Finalizar1Click();
    });
    frm->ed_barra->setFocus();
    QTest::keyClick(frm->ed_barra, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(aberta);
    ASSERT_EQ(s().grid.RowCount(), 1);
    EXPECT_EQ(s().grid.Linhas()[0].Abastecimento, 7);
    // Delivery 7 now sits in the open coupon, so this poll must drop it and leave 8 alone in the
    // panel.
    s().posto.timer_abastecimentoTimer();
    auto *abast = grade("grid_abastecimento");
    ASSERT_EQ(abast->rowCount(), 1);
    EXPECT_EQ(abast->item(0, 10)->text(), "2"); // registro 8
}

// Uses a bare session, without the fixture that turns HabPosto on, so the request must end in a
// single error message.
TEST(PostoSemHabilitar, AtendimentoNaoPermitido) {
    test::SessaoTeste st;
    auto s = st.NovaSessao();
    s->posto.Abastecimento1Click();
    ASSERT_EQ(st.dialogos->vistos.size(), 1u);
    EXPECT_TRUE(st.dialogos->vistos[0].texto.starts_with("Atendimento não permitido!\r"));
    EXPECT_EQ(st.dialogos->vistos[0].titulo, "Erro");
}

} // namespace
} // namespace zv::orders
