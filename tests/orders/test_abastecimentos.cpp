// The pending-deliveries window on the fuel database of a private MariaDB server: selling deliveries
// as items, the calibration, and a delivery sold once whichever way.

#include "BancosRetaguarda.h"
#include "ModuloTeste.h"
#include "PostoTeste.h"

#include "orders/frm_abastecimento.h"
#include "platform/report/PdfTools.h"
#include "sale/EmissorDocumento.h"

#include <QTableWidget>

namespace zv::orders {
namespace {

using test::BancosRetaguarda;
using test::ModuloTeste;

using test::EmissorTeste;

// Drives the pending-deliveries window and the session behind it against a fuel database that
// SetUp recreates for each test. A delivery's ex column carries the shared state: 0 is pending, 2
// is held by an open coupon or an unfinished calibration, 1 is settled. The tests fill the
// concentrator with rows, act by key or by direct call, then read both sides: the till's coupon,
// tables and messages, and the ex value on the server. Tills prepared here get their own
// connection to the concentrator, so two of them compete for a delivery as separate programs
// would.
class AbastecimentosTeste : public test::SuitePosto {
protected:
    void SetUp() override {
        ASSERT_TRUE(erro_.empty()) << erro_;
        ASSERT_TRUE(bancos_->Recriar());
        t = std::make_unique<ModuloTeste>();
        Preparar(*t);
        auto &p = bancos_->posto();
        test::InserirBico(p, {.bico = 3, .hexa = "0C", .combustivel = "GASOLINA COMUM", .bomba = 2});
        test::InserirBico(p, {.bico = 4, .hexa = "0D", .combustivel = "DIESEL S10"});
    }
    // A till at the station: its link to the concentrator, the fuel product, a receipt always issued.
    static void Preparar(ModuloTeste &t) {
        auto &b = t.caixa.b;
        b.modulo().conexao_posto = bancos_->NovaConexao(BancosRetaguarda::kPosto);
        b.v().HabPosto = true;
        // The next calibration takes number 4, so its code ends in AFE4 and the sequence stands at
        // 5 afterwards. A refused calibration must leave the 4 in place, which the F9 tests check.
        b.Sql("UPDATE SEQUENCIA SET AFERICAO = 4");
        b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1"); // receipt-only
        b.contexto->principal.InstanciaFiscal = 0;
        b.contexto->principal.PortaImpressora = "FILE:cupom.txt";
        b.contexto->principal.NomeOperador = "MARIA";
        b.v().FormasDinheiro = {"DINHEIRO"};
        b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        InserirGasolina(*b.conexao);
        t.sessao->emissores.Registrar(std::make_unique<EmissorTeste>());
    }
    void TearDown() override { t.reset(); }

    // The window over the session, shown, with the calibration reports captured as PDF files.
    std::unique_ptr<Tfrm_abastecimento> Janela() { return Janela(*t); }
    static std::unique_ptr<Tfrm_abastecimento> Janela(ModuloTeste &caixa) {
        auto j = std::make_unique<Tfrm_abastecimento>(*caixa.sessao);
        // Sends the window's reports to the till's PDF capture. The calibration tests count them
        // in vias and read their text back.
        j->Destino = caixa.caixa.Pdf();
        test::Mostrar(*j);
        return j;
    }
    test::DialogosFalsos &dialogos() { return *t->dialogos; }
    std::vector<std::string> mensagens() { return mensagens(*t); }
    // The texts of the dialogs shown so far, in order. Nothing clears the list between steps, so
    // tests compare it whole when the full sequence matters and use back() when only the latest
    // one does.
    static std::vector<std::string> mensagens(ModuloTeste &caixa) {
        std::vector<std::string> r;
        for (const auto &v : caixa.dialogos->vistos)
            r.push_back(v.texto);
        return r;
    }
    // Reads ex through the suite's own connection, not the till's, so it sees what another till
    // would see. A delivery that does not exist gives -1.
    int ex(int registro) { return test::ExAbastecimento(bancos_->posto(), registro); }
    // The deliveries this till would still offer: those pending on the concentrator less those
    // already in its open coupon. The two-till test passes an empty exclusion list instead, to see
    // what the concentrator alone keeps back.
    std::vector<int> pendentes() {
        std::vector<int> r;
        for (const auto &a : AbastecimentosPendentes(bancos_->posto(), AbastecimentosNoCupom(*t->sessao)))
            r.push_back(a.registro);
        return r;
    }

