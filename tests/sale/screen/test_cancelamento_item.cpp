// The supervisor password panel and the cancellation of an item at the sale screen, by the keys a
// cashier and a supervisor press: the printed line, the grid, the recovery rows and the totals.

#include "sale/screen/CaixaCancelamento.h"

#include "devices/SocatPty.h"

#include <QPushButton>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;

// Three items: 001 ARROZ 25,90, 002 ACUCAR 4,50, 003 CAFE MOIDO 15,00.
void tresItens(CaixaCancelamento &c) {
    // Order matters: the tests cancel item 2 by its position, and the total they start from is
    // 25,90 + 4,50 + 15,00 = 45,40.
    c.registrar({"7891000100103", "555", "7000000000006"});
    // A failed ASSERT leaves only this helper, so the calling test would still go on with the
    // wrong number of lines.
    ASSERT_EQ(c.s().grid.RowCount(), 3);
}

TEST(CancelamentoItem, F5CancelaOItem2NaImpressoraNaGradeNaRecuperacaoENosTotais) {
    CaixaCancelamento c;
    tresItens(c);
    c.pedirCancelamento("2");
    EXPECT_EQ(c.display(), "Cancelar: 002 ACUCAR CRISTAL 1,000 x R$ 4,50 = R$ 4,50");
    // An ASSERT, because the Return that follows goes to whichever widget holds the focus;
    // anywhere else it would not be the SIM button that is pressed.
    ASSERT_EQ(c.foco(), c.pc->bt_cancelar_item_sim);
    EXPECT_EQ(c.pc->lb_cancelar_item->text(), "Confirma?");
    c.tecla(Qt::Key_Return);

    EXPECT_NE(c.impresso().find("Item 002 cancelado."), std::string::npos);
    const auto &g = c.s().grid;
    // Three items plus one appended cancellation line. The item's own line at index 1 is not
    // removed: it changes its type and flag in place, and the new line goes to the end at index 3.
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Linha(1).Tipo, kLinhaCancelamento);
    EXPECT_EQ(g.Linha(1).Cancelado, 1);
    const SaleLine &linha = g.Linha(3);
    EXPECT_EQ(linha.Tipo, kLinhaCancelamento);
    EXPECT_EQ(linha.Cancelado, 1);
    EXPECT_EQ(linha.Item, "002");
    // Quantity and total are shown negative, and the item number has four digits here while the
    // line's Item field keeps three.
    EXPECT_EQ(linha.Texto,
              "<FONT color=\"#FF0000\">Cancelamento do Item 0002      -1,000     4,50    -4,50</FONT>");
    EXPECT_EQ(g.Linha(0).Tipo, kLinhaItem);
    EXPECT_EQ(g.Linha(2).Tipo, kLinhaItem);

    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 4);
    // The recovery row of the cancellation is marked by a CODIGO ending in C and by CANCELADO = 1.
    // Its VALOR_TOTAL stays positive, 4.5, unlike the -4,50 of the grid text.
    EXPECT_EQ(
        c.n("select count(*) from CUPOM_ITEM_TEMP where CODIGO like '%C' and CANCELADO = 1 and ITEM = 2 "
            "and COD_PRODUTO = 5 and VALOR_TOTAL = 4.5 and VALOR_DESCONTO = 0"),
        1);
    // The item's first row stays untouched with CANCELADO = 0, so that column alone does not tell
    // whether an item is live: the row ending in C has to be looked for as well.
    EXPECT_EQ(
        c.n("select count(*) from CUPOM_ITEM_TEMP where CODIGO not like '%C' and ITEM = 2 and CANCELADO = 0"),
        1);
    // The suffix ties the two rows together: the cancellation's code is the item's own code with C
    // added.
    EXPECT_EQ(c.texto("select CODIGO from CUPOM_ITEM_TEMP where CODIGO like '%C'"),
              c.texto("select CODIGO from CUPOM_ITEM_TEMP where ITEM = 2 and CANCELADO = 0") + "C");

    // Three items less one, and 45,40 - 4,50 = 40,90.
    EXPECT_EQ(c.s().cupomAberto.quantidadeItens, 2);
    EXPECT_EQ(c.frm->lb_item->text(), "2");
    EXPECT_EQ(c.frm->lb_total->text(), "R$ 40,90");
    EXPECT_TRUE(c.exibiu("ITEM 0002 CANCELADO!"));
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_FALSE(c.frm->pn_cancelar_item->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);

    // A cancelled item keeps its number, so the next one is 004 although only two are live. Its
    // line is the fifth of the grid, and the total goes back to 40,90 + 4,50 = 45,40.
    c.registrar({"555"});
    EXPECT_EQ(c.s().grid.Linha(c.s().grid.RowCount() - 1).Item, "004");
    EXPECT_EQ(c.frm->lb_total->text(), "R$ 45,40");
}

