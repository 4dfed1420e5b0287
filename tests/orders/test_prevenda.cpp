// Pre-sales and quotes of the back office (a private MariaDB server) turned into coupons on the sale
// screen: F9 and its window's keys (hand-over, cancellation, merge), Ctrl+M and the quotes window, the
// back-office marks of the finished or cancelled sale, and the retry of a refused connection.

#include "ImportacaoTeste.h"
#include "RetaguardaMotores.h"

#include "BotoesEnter.h"
#include "ContrasteTela.h"

#include <QDateEdit>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

namespace zv::orders {
namespace {

class PreVenda : public test::NosDoisMotores<ImportacaoTeste> {};

// --- Pre-sales ------------------------------------------------------------------------------------------

TEST_P(PreVenda, PreVendaEntregueViraCupomComVendedorEClienteEAVendaAFecha) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}});
    Abrir();
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) {
        EXPECT_EQ(j.grid_venda->rowCount(), 1);
        // Every shown column whole in the list, none under a scroll bar.
        QTest::qWait(20);
        const QTableWidget &g = *j.grid_venda;
        for (int c = 0; c < g.columnCount(); ++c)
            if (!g.isColumnHidden(c)) {
                EXPECT_LE(g.columnViewportPosition(c) + g.columnWidth(c), g.viewport()->width())
                    << g.horizontalHeaderItem(c)->text().toStdString();
            }
        EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
        EXPECT_EQ(j.grid_venda->item(0, 2)->text(), "JOSE DA SILVA");
        EXPECT_EQ(j.grid_venda->item(0, 4)->text(), "CARLOS");
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    EXPECT_TRUE(viu("Confirma a impressão do cupom desta pré-venda?"));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG", "FEIJAO 1KG"}));
    EXPECT_EQ(std::llround(s().cupomAberto.total.ToDouble() * 100), 3300);
    EXPECT_EQ(s().cupomAberto.codVendedor, 7);
    EXPECT_EQ(s().cupomAberto.nomeVendedor, "CARLOS");
    EXPECT_EQ(s().cupomAberto.consumidor.nome, "JOSE DA SILVA");
    EXPECT_EQ(s().cupomAberto.consumidor.codigo, "000123");
    EXPECT_EQ(s().cupomAberto.consumidor.cidade, "CAMPINAS");
    EXPECT_EQ(s().cupomAberto.consumidor.email, "jose@exemplo.com");
    EXPECT_EQ(v().RefPreVenda, "PV0000000050");
    EXPECT_TRUE(s().fechamento.painelAberto);
    EXPECT_FALSE(caixa.b.modulo().Conexao_server->Aberta()) << "closed after the import";

    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 2);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_ITEM"), 2);
    EXPECT_EQ(caixa.n("select COD_VENDEDOR from CUPOM"), 7);
    // The next sale is an ordinary one: no pre-sale, no reference on its receipt.
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_TRUE(v().RefPreVenda.empty());
    documento("000051", "000001", 1, {{"000012", 1, 20}});
    const app::ConsumidorDocumento consumidor = s().cupomAberto.consumidor;
    EXPECT_EQ(consumidor, sale::ConsumidorFinal()) << "the previous sale's customer ended with it";
    ASSERT_TRUE(preVendas("000051", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    ASSERT_TRUE(s().cupom.Aberto());
    // The default customer leaves the consumer as it was (the back office's "CONSUMIDOR" not copied).
    EXPECT_EQ(s().cupomAberto.consumidor, consumidor);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000051'"), 2);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 2);
    // A coupon typed afterwards asks for the seller as the till says again.
    EXPECT_EQ(v().IdentificaVendedor, 0);
    frm->ed_barra->setFocus();
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(v().IdentificaVendedor, 1);
    EXPECT_EQ(s().cupomAberto.codVendedor, 0);
}

// Without a window manager nothing places a window: the pre-sales (F9) and tables (Ctrl+E) open centred
// over the sale screen, not in its top-left corner.
TEST_P(PreVenda, PreVendasEMesasCentradasNaTelaDeVenda) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}});
    Abrir();
    const QPoint centroTela = frm->frameGeometry().center();
    QPoint centro;
    ASSERT_TRUE(preVendas("000050", [&](TfrmPre_Venda &j) { centro = j.frameGeometry().center(); }));
    EXPECT_LE((centro - centroTela).manhattanLength(), 2);
    bool vista = false;
    centro = {};
    NaJanela<TfrmMesas>(vista, [&](TfrmMesas &j) {
        centro = j.frameGeometry().center();
        j.reject();
    });
    tecla(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(vista);
    EXPECT_LE((centro - centroTela).manhattanLength(), 2);
}