    std::unique_ptr<ModuloTeste> t;
};

TEST_F(AbastecimentosTeste, F2VendeOMarcadoEAVendaFinalizadaBaixaOAbastecimento) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0C", .total_r = 20, .ppu = 5});
    auto &s = *t->sessao;
    // An identification left for the next coupon (an import's customer): the deliveries' coupon names none.
    s.cupomAberto.identificacao = {"52998224725", "MARIA", "RUA A 10"};
    auto j = Janela();
    ASSERT_EQ(j->grid_abast->rowCount(), 2);
    // Litres follow from the amount and the price: 50 / 5 = 10, shown with three decimals and a
    // comma. The same 10 must come back as the item's quantity, so that 10 x 5 gives the total of
    // 50.
    EXPECT_EQ(j->grid_abast->item(0, 3)->text().toStdString(), "10,000");
    j->Marcar(0, true);
    QTest::keyClick(j.get(), Qt::Key_F2);
    ASSERT_EQ(mensagens(),
              std::vector<std::string>{"Confirma a impressão do cupom para estes abastecimentos?"});
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(s.cupomAberto.identificacao, sale::IdentificacaoCupom{});
    ASSERT_EQ(s.grid.RowCount(), 1);
    const auto linha = s.grid.Linha(0);
    EXPECT_DOUBLE_EQ(linha.Qtde, 10);
    EXPECT_EQ(linha.Preco, zv::base::Currency(5));
    EXPECT_EQ(linha.Total, zv::base::Currency(50));
    EXPECT_EQ(linha.Abastecimento, 7);
    EXPECT_FALSE(j->isVisible());
    // While in the open coupon, the delivery is offered nowhere else.
    EXPECT_EQ(pendentes(), std::vector<int>{8});

    // One cash payment that covers exactly the single item of 50. Confirming the sale is what
    // takes delivery 7 from held to settled; delivery 8, listed but not ticked, must stay at 0.
    sale::ValoresFechamento v;
    v.pagamentos[0] = {"DINHEIRO", 50, 1};
    v.totalPagar = 50;
    v.totalizador = 50;
    ASSERT_TRUE(s.ConfirmarFechamento(v, 0)) << t->Log();
    EXPECT_EQ(ex(7), 1);
    EXPECT_EQ(ex(8), 0);
    // The recorded item keeps the delivery's number, which ties the sale in the till's database to
    // the row on the concentrator.
    EXPECT_EQ(t->caixa.n("SELECT NUMABAST FROM CUPOM_ITEM"), 7);
    EXPECT_EQ(pendentes(), std::vector<int>{8});
}

// Two tills list the same delivery: the one that registers it first holds it, the other is told and
// sells nothing; the item's or the coupon's cancellation gives the delivery back to every till.
TEST_F(AbastecimentosTeste, DoisCaixasNaoVendemOMesmoAbastecimento) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0C", .total_r = 20, .ppu = 5});
    ModuloTeste outro;
    Preparar(outro);
    auto ja = Janela();
    auto jb = Janela(outro);
    ASSERT_EQ(ja->grid_abast->rowCount(), 2);
    ASSERT_EQ(jb->grid_abast->rowCount(), 2);
    // With the refresh timer stopped, the second window goes on showing the list it read before
    // the first till sold. Without this a refresh could drop delivery 7 and the test would not
    // reach the refusal.
    jb->tm_Atualiza.stop();
    ja->Baixar_tudoClick(); // F5 on the first till's window
    auto &a = *t->sessao;
    ASSERT_EQ(a.grid.RowCount(), 2);
    EXPECT_EQ(ex(7), 2);
    EXPECT_EQ(ex(8), 2);

    jb->Marcar(0, true);
    jb->Finalizar1Click(); // F2 on the other till's window, listed before
    // The stale list lets the operator tick delivery 7, so the refusal has to come when it is
    // registered. The failed attempt must also leave ex at 2, since resetting it would release the
    // first till's hold.
    EXPECT_EQ(mensagens(outro).back(), "Abastecimento 7 já está em venda em outro caixa ou já foi baixado.");
    EXPECT_EQ(outro.sessao->grid.RowCount(), 0);
    EXPECT_EQ(ex(7), 2);

    // Item 1 (delivery 7) cancelled on the first till: the other till now sells it.
    a.LinhaSelecionada = a.grid.BuscarItem(1);
    // The cancellation works on the selected line, hence the selection of item 1 just before. Only
    // delivery 7 goes back to 0.
    a.cancelamento.Cancela_Item("001");
    EXPECT_EQ(ex(7), 0);
    // One delivery is pending even with nothing excluded: 7 was released, while 8 is still held at
    // 2 by the first till's coupon. A held row is therefore kept back by the concentrator's mark,
    // not only by the list of the till that holds it.
    EXPECT_EQ(AbastecimentosPendentes(bancos_->posto(), {}).size(), 1u);
    RegistraAbastecimento(*outro.sessao, AbastecimentosPendentes(bancos_->posto(), {}).at(0));
    ASSERT_EQ(outro.sessao->grid.RowCount(), 1);
    EXPECT_EQ(ex(7), 2);
    // The first till's coupon cancelled: delivery 8 is pending again.
    a.cancelamento.Cancela_cupom_aberto();
    EXPECT_FALSE(a.cupom.Aberto());
    EXPECT_EQ(ex(8), 0);