TEST(CancelamentoItem, RecusasDeixamOItemVivo) {
    struct Caso {
        const char *nome;
        const char *numero; // typed after F5 (nullptr: no F5, the refusal comes from the key itself)
        Qt::Key tecla;
        const char *mensagem;
        bool painelAberto;
    };
    // Item 7 does not exist, and an empty field and a letter get the same answer as an unknown
    // number. In the Esc case item 3 is live, so it is the key and not the number that keeps it.
    const Caso casos[] = {
        {"ja cancelado", "2", Qt::Key_Return, "ITEM JÁ CANCELADO!", true},
        {"fora do cupom", "7", Qt::Key_Return, "ITEM NÃO ENCONTRADO!", true},
        {"vazio", "", Qt::Key_Return, "ITEM NÃO ENCONTRADO!", true},
        {"letras nao entram", "x", Qt::Key_Return, "ITEM NÃO ENCONTRADO!", true},
        {"esc", "3", Qt::Key_Escape, "INFORME O PRODUTO...", false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaCancelamento c;
        tresItens(c);
        c.pedirCancelamento("2");
        c.tecla(Qt::Key_Return); // item 2 cancelled
        // The baselines are read after the first cancellation: total 40,90, four grid lines and
        // four recovery rows. A refusal must leave all three as they are.
        const double total = c.s().cupomAberto.total.ToDouble();
        const auto linhas = c.s().grid.RowCount();
        const auto temp = c.n("select count(*) from CUPOM_ITEM_TEMP");

        // The keys are pressed one at a time here because the last one differs between the cases.
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F5);
        ASSERT_EQ(c.foco(), c.pc->ed_cancelar_item);
        c.digita(QString::fromLatin1(caso.numero));
        c.tecla(caso.tecla);
        EXPECT_TRUE(c.exibiu(caso.mensagem));
        EXPECT_EQ(c.frm->pn_cancelar_item->isVisible(), caso.painelAberto);
        if (caso.painelAberto) {
            EXPECT_EQ(c.display(), "CANCELAR ITEM...");
            EXPECT_EQ(c.foco(), c.pc->ed_cancelar_item);
            // The whole text is left selected, so the next digit typed replaces the refused number
            // instead of being added to it.
            EXPECT_EQ(c.pc->ed_cancelar_item->selectedText(), c.pc->ed_cancelar_item->text());
        } else {
            EXPECT_EQ(c.foco(), c.frm->ed_barra);
        }
        EXPECT_EQ(c.s().grid.RowCount(), linhas);
        EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), total);
        EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), temp);
        // Every search released the input it held.
        ASSERT_FALSE(c.t.bloqueio->chamadas.empty());
        EXPECT_FALSE(c.t.bloqueio->chamadas.back());
    }
}

// The printer and the database fail in turn, and either failure must leave the grid, the recovery
// rows and the totals as they were before F5.
TEST(CancelamentoItem, ErroDaImpressoraOuDoBancoNaoCancelaNada) {
    for (const bool impressora : {true, false}) {
        SCOPED_TRACE(impressora ? "impressora" : "banco");
        CaixaCancelamento c;
        tresItens(c);
        if (impressora) {
            // The folders of this path do not exist, so the port cannot be opened. It is set after
            // the three items so that they register normally.
            c.t.b.contexto->principal.PortaImpressora = c.t.b.pasta() + "/nao/existe/impressora.txt";
        } else {
            // The exception comes first because the trigger names it. The trigger refuses any
            // insert into the recovery table, so it too has to wait until the items are in.
            c.t.b.Sql("CREATE EXCEPTION E_CANC 'cancelamento recusado'");
            c.t.b.Sql(
                "CREATE TRIGGER T_CANC FOR CUPOM_ITEM_TEMP BEFORE INSERT AS BEGIN EXCEPTION E_CANC; END");
        }
        c.pedirCancelamento("2");
        c.tecla(Qt::Key_Return);
        EXPECT_TRUE(c.exibiu(impressora ? "Erro na impressora" : "cancelamento recusado"));
        EXPECT_EQ(c.s().grid.RowCount(), 3);
        EXPECT_EQ(c.s().grid.Linha(1).Tipo, kLinhaItem);
        EXPECT_EQ(c.s().grid.Linha(1).Cancelado, 0);
        EXPECT_EQ(c.s().cupomAberto.quantidadeItens, 3);
        EXPECT_EQ(c.frm->lb_total->text(), "R$ 45,40");
        EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP where CANCELADO = 1"), 0);
        EXPECT_EQ(c.foco(), c.frm->ed_barra);
    }
}

// The grid still holds lines after the only item is cancelled, so F5 has to judge by live items
// and not by an empty grid.
TEST(CancelamentoItem, SemItensVivos) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.pedirCancelamento("1");
    c.tecla(Qt::Key_Return);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F5);
    EXPECT_EQ(c.display(), "NÃO EXISTEM ITENS LANÇADOS!");
    EXPECT_FALSE(c.frm->pn_cancelar_item->isVisible());
}