// The printer refuses an item of the pre-sale: the import is undone, all or nothing. The coupon is
// cancelled with the item before it, the pre-sale stays whole and open, and handed over again once the
// printer is mended it is sold whole, once. A coupon the printer does not let go either cannot be sold,
// and its cancellation gives the pre-sale back.
TEST_P(PreVenda, ItemRecusadoPelaImpressoraParaAImportacaoEDeixaAPreVendaAberta) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}, {"000012", 1, 20}});
    Abrir();
    const auto entregar = [this] {
        return preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); });
    };
    st.impressora->recusaItem = "FEIJAO 1KG";
    ASSERT_TRUE(entregar());
    EXPECT_TRUE(viu("Item não registrado: FEIJAO 1KG\rMensagem: ERRO: POUCO PAPEL\rA importação foi "
                    "desfeita: o cupom foi cancelado com os itens já registrados e o documento continua "
                    "aberto na retaguarda."));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().fechamento.painelAberto);
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 1);

    st.impressora->recusaItem.clear();
    ASSERT_TRUE(entregar());
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG", "FEIJAO 1KG", "CAFE 500G"}));
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 2);
    EXPECT_EQ(caixa.n("select cast(sum(VALOR_TOTAL) * 100 as integer) from CUPOM where CANCELADO = 0"), 5300);

    // Refused again, and the coupon's cancellation refused too.
    documento("000051", "000123", 1, {{"000010", 1, 10}, {"000011", 1, 8}});
    st.impressora->recusaItem = "FEIJAO 1KG";
    st.impressora->recusaCancelamento = true;
    ASSERT_TRUE(preVendas("000051", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    EXPECT_TRUE(viu("Item não registrado: FEIJAO 1KG\rMensagem: ERRO: POUCO PAPEL\rA importação foi "
                    "desfeita, mas o cupom não pôde ser cancelado: cancele-o (F4) para liberar o documento "
                    "na retaguarda."));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000051'"), 2) << "held by this coupon";
    st.pausa->pausas.clear();
    tecla(Qt::Key_F3);
    EXPECT_FALSE(s().fechamento.painelAberto);
    EXPECT_EQ(s().TextoDisplayAnterior, "IMPORTAÇÃO DESFEITA! CANCELE O CUPOM (F4)");
    st.impressora->recusaCancelamento = false;
    tecla(Qt::Key_F4);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000051'"), 1);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 2);
}

// F4 on the coupon of a pre-sale handed over whole, the printer refusing the cancelled-sale line: nothing
// recorded, the coupon stays open with the pre-sale held; the next F4 records the coupon cancelled with its
// items and cancels the pre-sale. Never a live sale without items or payments.
TEST_P(PreVenda, CancelamentoDoCupomDaPreVendaComAImpressoraRecusandoNaoGravaVendaVazia) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}});
    Abrir();
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    ASSERT_TRUE(s().cupom.Aberto());
    tecla(Qt::Key_Escape);
    st.impressora->recusaCancelamento = true;
    tecla(Qt::Key_F4);
    EXPECT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 2) << "held by this coupon";

    st.impressora->recusaCancelamento = false;
    tecla(Qt::Key_F4);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 2);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 3);
}

// The coupon opened to cancel a pre-sale holds the pre-sale's items and never claimed it: a stop while the
// printer cancels it leaves a coupon the restart must not sell, so its recovery row is marked from the
// start, not only once the printer has refused.
TEST_P(PreVenda, CupomDoCancelamentoJaNasceInvendavel) {
    documento("000050", "000123", 1, {{"000010", 1, 10}});
    Abrir();
    caixa.b.contexto->modulo.CodSupervisor = 7;
    std::string marca = "<sem cancelamento>";
    st.impressora->aoCancelar = [&] {
        marca = std::to_string(caixa.n("select COALESCE(SEM_RESERVA, 0) from CUPOM_TEMP")) + "|" +
                std::to_string(caixa.n("select count(*) from CUPOM_ITEM_TEMP"));
    };
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F4); }));
    st.impressora->aoCancelar = nullptr;
    EXPECT_EQ(marca, "1|1");
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select CANCELADO from CUPOM"), 1);
}