    sale::ValoresFechamento v;
    v.pagamentos[0] = {"DINHEIRO", 50, 1};
    v.totalPagar = v.totalizador = 50;
    ASSERT_TRUE(outro.sessao->ConfirmarFechamento(v, 0)) << outro.Log();
    EXPECT_EQ(ex(7), 1);
}

TEST_F(AbastecimentosTeste, F5VendeTodosListaVaziaAbreCupomENaoReativaAAtualizacao) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0C", .total_r = 25, .ppu = 5});
    {
        auto j = Janela();
        // Queues a single "no". The first F5 uses it up and must leave the refresh timer running
        // and no coupon open; the second F5 finds the queue empty, and the dialog then counts as
        // accepted.
        dialogos().respostas = {false};
        QTest::keyClick(j.get(), Qt::Key_F5);
        EXPECT_TRUE(j->tm_Atualiza.isActive());
        EXPECT_FALSE(t->sessao->cupom.Aberto());
        QTest::keyClick(j.get(), Qt::Key_F5);
        EXPECT_EQ(mensagens().back(), "Confirma a impressão do cupom de todos os abastecimentos?");
        EXPECT_EQ(t->sessao->grid.RowCount(), 2); // none ticked, both sold
    }
    ModuloTeste vazio;
    vazio.caixa.b.modulo().conexao_posto = bancos_->NovaConexao(BancosRetaguarda::kPosto);
    bancos_->Sql("DELETE FROM f_auto.abastecimentos");
    Tfrm_abastecimento j(*vazio.sessao);
    test::Mostrar(j);
    // With no delivery to sell, F5 still opens a coupon, one without items, and closes the window.
    // The operator can go on selling other products in it.
    QTest::keyClick(&j, Qt::Key_F5);
    EXPECT_TRUE(vazio.sessao->cupom.Aberto());
    EXPECT_EQ(vazio.sessao->grid.RowCount(), 0);
    EXPECT_FALSE(j.isVisible());
}

// A price of 0 or a fuel no product has is refused by name and stays pending; the others are sold.
TEST_F(AbastecimentosTeste, PrecoZeroOuCombustivelSemProdutoSaoRecusados) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 0});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 8, .canal = "0D", .total_r = 30, .ppu = 6});
    test::InserirAbastecimento(bancos_->posto(), {.registro = 9, .canal = "0C", .total_r = 10, .ppu = 5});
    auto j = Janela();
    QTest::keyClick(j.get(), Qt::Key_F5);
    const auto m = mensagens();
    // The confirmation comes first, then one refusal for each bad delivery in list order. Delivery
    // 7 has price 0; delivery 8 comes from nozzle 0D, whose DIESEL S10 has no product, because
    // Preparar registers only the petrol.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1], "Abastecimento 7 (GASOLINA COMUM) sem preço por litro.");
    EXPECT_EQ(m[2], "Abastecimento 8 (DIESEL S10): produto não cadastrado.");
    ASSERT_EQ(t->sessao->grid.RowCount(), 1);
    EXPECT_EQ(t->sessao->grid.Linhas()[0].Abastecimento, 9);
    // Both refused deliveries are still at ex 0, so the refusal left no hold behind. Delivery 9 is
    // in the coupon and is not offered.
    EXPECT_EQ(pendentes(), (std::vector<int>{7, 8}));
}

TEST_F(AbastecimentosTeste, F9ComSupervisorGravaAAfericaoInteira) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    auto j = Janela();
    // F9 works on the current row, with nothing ticked. The supervisor's password is asked before
    // the confirmation question.
    QTest::keyClick(j.get(), Qt::Key_F9);
    EXPECT_EQ(t->janelas->abertas, std::vector<std::string>{"SenhaSupervisor"});
    EXPECT_EQ(mensagens(),
              (std::vector<std::string>{"Confirma a impressão do cupom para estes abastecimentos?",
                                        "Aferição concluída com sucesso!"}));
    auto &c = t->caixa;
    // The calibration is stored as a non-fiscal document plus a payment row tied to it by the same
    // code, CX001AFE4. The value is read as whole cents, 50 x 100 = 5000, so the comparison does
    // not depend on how decimals are printed.
    EXPECT_EQ(
        c.texto(
            "SELECT CODIGO || '|' || INDICE || '|' || DESCRICAO || '|' || DENOMINACAO || '|' || MOTIVO || "
            "'|' || CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL"),
        "CX001AFE4|50|AFERICAO|AF|AFERICAO|5000");
    EXPECT_EQ(
        c.texto("SELECT FORMA || '|' || TIPO || '|' || FORMA_TIPO || '|' || COD_CUPOM FROM CUPOM_FORMA"),
        "AFERICAO|AFERICAO|50|CX001AFE4");
    EXPECT_EQ(c.n("SELECT AFERICAO FROM SEQUENCIA"), 5);
    EXPECT_EQ(ex(7), 1);
    EXPECT_NE(t->Log().find("Aferição do registro: 7"), std::string::npos);
    ASSERT_EQ(c.vias.size(), 1u);
    const std::string pdf = test::PdfTexto(c.vias[0]);
    EXPECT_NE(pdf.find("AFERIÇÃO"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Lts: 10"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Valor: R$ 50,00"), std::string::npos) << pdf;
    EXPECT_EQ(j->grid_abast->rowCount(), 0);
}