TEST(CancelamentoItem, SupervisorRecusadoEscENivel4) {
    CaixaCancelamento c;
    // With this set, SIM opens the password panel; in the tests above SIM cancels at once.
    c.t.b.v().AutorizaCancItem = true;
    tresItens(c);
    c.pedirCancelamento("2");
    c.tecla(Qt::Key_Return); // SIM
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Cancelar Item");
    EXPECT_EQ(c.foco(), c.pc->ed_senha);
    EXPECT_EQ(c.display(), "SENHA/CARTÃO DE CANCELAMENTO...");
    EXPECT_EQ(c.pc->ed_senha->echoMode(), QLineEdit::Password);

    // A refused password keeps the panel open with an emptied, focused field, so the next attempt
    // starts from nothing, and the typed text must not reach the display log.
    c.senha(test::kSenhaCaixa); // level 1
    EXPECT_TRUE(c.exibiu("NÃO AUTORIZADO!"));
    EXPECT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.foco(), c.pc->ed_senha);
    EXPECT_TRUE(c.pc->ed_senha->text().isEmpty());
    EXPECT_EQ(c.t.pausa->pausas.back(), 1500);
    EXPECT_EQ(c.s().grid.RowCount(), 3);
    EXPECT_EQ(c.t.DisplayLog().find(test::kSenhaCaixa), std::string::npos);

    // Menu keys do nothing while the panel is open; the focus stays in the password.
    c.tecla(Qt::Key_F5);
    c.tecla(Qt::Key_F3);
    EXPECT_FALSE(c.pf->isVisible());
    // Focus moved by code is sent back too, so a scanned product cannot land in the bar code field
    // while the password is awaited.
    c.frm->ed_barra->setFocus();
    EXPECT_EQ(c.foco(), c.pc->ed_senha);

    // One Esc drops the whole request: both panels close and item 2 stays live.
    c.tecla(Qt::Key_Escape);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_FALSE(c.frm->pn_cancelar_item->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.s().grid.RowCount(), 3);
    EXPECT_EQ(c.s().cupomAberto.quantidadeItens, 3);

    // Cleared first, so that the manager's code found below can only come from the password
    // accepted in this second attempt.
    c.s().modulo().CodSupervisor = 0;
    c.pedirCancelamento("2");
    c.tecla(Qt::Key_Return); // SIM
    c.senha(test::kSenhaGerente);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.s().grid.RowCount(), 4);
    EXPECT_EQ(c.s().cupomAberto.quantidadeItens, 2);
    EXPECT_EQ(c.s().modulo().CodSupervisor, test::kCodigoGerente);
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.frm->MenuAtivo(), "pop_principal");
}

// The drawer opens after the supervisor's password on a till with one (GAVETA_TIPO 1); a till without a
// drawer says so at once, without a password, and sends nothing.
TEST(PainelSenha, GavetaPedeSenhaEAbreSoComGavetaTipo1) {
    CaixaCancelamento c;
    // The program writes to one end of the pseudo-terminal and the test reads the other, which
    // shows the bytes really sent to the drawer.
    test::SocatPty pty(c.t.b.pasta());
    ASSERT_TRUE(pty.Pronto());
    test::ExtremoPty gaveta(pty.PortaTeste());
    c.t.b.contexto->principal.PortaGaveta = pty.PortaPrograma();
    c.t.b.Sql("UPDATE PARAMETROS SET IMPRESSORA_MODELO = 'BEMATECH'");
    for (const int tipo : {1, 0}) {
        SCOPED_TRACE(tipo);
        // The type changes while the screen stays open, so the key press has to act on the current
        // value of the table.
        c.t.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = " + std::to_string(tipo));
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_G, Qt::ControlModifier);
        if (tipo == 1) {
            ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
            EXPECT_EQ(c.pc->lb_cancelar->text(), "Abrir Gaveta");
            EXPECT_EQ(c.display(), "SENHA/CARTÃO GERENTE...");
            c.senha(test::kSenhaGerente);
        } else {
            EXPECT_TRUE(c.exibiu("GAVETA NÃO CONFIGURADA NESTE CAIXA"));
        }
        EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
        // Two bytes arrive with type 1 and none with type 0, so the message on the display is not
        // enough to pass.
        EXPECT_EQ(gaveta.Ler(tipo == 1 ? 2000 : 200), tipo == 1 ? std::string("\x1B\x76", 2) : std::string());
        EXPECT_EQ(c.display(), "                                    C A I X A    L I V R E");
        EXPECT_EQ(c.foco(), c.frm->ed_barra);
    }
}

} // namespace
} // namespace zv::sale