TEST_P(PreVenda, PreVendaCanceladaComSupervisorEVendidaNoutroCaixa) {
    documento("000050", "000123", 1, {{"000010", 1, 10}});
    documento("000052", "000123", 1, {});
    documento("000053", "000123", 1, {{"000011", 1, 5}});
    Abrir();
    caixa.b.contexto->modulo.CodSupervisor = 7; // who the password window accepts
    // F4: supervisor, question, a cancelled coupon with the pre-sale's items, authorised by that supervisor.
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F4); }));
    ASSERT_FALSE(st.janelas->abertas.empty());
    EXPECT_EQ(st.janelas->abertas.front(), "SenhaSupervisor");
    EXPECT_TRUE(viu("Confirma o cancelamento desta pré-venda?"));
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 3);
    EXPECT_EQ(caixa.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(caixa.n("select COD_SUP_AUT from CUPOM"), 7);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);

    // F2 on a pre-sale without items offers its cancellation (refused here).
    st.dialogos->respostas = {false};
    ASSERT_TRUE(preVendas("000052", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    EXPECT_TRUE(viu("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?"));
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000052'"), 1);

    // Sold at another till while listed: refused at the hand-over and at the cancellation.
    ASSERT_TRUE(preVendas("000053", [this](TfrmPre_Venda &j) {
        platform::db::Query(bancos_->retaguarda(), "update c000074 set situacao = 2 where codigo = '000053'")
            .exec();
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
        QTest::keyClick(j.grid_venda, Qt::Key_F4);
    }));
    int recusas = 0;
    for (const auto &d : st.dialogos->vistos)
        recusas += d.texto == "Pré-venda já finalizada!";
    EXPECT_EQ(recusas, 2);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
}

TEST_P(PreVenda, ConciliacaoGravaUmaPreVendaDoClienteEscolhidoECancelaAsOrigens) {
    documento("000060", "000123", 1, {{"000010", 1, 10}, {"000011", 2, 5}});
    documento("000061", "000124", 1, {{"000012", 1, 20}});
    test::DefinirSequencia(bancos_->retaguarda(), "000048", 70);
    Abrir();
    bool conciliacao = false;
    ASSERT_TRUE(preVendas("000060", [&](TfrmPre_Venda &j) {
        j.Marcar(0, true);
        j.Marcar(1, true);
        NaJanela<TfrmPrevenda_conciliar>(conciliacao, [](TfrmPrevenda_conciliar &c) {
            ASSERT_EQ(c.grid_cliente->rowCount(), 2);
            ASSERT_EQ(c.grid_produto->rowCount(), 3);
            EXPECT_EQ(c.ed_total->text(), "40,00");
            // The second customer ticked unticks the first; the café left out; two kilos of rice.
            c.MarcaCliente(1, true);
            EXPECT_EQ(c.grid_cliente->item(0, 0)->checkState(), Qt::Unchecked);
            c.MarcaProduto(2, false);
            c.DefineQuantidade(0, 2);
            EXPECT_EQ(c.ed_qtde->text(), "2");
            EXPECT_EQ(c.ed_total->text(), "30,00");
            QTest::mouseClick(c.bt_ok, Qt::LeftButton);
        });
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    ASSERT_TRUE(conciliacao);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000060'"), 3);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000061'"), 3);
    // Written open, and claimed by this till's coupon at once (no other till hands it over).
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000070'"), 2);
    EXPECT_EQ(servidorTexto("select codcliente from c000074 where codigo = '000070'"), "000124");
    EXPECT_EQ(servidorTexto("select codcaixa from c000074 where codigo = '000070'"), "000099");
    EXPECT_EQ(servidor("select total * 100 from c000074 where codigo = '000070'"), 3000);
    EXPECT_EQ(servidor("select count(*) from c000075 where numeronota = '000070'"), 2);
    EXPECT_EQ(servidor("select count(*) from c000075 where numeronota = '000070' and codcliente <> '000124'"),
              0);
    // The merged pre-sale is the open coupon now.
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(v().RefPreVenda, "PV0000000070");
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG", "FEIJAO 1KG"}));
    EXPECT_EQ(std::llround(s().cupomAberto.total.ToDouble() * 100), 3000);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 2);
}

TEST_P(PreVenda, ConciliacaoQueFalhaNoMeioNaoGravaNadaEDeixaAsOrigens) {
    documento("000060", "000123", 1, {{"000010", 1, 10}});
    documento("000061", "000124", 1, {{"000012", 1, 20}});
    test::DefinirSequencia(bancos_->retaguarda(), "000048", 70);
    test::DefinirSequencia(bancos_->retaguarda(), "000032", 5);
    // The second item's code is taken: its insert fails after the header and the first item.
    test::InserirItemPreVenda(bancos_->retaguarda(), {.codigo = "000006", .nota = "000099"});
    Abrir();
    bool conciliacao = false;
    preVendas("000060", [&](TfrmPre_Venda &j) {
        j.Marcar(0, true);
        j.Marcar(1, true);
        NaJanela<TfrmPrevenda_conciliar>(
            conciliacao, [](TfrmPrevenda_conciliar &c) { QTest::mouseClick(c.bt_ok, Qt::LeftButton); });
        j.Conciliar1Click();
    });
    ASSERT_TRUE(conciliacao);
    EXPECT_EQ(servidor("select count(*) from c000074 where codigo = '000070'"), 0);
    EXPECT_EQ(servidor("select count(*) from c000075 where numeronota = '000070'"), 0);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000060'"), 1);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000061'"), 1);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM"), 0);
}

// The printer refuses the cancellation of the merge's first source: nothing is merged, both sources are
// open to every till again, and the coupon left open with the source's item is never sold (F3 and
// CONFIRMAR refuse it) while another till takes that pre-sale; cancelled, it gives nothing back.
TEST_P(PreVenda, ConciliacaoRecusadaPelaImpressoraDeixaUmCupomQueNaoSeVende) {
    documento("000060", "000123", 1, {{"000010", 1, 10}});
    documento("000061", "000124", 1, {{"000012", 1, 20}});
    test::DefinirSequencia(bancos_->retaguarda(), "000048", 70);
    Abrir();
    st.impressora->recusaCancelamento = true;
    bool conciliacao = false;
    preVendas("000060", [&](TfrmPre_Venda &j) {
        j.Marcar(0, true);
        j.Marcar(1, true);
        NaJanela<TfrmPrevenda_conciliar>(
            conciliacao, [](TfrmPrevenda_conciliar &c) { QTest::mouseClick(c.bt_ok, Qt::LeftButton); });
        j.Conciliar1Click();
    });
    ASSERT_TRUE(conciliacao);
    EXPECT_TRUE(
        viu("O cancelamento da pré-venda nº 000060 não foi concluído: a conciliação não foi feita e as "
            "pré-vendas continuam abertas.\rCancele o cupom aberto (F4)."));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG"}));
    EXPECT_EQ(servidor("select count(*) from c000074 where codigo = '000070'"), 0);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000060'"), 1);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000061'"), 1);

    // Another till, on its own connection, takes the pre-sale the coupon holds an item of.
    platform::db::Query outro(bancos_->retaguarda(),
                              "update c000074 set situacao = 2 where codigo = '000060' and situacao = 1");
    outro.exec();
    ASSERT_EQ(outro.linhasAfetadas(), 1);

    st.impressora->recusaCancelamento = false;
    tecla(Qt::Key_F3);
    EXPECT_FALSE(s().fechamento.painelAberto);
    EXPECT_EQ(s().TextoDisplayAnterior, "IMPORTAÇÃO DESFEITA! CANCELE O CUPOM (F4)");
    sale::ValoresFechamento pago;
    pago.pagamentos[0] = {"DINHEIRO", 10, 1};
    pago.totalPagar = pago.totalizador = 10;
    EXPECT_FALSE(s().ConfirmarFechamento(pago, 0));
    EXPECT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0) << "nothing sold";

    tecla(Qt::Key_F4);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000060'"), 2) << "the other till's";
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000061'"), 1);
}