// The concentrator refuses the mark after the calibration's local commit: the calibration stands whole,
// the delivery is offered nowhere, and it is marked at the next try.
TEST_F(AbastecimentosTeste, F9ComMarcaRecusadaGuardaAAfericaoEMarcaDepois) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    // The trigger refuses only the change to ex = 1, so the hold at 2 still goes through and the
    // failure falls on the last step. DELIMITER is read by the client, not the server, and keeps
    // the semicolons in the body from ending the statement early.
    ASSERT_TRUE(bancos_->Sql(
        "DELIMITER //\nCREATE TRIGGER f_auto.sem_baixa BEFORE UPDATE ON f_auto.abastecimentos FOR "
        "EACH ROW BEGIN IF NEW.ex = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
        "'concentrador ocupado'; END IF; END//\nDELIMITER ;"));
    auto j = Janela();
    QTest::keyClick(j.get(), Qt::Key_F9);
    EXPECT_EQ(mensagens().back(), "Aferição concluída com sucesso!");
    auto &c = t->caixa;
    EXPECT_EQ(c.n("SELECT COUNT(*) FROM NAO_FISCAL"), 1);
    EXPECT_EQ(c.n("SELECT COUNT(*) FROM CUPOM_FORMA"), 1);
    EXPECT_EQ(c.n("SELECT AFERICAO FROM SEQUENCIA"), 5);
    // SITUACAO 2 in the till's own table records that the mark is still owed to the concentrator.
    // Together with ex 2 on the server it keeps the delivery from being sold after it was
    // calibrated.
    EXPECT_EQ(c.n("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE REGISTRO = 7"), 2);
    EXPECT_EQ(ex(7), 2);
    EXPECT_TRUE(pendentes().empty());
    EXPECT_EQ(j->grid_abast->rowCount(), 0);

    ASSERT_TRUE(bancos_->Sql("DROP TRIGGER f_auto.sem_baixa"));
    // The retry works from the till's own row, without the window: once the server accepts the
    // mark, ex becomes 1 and SITUACAO follows it to 1.
    t->sessao->posto.RetentaBaixasAbastecimento();
    EXPECT_EQ(ex(7), 1);
    EXPECT_EQ(c.n("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE REGISTRO = 7"), 1);
}

TEST_F(AbastecimentosTeste, F9SemSupervisorSemSelecaoOuSemConcentradorNaoGravaNada) {
    test::InserirAbastecimento(bancos_->posto(), {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
    auto j = Janela();
    t->janelas->supervisorAceita = false;
    QTest::keyClick(j.get(), Qt::Key_F9);
    // A refused supervisor ends the command before any question is put to the operator, so no
    // message is expected at all.
    EXPECT_TRUE(mensagens().empty());

    // Both the selection and the current cell are cleared, so no row is left for F9 to act on. The
    // supervisor is still set to refuse here, which shows that the missing selection is reported
    // before the password is asked.
    j->grid_abast->clearSelection();
    j->grid_abast->setCurrentItem(nullptr);
    QTest::keyClick(j.get(), Qt::Key_F9);
    EXPECT_EQ(mensagens(), std::vector<std::string>{"Favor selecionar um abastecimento"});

    // Sold elsewhere after the listing: the concentrator cannot be marked, nothing stays here.
    t->janelas->supervisorAceita = true;
    j->grid_abast->selectRow(0);
    bancos_->Sql("UPDATE f_auto.abastecimentos SET ex = 1");
    QTest::keyClick(j.get(), Qt::Key_F9);
    EXPECT_NE(mensagens().back().find("Aferição não realizada: Abastecimento 7 não está mais pendente."),
              std::string::npos);
    // The refusal must undo the whole calibration: no document, no payment row, no receipt, and
    // number 4 still free for the next one.
    EXPECT_EQ(t->caixa.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
    EXPECT_EQ(t->caixa.n("SELECT COUNT(*) FROM CUPOM_FORMA"), 0);
    EXPECT_EQ(t->caixa.n("SELECT AFERICAO FROM SEQUENCIA"), 4);
    EXPECT_TRUE(t->caixa.vias.empty());
}

} // namespace
} // namespace zv::orders