// The pre-sale's cancellation (F4 in its window) refused by the printer leaves a coupon with its items that
// is never sold; the till stopped there and started again resumes that coupon just as unsellable: F3 and
// CONFIRMAR refuse it until it is cancelled, and the pre-sale is never recorded sold.
TEST_P(PreVenda, CupomDoCancelamentoRecusadoSegueSemVendaAposReinicio) {
    documento("000050", "000123", 1, {{"000010", 1, 10}, {"000011", 2, 5}});
    Abrir();
    caixa.b.contexto->modulo.CodSupervisor = 7;
    st.impressora->recusaCancelamento = true;
    int marcaAoCancelar = -1; // what a stop while the printer is asked leaves on the recovery row
    st.impressora->aoCancelar = [&] {
        marcaAoCancelar = caixa.n("select coalesce(SEM_RESERVA, 0) from CUPOM_TEMP");
    };
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F4); }));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(marcaAoCancelar, 1) << "a stop there would resume a coupon that sells";
    st.impressora->aoCancelar = nullptr;
    const std::string numero = s().cupomAberto.numero;

    // The stop: the screen goes without closing anything; the next start resumes the coupon (Yes).
    s().cupom.ZerarFlags();
    frm.reset();
    Abrir();
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(s().cupomAberto.numero, numero);
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG", "FEIJAO 1KG"}));
    tecla(Qt::Key_F3);
    EXPECT_FALSE(s().fechamento.painelAberto);
    EXPECT_EQ(s().TextoDisplayAnterior, "IMPORTAÇÃO DESFEITA! CANCELE O CUPOM (F4)");
    sale::ValoresFechamento pago;
    pago.pagamentos[0] = {"DINHEIRO", 20, 1};
    pago.totalPagar = pago.totalizador = 20;
    EXPECT_FALSE(s().ConfirmarFechamento(pago, 0));
    EXPECT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0) << "nothing sold";

    tecla(Qt::Key_F4);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1 and NUMERO = '" + numero + "'"), 1);
    EXPECT_NE(servidor("select situacao from c000074 where codigo = '000050'"), 2) << "never sold";
    // The next coupon is an ordinary one again: sold.
    frm->ed_barra->setFocus();
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    pago.pagamentos[0] = {"DINHEIRO", 10, 1};
    pago.totalPagar = pago.totalizador = 10;
    EXPECT_TRUE(s().ConfirmarFechamento(pago, 0)) << s().TextoDisplayAnterior;
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 1);
}

TEST_P(PreVenda, PoucasMarcadasOuCupomAbertoNaoConciliamNemImportam) {
    documento("000060", "000123", 1, {{"000010", 1, 10}});
    Abrir();
    preVendas("000060", [](TfrmPre_Venda &j) {
        j.Marcar(0, true);
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    });
    EXPECT_TRUE(viu("Favor selecionar mais de uma pré-venda!"));
    // A coupon open: F9 and Ctrl+M refuse it with "Venda Aberta!" before any window.
    frm->ed_barra->setFocus();
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    st.pausa->pausas.clear();
    for (auto [k, m] : {std::pair{Qt::Key_F9, Qt::NoModifier}, std::pair{Qt::Key_M, Qt::ControlModifier}}) {
        bool vista = false;
        NaJanela<QDialog>(vista, [](QDialog &d) { d.reject(); });
        tecla(k, m);
        EXPECT_FALSE(vista);
        ASSERT_FALSE(st.pausa->pausas.empty());
        EXPECT_EQ(st.pausa->pausas.back(), 1500);
        EXPECT_EQ(s().TextoDisplayAnterior, "Venda Aberta!");
        st.pausa->pausas.clear();
    }
}

// --- Quotes ---------------------------------------------------------------------------------------------

// Enter on a focused button presses it in the windows of the sale's imports: quotes (Ctrl+M), pre-sales
// (F9) and tables (Ctrl+E).
TEST_P(PreVenda, EnterPressionaOBotaoFocadoNasJanelasDeImportacao) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}});
    Abrir();
    ASSERT_TRUE(preVendas(
        "000050", [](TfrmPre_Venda &j) { EXPECT_EQ(test::BotoesSemEnter(j), std::vector<std::string>{}); }));
    for (auto [k, m] :
         {std::pair{Qt::Key_M, Qt::ControlModifier}, std::pair{Qt::Key_E, Qt::ControlModifier}}) {
        SCOPED_TRACE(QKeySequence(k | m).toString().toStdString());
        bool vista = false;
        NaJanela<QDialog>(vista, [](QDialog &j) {
            EXPECT_EQ(test::BotoesSemEnter(j), std::vector<std::string>{});
            j.reject();
        });
        tecla(k, m);
        EXPECT_TRUE(vista);
    }
}

TEST_P(PreVenda, OrcamentosPorNumeroPorClienteENumeroDAVNuncaRepetido) {
    documento("000012", "000123", 9, {{"000010", 1, 10}}, "2025-11-20");
    documento("000013", "000123", 9, {{"000011", 1, 5}}, "2026-12-14");
    documento("000014", "000124", 9, {{"000012", 1, 20}}, "2026-12-14");
    documento("000015", "000124", 1, {{"000012", 1, 20}}, "2026-12-14"); // a pre-sale: never listed
    Abrir();
    bool vista = false;
    NaJanela<TfrmOrcamento_Abrir>(vista, [this](TfrmOrcamento_Abrir &j) {
        EXPECT_FALSE(j.bt_imprimir->isVisible());
        // Today's quotes, each given its own DAV number.
        ASSERT_EQ(j.grid->rowCount(), 2);
        const QString dav1 = j.grid->item(0, 1)->text(), dav2 = j.grid->item(1, 1)->text();
        EXPECT_EQ(dav1.size(), 10);
        EXPECT_TRUE(dav1.startsWith("9000"));
        EXPECT_NE(dav1, dav2);
        EXPECT_EQ(servidorTexto("select dav from c000074 where codigo = '000013'"), dav1.toStdString());
        EXPECT_EQ(caixa.n("select count(*) from DAV where TITULO = 'ORÇAMENTO'"), 2);
        // The customer typed as 124.
        j.ed_cod_cliente->setText("124");
        j.bt_filtrarClick();
        ASSERT_EQ(j.grid->rowCount(), 1);
        EXPECT_EQ(j.grid->item(0, 0)->text(), "000014");
        EXPECT_EQ(j.grid->item(0, 1)->text(), dav2) << "a numbered quote keeps its number";
        // A number whatever the period.
        j.ed_numero->setText("000012");
        QTest::keyClick(j.ed_numero, Qt::Key_Return);
        ASSERT_EQ(j.grid->rowCount(), 1);
        EXPECT_EQ(j.grid->item(0, 2)->text(), "20/11/2025");
        j.reject();
    });
    tecla(Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(vista);
    EXPECT_EQ(caixa.n("select OS from SEQUENCIA"), 3);
}

// With the keyboard alone: it starts in "Número", a number and Enter find the quote (typed without its
// leading zeros too), and the window says when nothing is found or listed; yesterday's quote after midnight
// is not in today's period, and the window says to widen it.
TEST_P(PreVenda, OrcamentoPeloTecladoNumeroEnterEAvisosNaTela) {
    documento("000202", "000123", 9, {{"000010", 1, 10}}, "2026-12-13");
    Abrir();
    bool vista = false;
    NaJanela<TfrmOrcamento_Abrir>(vista, [this](TfrmOrcamento_Abrir &j) {
        // A step that fails leaves no window open behind the test.
        struct Fechar {
            TfrmOrcamento_Abrir &j;
            ~Fechar() {
                if (j.isVisible())
                    j.reject();
            }
        } fechar{j};
        const auto foco = [] { return QApplication::focusWidget(); };
        const auto digita = [&](const QString &texto) {
            QTest::keyClicks(foco(), texto);
            QTest::keyClick(foco(), Qt::Key_Return);
        };
        EXPECT_EQ(foco(), j.ed_numero);
        EXPECT_EQ(j.grid->rowCount(), 0);
        EXPECT_TRUE(
            j.lb_situacao->text().startsWith("Nenhum orçamento de 14/12/2026 a 14/12/2026. Amplie o período"))
            << j.lb_situacao->text().toStdString();
        QTest::keyClick(foco(), Qt::Key_F3);
        EXPECT_TRUE(viu("Nenhum orçamento na lista. Digite o número do orçamento ou amplie o período e tecle "
                        "Enter."));
        EXPECT_EQ(foco(), j.ed_numero);
        // A number nobody has.
        digita("999");
        EXPECT_EQ(j.grid->rowCount(), 0);
        EXPECT_TRUE(j.lb_situacao->text().startsWith("Nenhum orçamento com o número 999."));
        EXPECT_EQ(foco(), j.ed_numero);
        // Typed over the last one (the field keeps it selected), without the zeros.
        digita("202");
        ASSERT_EQ(j.grid->rowCount(), 1);
        EXPECT_EQ(j.grid->item(0, 0)->text(), "000202");
        EXPECT_EQ(j.lb_situacao->text(),
                  "1 orçamento listado. Escolha com as setas e tecle F3 para o cupom.");
        EXPECT_EQ(foco(), j.grid);
        // The period widened from the keyboard lists it too.
        j.ed_numero->setFocus();
        j.ed_numero->selectAll();
        QTest::keyClick(foco(), Qt::Key_Backspace);
        QTest::keyClick(foco(), Qt::Key_Tab);
        QTest::keyClick(foco(), Qt::Key_Tab);
        ASSERT_EQ(foco(), j.ed_inicial);
        QTest::keyClick(foco(), Qt::Key_Down);
        EXPECT_LT(j.ed_inicial->date(), QDate(2026, 12, 14));
        QTest::keyClick(foco(), Qt::Key_Return);
        EXPECT_EQ(foco(), j.ed_final);
        QTest::keyClick(foco(), Qt::Key_Return);
        ASSERT_EQ(j.grid->rowCount(), 1);
        EXPECT_EQ(foco(), j.grid);
        QTest::keyClick(foco(), Qt::Key_F3);
    });
    tecla(Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(vista);
    EXPECT_TRUE(viu("Confirma a impressão do cupom para este orçamento?"));
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG"}));
}

// The back office's windows at the sale screen, each label and field read against its ground on the
// window's own pixels.
TEST_P(PreVenda, JanelasDaRetaguardaLegiveis) {
    documento("000201", "000124", 1, {{"000010", 1, 10}}, "2026-12-14");
    documento("000202", "000123", 9, {{"000011", 1, 5}}, "2026-12-14");
    Abrir();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> teclas[] = {{Qt::Key_F9, Qt::NoModifier},
                                                                {Qt::Key_M, Qt::ControlModifier},
                                                                {Qt::Key_E, Qt::ControlModifier},
                                                                {Qt::Key_C, Qt::ControlModifier}};
    for (const auto &[k, m] : teclas) {
        SCOPED_TRACE(QKeySequence(k | m).toString().toStdString());
        bool vista = false;
        NaJanela<QDialog>(vista, [](QDialog &d) {
            EXPECT_EQ(test::TextosIlegiveis(d), std::vector<std::string>{});
            d.reject();
        });
        tecla(k, m);
        EXPECT_TRUE(vista);
    }
}

// Tills sharing a back office draw their DAV numbers from its sequence: never the same number, and the
// first one follows the numbers already given.
TEST_P(PreVenda, NumerosDAVDeDoisCaixasNaoSeRepetem) {
    documento("000013", "000123", 9, {{"000010", 1, 10}}, "2026-12-14", "9000000041");
    test::ModuloTeste outro;
    auto &servidor = bancos_->retaguarda();
    std::vector<std::string> numeros;
    for (int i = 0; i < 2; ++i) {
        numeros.push_back(NovoDAV(*caixa.b.contexto, servidor, "ORÇAMENTO", 10));
        numeros.push_back(NovoDAV(*outro.caixa.b.contexto, servidor, "OS", 20));
    }
    EXPECT_EQ(numeros, (std::vector<std::string>{"9000000042", "9000000043", "9000000044", "9000000045"}));
    EXPECT_EQ(caixa.n("select count(*) from DAV"), 2);
    EXPECT_EQ(outro.caixa.n("select count(*) from DAV"), 2);
}

TEST_P(PreVenda, OrcamentoViraCupomSemTocarNaOrdemDeServicoEVoltaSeCancelado) {
    documento("000013", "000123", 9, {{"000010", 1, 10}, {"000011", 2, 5}}, "2026-12-14", "9000000041");
    documento("000014", "000123", 9, {{"000012", 1, 20}}, "2026-12-14", "9000000042");
    for (const char *os : {"000013", "000014"})
        platform::db::Query(bancos_->retaguarda(),
                            "insert into c000051 (codigo, situacao) values (:c, 'ABERTA')")
            .bind(":c", os)
            .exec();
    caixa.b.Sql("INSERT INTO DAV (CODIGO, NUMERO, ECF, COO, DATA, TITULO, VALOR) VALUES ('9000000041', "
                "'9000000041', 'CX001', '', '2026-12-14', 'ORÇAMENTO', 20)");
    Abrir();
    const auto orcamento = [&](const char *codigo) {
        bool vista = false;
        NaJanela<TfrmOrcamento_Abrir>(vista, [codigo](TfrmOrcamento_Abrir &j) {
            for (int l = 0; l < j.grid->rowCount(); ++l)
                if (j.grid->item(l, 0)->text() == codigo)
                    j.grid->selectRow(l);
            QTest::keyClick(j.grid, Qt::Key_F3);
        });
        tecla(Qt::Key_M, Qt::ControlModifier);
        return vista;
    };
    // A quote's coupon cancelled: the quote is a quote again, the service order untouched.
    ASSERT_TRUE(orcamento("000014"));
    EXPECT_EQ(servidor("select tipo from c000074 where codigo = '000014'"), 10);
    tecla(Qt::Key_Escape); // the payment panel
    s().cancelamento.Cancela_cupom_aberto();
    EXPECT_EQ(servidor("select tipo from c000074 where codigo = '000014'"), 9);
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000014'"), "ABERTA");
    EXPECT_FALSE(s().cupomAberto.importacao);

    ASSERT_TRUE(orcamento("000013"));
    EXPECT_TRUE(viu("Confirma a impressão do cupom para este orçamento?"));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(produtosNoCupom(), (std::vector<std::string>{"ARROZ 5KG", "FEIJAO 1KG"}));
    EXPECT_EQ(v().ClienteDAV, 0);
    EXPECT_EQ(v().VendedorDAV, 123);
    // The quote's customer is the sale's, as a pre-sale's is (once "CONSUMIDOR FINAL", customer 1).
    EXPECT_EQ(s().cupomAberto.consumidor.codigo, "000123");
    EXPECT_EQ(s().cupomAberto.consumidor.nome, "JOSE DA SILVA");
    EXPECT_EQ(v().RefDAV, "DAV9000000041");
    EXPECT_EQ(servidor("select tipo from c000074 where codigo = '000013'"), 10);
    EXPECT_EQ(caixa.texto("select COO_CUPOM_FISCAL from DAV where NUMERO = '9000000041'"),
              s().cupomAberto.numero);
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select COD_CLIENTE from CUPOM where CANCELADO = 0"), 123);
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000013'"), "ABERTA");
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_TRUE(v().RefDAV.empty());
}

TEST_P(PreVenda, ConexaoRecusadaPerguntaDeNovoENaoAbreJanela) {
    auto p = bancos_->Parametros(BancosRetaguarda::kRetaguarda);
    p.senha = "errada";
    p.banco += GetParam() == test::Motor::Firebird ? ".nenhum" : ""; // an embedded file asks no password
    caixa.b.modulo().Conexao_server = std::make_unique<platform::db::Conexao>(p);
    Abrir();
    st.dialogos->respostas = {true, false};
    bool vista = false;
    NaJanela<QDialog>(vista, [](QDialog &d) { d.reject(); });
    tecla(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(vista);
    ASSERT_EQ(st.dialogos->vistos.size(), 2u);
    EXPECT_EQ(st.dialogos->vistos[0].texto,
              "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?");
    st.dialogos->vistos.clear();
    st.dialogos->respostas = {false};
    tecla(Qt::Key_F9);
    ASSERT_EQ(st.dialogos->vistos.size(), 1u);
    EXPECT_TRUE(st.dialogos->vistos[0].texto.starts_with(
        "Erro na conexão com o banco de dados do servidor!\rMensagem: "));
    EXPECT_FALSE(s().cupom.Aberto());
}

ZV_NOS_DOIS_MOTORES(PreVenda);

} // namespace
} // namespace zv::orders
