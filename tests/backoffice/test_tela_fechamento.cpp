// The till and operator closing as the cashier and supervisor reach it: Ctrl+F / Ctrl+Shift+F on the sale
// screen, the closing window's keys, the blind count, the rows written, the reports printed, and the
// end of the sale screen afterwards.

#include "TelaFechamentoTeste.h"

#include "app/DANFCe.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/ui/GuardaJanelas.h"

#include <QDateTimeEdit>
#include <QScreen>

#include <map>
#include <set>

namespace zv::backoffice {
namespace {

using namespace teste;
using test::Digita;
using test::Tecla;

// Follows one closing from the sale screen to its end: the data is prepared first, the keys are
// pressed inside the closing window, and the database, PDFs, files and program state are checked
// after the window has gone.
TEST(TelaFechamento, CtrlFF2ClosesTheTillRecordsItOncePrintsTheCopiesAndEndsTheScreen) {
    TelaFechamento c;
    // The 120 received less the 20 of change is the 100,00 expected in the summary; with the 50 on
    // the card the total is 150,00.
    c.cupom("CUP1", "DINHEIRO", 0, 120, 20);
    c.cupom("CUP2", "CARTAO DEBITO", 3, 50);
    c.parametros("QTD_VIAS_FECHAMENTO = 2, MODULO_NUMPED = 9, MODULO_ATIVADO = 0");
    // A second till with its own order number, 7, so that a reset reaching beyond this till's row
    // would show.
    c.t.b.Sql(test::linhaParametros(c.caixa + 1));
    c.t.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 7 WHERE COD_CAIXA = " + std::to_string(c.caixa + 1));
    auto &ctx = *c.t.b.contexto;
    ctx.modulo.ImpFechamento = true;
    ctx.modulo.ModuloAtivo = true;
    // The order program's folders: their files go, the folders stay.
    const std::string modulo = platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "zorvana_module");
    fs::create_directories(modulo + "/Comandos/sub");
    // Files at two depths and one beside the Comandos folder, to show that the clearing goes into
    // subfolders and also takes Peds.txt.
    std::ofstream(modulo + "/Comandos/cmd1.txt") << "8";
    std::ofstream(modulo + "/Comandos/sub/cmd2.txt") << "8";
    std::ofstream(modulo + "/Peds.txt") << "1";
    c.abrir();
    std::vector<std::string> linhas;
    // The handler has to be in place before Ctrl+F is sent, since the window is worked from inside
    // it and janela.feito is checked right after the key.
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        EXPECT_EQ(w.windowTitle(), "Caixa - Fechamento");
        EXPECT_EQ(w.pnTitulo->text(), "Fechamento do CAIXA");
        EXPECT_EQ(w.btfechar->text(), "F2 Fechar Caixa");
        EXPECT_FALSE(w.ed_operador->isVisible());
        // The rows are copied while the window is open and before F2, as the handler's window is
        // not at hand for the checks that follow.
        linhas = c.rotulos(w);
        Tecla(Qt::Key_F2);
        w.F1Click(); // a second F2 once the closing is done: nothing more
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    EXPECT_TRUE(Contem(linhas, "DINHEIRO (+)|(1) 100,00")) << ::testing::PrintToString(linhas);
    EXPECT_TRUE(Contem(linhas, "Total|150,00")) << ::testing::PrintToString(linhas);

    // Both till rows, the ones without a PARNOM, must be closed and carry their dates; the row
    // named 'X' checked next must stay as it was.
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE PARNOM IS NULL AND CAIXA_SITUACAO = 'FECHADO' AND "
                    "FECHAMENTO IS NOT NULL AND CAIXA_DATA_MOVTO IS NOT NULL"),
              2);
    EXPECT_EQ(c.t.texto("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM = 'X'"), "ABERTO");
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 1);
    // The sequence holds the next number to use: this closing takes 4 and leaves 5 behind.
    EXPECT_EQ(c.t.n("SELECT CODIGO FROM FECHAMENTOS"), 4);
    // Amounts are compared as whole cents, so 100.00 becomes 10000 and no decimal formatting
    // enters the comparison.
    EXPECT_EQ(c.t.n("SELECT CAST(F_DINHEIRO * 100 AS INTEGER) FROM FECHAMENTOS"), 10000);
    EXPECT_EQ(c.t.n("SELECT CAST(F_CART_DEB * 100 AS INTEGER) FROM FECHAMENTOS"), 5000);
    EXPECT_EQ(c.t.n("SELECT FECHAMENTO FROM SEQUENCIA"), 5);
    // Only this till's order counters start again.
    EXPECT_EQ(c.t.n("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = " + std::to_string(c.caixa)), 1);
    EXPECT_EQ(c.t.n("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = " + std::to_string(c.caixa + 1)),
              7);
    // Two copies of the closing report, each with the summary's rows.
    ASSERT_EQ(c.t.vias.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string texto = c.pdf(i);
        for (const char *s : {"Fechamento de Caixa", "Vendas - Formas de Pagamento", "DINHEIRO (+)",
                              "(1) 100,00", "TOTAL EM DINHEIRO", "Operador: MARIA"})
            EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
        // Bold marks belong to the report's formatting and must not come out as printed text.
        EXPECT_EQ(texto.find("<b>"), std::string::npos) << texto;
    }
    EXPECT_FALSE(fs::exists(modulo + "/Comandos/cmd1.txt"));
    EXPECT_FALSE(fs::exists(modulo + "/Comandos/sub/cmd2.txt"));
    EXPECT_TRUE(fs::is_directory(modulo + "/Comandos/sub"));
    EXPECT_FALSE(fs::exists(modulo + "/Peds.txt"));
    EXPECT_FALSE(ctx.principal.CaixaAberto);
    // SOLICITA_DES 1: the program ends without the power-off question.
    EXPECT_FALSE(c.t.viu("Deseja desligar o computador?"));
    EXPECT_EQ(c.encerrado, 1);
    // The sale screen ends; the main window brings the login back.
    EXPECT_TRUE(ctx.principal.FechamentoConcluido);
    EXPECT_FALSE(c.frm->isVisible());
}

// No key opens the closing here: the old opening date alone makes the sale screen bring it up,
// after telling the operator why.
TEST(TelaFechamento, ATillLeftOpenSinceYesterdayIsClosedAtTheScreensStart) {
    TelaFechamento c;
    // One day and one minute before the fixed clock, so the opening falls on an earlier date
    // whatever the time of day.
    c.t.b.contexto->principal.DataAbertura = test::RelogioFixo{}.agora.addDays(-1).addSecs(-60);
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    AoAbrir<TfrmCaixa_Fechamento> janela([](TfrmCaixa_Fechamento &w) {
        EXPECT_EQ(w.pnTitulo->text(), "Fechamento do CAIXA");
        Tecla(Qt::Key_F2);
    });
    c.abrir(false);
    // The window comes up from the event loop some time after the sale screen, so the loop lets
    // events run for up to two seconds (200 waits of 10 ms).
    for (int i = 0; i < 200 && !janela.feito; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(janela.feito);
    // front() on an empty list is undefined, so the test must stop here if no dialog was seen.
    ASSERT_FALSE(c.dialogos->vistos.empty());
    EXPECT_EQ(c.dialogos->vistos.front().texto,
              "O caixa do dia anterior não foi fechado, favor realizar o fechamento.");
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 1);
    EXPECT_FALSE(c.frm->isVisible());
}

// A database trigger makes the first recording fail; with the trigger dropped, a second F2 in the
// same window has to succeed. This shows that the failed attempt left nothing behind that blocks
// or doubles the next one.
TEST(TelaFechamento, AFailureWhileRecordingKeepsTheTillOpenAndASecondF2RecordsOnce) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    // The exception has to exist before the trigger that raises it. Its text, 'disco cheio', is
    // looked for later in the operator's message.
    c.t.b.Sql("CREATE EXCEPTION E_FALHA_TESTE 'disco cheio'");
    c.t.b.Sql(
        "CREATE TRIGGER T_FALHA_TESTE FOR FECHAMENTOS BEFORE INSERT AS BEGIN EXCEPTION E_FALHA_TESTE; END");
    c.abrir();
    bool abertaAposFalha = false;
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        Tecla(Qt::Key_F2);
        // Kept in a variable because the second F2 closes the window, and its state after the
        // failure could not be read afterwards.
        abertaAposFalha = w.isVisible();
        EXPECT_EQ(c.t.texto("SELECT MIN(CAIXA_SITUACAO) FROM CONFIG"), "ABERTO");
        EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
        // The number 4 is still free, so the failed attempt did not use up a closing number.
        EXPECT_EQ(c.t.n("SELECT FECHAMENTO FROM SEQUENCIA"), 4);
        c.t.b.Sql("DROP TRIGGER T_FALHA_TESTE");
        Tecla(Qt::Key_F2);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    EXPECT_TRUE(abertaAposFalha);
    bool mostrouErro = false;
    // Other messages may be in the list, so one is enough, but that one must hold both the fixed
    // opening and the database's own reason.
    for (const auto &m : c.t.mensagens())
        mostrouErro |=
            m.starts_with("Erro ao gravar fechamento: ") && m.find("disco cheio") != std::string::npos;
    EXPECT_TRUE(mostrouErro) << ::testing::PrintToString(c.t.mensagens());
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 1);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 2);
    // Two F2 presses, two requests: the retry asks for the supervisor again instead of reusing the
    // first answer.
    EXPECT_EQ(c.janelas->pedidos, 2);
}

// Two operators start from the same period date, and closing as MARIA, code 3, must move hers and
// leave JOAO's, code 4, alone. The till's own rows and closing records must not change.
TEST(TelaFechamento, OperatorClosingMovesOnlyTheOperatorsPeriodAndLeituraXPrintsOnce) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.t.b.Sql("INSERT INTO ADM (CODIGO, INFO1) VALUES (4, 'JOAO')");
    c.t.b.Sql("UPDATE ADM SET DATA_USUARIO = '2026-01-01 08:00:00'");
    c.abrir();
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        EXPECT_EQ(w.pnTitulo->text(), "Fechamento do OPERADOR");
        EXPECT_EQ(w.btfechar->text(), "F2 Fechar Operador");
        EXPECT_TRUE(w.ed_operador->isVisible());
        EXPECT_EQ(w.ed_operador->text(), "MARIA");
        QTest::mouseClick(w.btnImpirmir, Qt::LeftButton);
        Tecla(Qt::Key_F2);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(janela.feito);
    // One copy from the button, and F2 adds none, since printing at closing is not switched on in
    // this test.
    ASSERT_EQ(c.t.vias.size(), 1u);
    EXPECT_NE(c.pdf(0).find("Leitura X de operador"), std::string::npos) << c.pdf(0);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM ADM WHERE CODIGO = 3 AND DATA_USUARIO > '2026-01-02'"), 1);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM ADM WHERE CODIGO = 4 AND DATA_USUARIO = '2026-01-01 08:00:00'"), 1);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 0);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
    EXPECT_FALSE(c.t.b.contexto->principal.CaixaAberto);
    // Unlike the till closing, the operator closing takes the sale screen away without ending the
    // program.
    EXPECT_EQ(c.encerrado, 0);
    EXPECT_FALSE(c.frm->isVisible());
}

// With printing at closing switched on, a report that cannot be loaded must stop the closing
// before anything is recorded, so the till is not left closed without its report.
TEST(TelaFechamento, AMissingReportTemplateIsToldAndClosesNothing) {
    TelaFechamento c;
    fs::remove(platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report/FechamentoPDV.fr3"));
    c.t.b.contexto->modulo.ImpFechamento = true;
    c.abrir();
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        QTest::mouseClick(w.btnImpirmir, Qt::LeftButton);
        Tecla(Qt::Key_F2);
        EXPECT_TRUE(w.isVisible());
        // Nothing was closed, so the window is still open and the handler has to leave it before
        // Ctrl+F can return.
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    EXPECT_TRUE(c.t.viu("FechamentoPDV.fr3"));
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 0);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
    EXPECT_TRUE(c.t.b.contexto->principal.CaixaAberto);
}

// Choosing a period hides the closing button, but F2 can still be pressed, so the key is tried as
// well to show that it is refused too.
TEST(TelaFechamento, AnotherPeriodCanBeViewedButNotClosed) {
    TelaFechamento c;
    c.abrir();
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        QTest::mouseClick(w.btnselecionar_periodo, Qt::LeftButton);
        EXPECT_TRUE(w.gb_periodo->isVisible());
        EXPECT_FALSE(w.btfechar->isVisible());
        QTest::mouseClick(w.btnfiltrar_periodo, Qt::LeftButton);
        // Filtering widens the chosen dates to whole days, from 00:00:00 to 23:59:59, so sales at
        // any hour of the first and last day are included.
        EXPECT_EQ(w.InicioPeriodo.time(), QTime(0, 0, 0));
        EXPECT_EQ(w.FimPeriodo.time(), QTime(23, 59, 59));
        Tecla(Qt::Key_F2);
        EXPECT_TRUE(w.isVisible());
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    EXPECT_EQ(c.janelas->pedidos, 1); // the period's supervisor only
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 0);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
    EXPECT_TRUE(c.frm->isVisible());
}

TEST(TelaFechamento, PowerOffRunsTheConfiguredCommandByItsArguments) {
    TelaFechamento c;
    c.parametros("SOLICITA_DES = 0, TIPO_Z = 2");
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.abrir();
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        // isVisibleTo ignores whether the window itself is on screen, so false means that the grid
        // is hidden inside it.
        EXPECT_FALSE(w.GridFechamento->isVisibleTo(&w)); // TIPO_Z 2: closed blind
        Tecla(Qt::Key_F2);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    EXPECT_TRUE(c.t.viu("Procedimento concluído com sucesso!"));
    EXPECT_TRUE(c.t.viu("Deseja desligar o computador?"));
    // A bar follows each argument, so "agora mesmo" between two bars shows that an argument with a
    // space arrived whole and was not split in two.
    EXPECT_EQ(c.lerDesligou(), "-h|agora mesmo|");
    EXPECT_EQ(c.encerrado, 1);
    // The blind mode stores the same record.
    EXPECT_EQ(c.t.n("SELECT CAST(F_DINHEIRO * 100 AS INTEGER) FROM FECHAMENTOS"), 3000);
}

// The count typed before the closing is compared with the computed cash, and the difference
// appears as rows in the summary. A sale of 100 is used for both cases.
TEST(TelaFechamento, BlindCountListsTheDivergencesOfThisSummaryOnly) {
    struct Caso {
        const char *dinheiro;
        std::vector<std::string> esperadas; // rows after "Divergencias"
    };
    // 90,00 counted against 100,00 sold gives 90 - 100 = -10,00; an exact count, typed without
    // decimals, must leave the section empty.
    const Caso casos[] = {
        {"90,00", {"Dinheiro R$ |-10,00"}},
        {"100", {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dinheiro);
        // A new fixture for each case, so no count or sale from the case before can enter this
        // summary.
        TelaFechamento c;
        c.parametros("TIPO_Z = 3, IMP_PRODUTOS = 0");
        c.cupom("CUP1", "DINHEIRO", 0, 100);
        c.abrir();
        // A point is refused, naming the field, and nothing is set; then the count with a comma.
        AoAbrir<Tfrm_conf> conf([&](Tfrm_conf &w) {
            EXPECT_EQ(w.windowTitle(), "Conferencia de Valores");
            // Selecting the content first makes the typed digits replace it instead of being added
            // to it.
            w.edit_dinheiro->selectAll();
            Digita("12.5");
            QTest::mouseClick(w.btn_gravar, Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            // The refused amount must leave no partial result, and the window stays open for the
            // correction.
            EXPECT_FALSE(w.DivergenciaFechamento.has_value());
            // The click on the button may have taken the keyboard away, so the field is focused
            // and selected again before typing.
            w.edit_dinheiro->setFocus();
            w.edit_dinheiro->selectAll();
            Digita(caso.dinheiro);
            QTest::mouseClick(w.btn_gravar, Qt::LeftButton);
        });
        std::vector<std::string> linhas;
        AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
            linhas = c.rotulos(w);
            Tecla(Qt::Key_Escape);
        });
        // One key goes through both windows: the count first, then the closing. Both handlers
        // therefore have to be registered before it is sent.
        Tecla(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(janela.feito);
        ASSERT_TRUE(conf.feito);
        EXPECT_TRUE(c.t.viu("\"12.5\" não é um valor válido em Dinheiro"));
        // Rows read as "label|value". The section starts after its title row and ends at the blank
        // row "|", and the rows between the two are compared whole, so an unexpected divergence
        // also fails.
        const auto i = std::find(linhas.begin(), linhas.end(), "Divergencias|");
        ASSERT_NE(i, linhas.end()) << ::testing::PrintToString(linhas);
        const auto fim = std::find(i + 1, linhas.end(), "|");
        EXPECT_EQ(std::vector<std::string>(i + 1, fim), caso.esperadas);
    }
}

// Runs two closings on the same sale screen, the first with a recorded count and the second with a
// cancelled one. The second summary must not show the divergence left by the first.
TEST(TelaFechamento, BlindCountCancelledListsNoDivergenceOfAnEarlierCount) {
    TelaFechamento c;
    c.parametros("TIPO_Z = 3, IMP_PRODUTOS = 0");
    c.cupom("CUP1", "DINHEIRO", 0, 100);
    c.abrir();
    for (const char *passo : {"gravar", "cancelar"}) {
        SCOPED_TRACE(passo);
        AoAbrir<Tfrm_conf> conf([&](Tfrm_conf &w) {
            if (std::string(passo) == "gravar") {
                w.edit_dinheiro->setText("50");
                QTest::mouseClick(w.btn_gravar, Qt::LeftButton);
            } else {
                QTest::mouseClick(w.btn_cancelar, Qt::LeftButton);
            }
        });
        std::vector<std::string> linhas;
        AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
            linhas = c.rotulos(w);
            // Leaving with Escape keeps the till open, so the next pass can start a closing again.
            Tecla(Qt::Key_Escape);
        });
        Tecla(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(conf.feito);
        // The first pass counts 50 against a sale of 100, hence -50,00; the same row must be
        // missing when the count is cancelled.
        const bool listou = Contem(linhas, "Dinheiro R$ |-50,00");
        EXPECT_EQ(listou, std::string(passo) == "gravar") << ::testing::PrintToString(linhas);
        // The next Ctrl+F goes to whatever window has the keyboard, so the sale screen must be
        // active again, with its item field focused, before the next pass.
        QApplication::setActiveWindow(c.frm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.frm.get()));
        c.frm->ed_barra->setFocus();
    }
}

// On a kiosk session without a window manager: the closing covers the screen with the keyboard on it, a
// till without a printer keeps the "Leitura X" as a PDF and says where, and the keyboard comes back to
// the sale screen's item field when the window closes.
TEST(TelaFechamento, WithoutAWindowManagerTheClosingCoversTheScreenAndGivesTheKeysBack) {
    platform::ui::GuardaJanelas::Instalar();
    // Takes the guard away when the test ends, even on an early return from an ASSERT, so later
    // tests run without it. It relies on Instalar giving back the instance already installed, and
    // being declared before the fixture it is destroyed after it.
    struct Remover {
        ~Remover() { delete &platform::ui::GuardaJanelas::Instalar(); }
    } remover;
    TelaFechamento c;
    c.abrir();
    RegistrarJanelasCaixa({}, [&c] { ++c.encerrado; }); // the program's own destination
    const bool semImpressora = platform::report::noPrinter({});
    const std::string pastaPdf = app::PastaPDF();
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        EXPECT_EQ(w.geometry(), w.screen()->geometry());
        EXPECT_TRUE(w.isActiveWindow());
        EXPECT_TRUE(w.pnTitulo->isVisible());
        if (semImpressora) {
            QTest::mouseClick(w.btnImpirmir, Qt::LeftButton);
            // The file's name is not known here, so the text is matched up to the folder.
            EXPECT_TRUE(c.t.viu("Sem impressora. O relatório \"Leitura X de Caixa\" foi gravado em PDF:\n" +
                                pastaPdf))
                << ::testing::PrintToString(c.t.mensagens());
            // The message took the keyboard for itself, and with no window manager to hand it back
            // the closing window has to regain it.
            EXPECT_TRUE(w.isActiveWindow());
        }
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    if (semImpressora) {
        int pdfs = 0;
        for (const auto &f : fs::directory_iterator(pastaPdf)) {
            // The folder may hold other reports, so the count is limited to the "LeituraX_" files:
            // one click, one file.
            if (!f.path().filename().string().starts_with("LeituraX_"))
                continue;
            ++pdfs;
            EXPECT_NE(test::PdfTexto(f.path().string()).find("Leitura X de Caixa"), std::string::npos);
        }
        EXPECT_EQ(pdfs, 1);
    }
    // The sale screen becomes active through the event loop after the closing window has gone, so
    // up to one second is allowed for it.
    for (int i = 0; i < 100 && !c.frm->isActiveWindow(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(c.frm->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), c.frm->ed_barra);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
}

// Waits for what a button's key starts: the button flashes before it acts.
bool Espera(const std::function<bool()> &condicao) {
    // Gives up after about three seconds (300 waits of 10 ms); a condition that already holds
    // returns without waiting.
    for (int i = 0; i < 300 && !condicao(); ++i)
        QTest::qWait(10);
    // Asked once more, so a condition met during the last wait still counts. As it is evaluated
    // repeatedly, the condition must not change anything.
    return condicao();
}

// Without a mouse: every button of the closing on the key its caption shows, Tab leaving the grids for the
// buttons, the period chosen with Enter; and a till without a printer keeps the "Leitura X" and the closing
// report as PDF files, named on the screen.
TEST(TelaFechamento, EveryButtonOnItsKeyAndWithoutAPrinterTheReportsAreKeptAsPdf) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.t.b.contexto->modulo.ImpFechamento = true;
    c.abrir();
    RegistrarJanelasCaixa({}, [&c] { ++c.encerrado; }); // the program's own destination
    const bool semImpressora = platform::report::noPrinter({});
    const std::string pastaPdf = app::PastaPDF();
    const auto semPdf = "Sem impressora. O relatório \"";
    AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
        // A key that fails leaves no window open behind the test.
        struct Fechar {
            TfrmCaixa_Fechamento &w;
            // An ASSERT inside the handler returns from the handler alone, which would leave the
            // window open and Ctrl+F waiting for it; this destructor runs on that path too.
            ~Fechar() {
                if (w.isVisible())
                    w.reject();
            }
        } fechar{w};
        struct Botao {
            QPushButton *botao;
            const char *legenda;
            Qt::Key tecla;
        };
        // text() returns the caption as it was set, so the mnemonic's ampersand in "&Sair" is part
        // of the expected text.
        const Botao botoes[] = {
            {w.btnImpirmir, "F3 Leitura X", Qt::Key_F3},
            {w.btnFechamento, "F4 Fechamento", Qt::Key_F4},
            {w.btn245800, "F5 Outros", Qt::Key_F5},
            {w.btn2477aas, "F6 Formas Pagto.", Qt::Key_F6},
            {w.btnselecionar_periodo, "F7 Selecionar outro período...", Qt::Key_F7},
            {w.btfechar, "F2 Fechar Caixa", Qt::Key_F2},
            {w.AdvGlowButton4, "ESC | &Sair", Qt::Key_Escape},
        };
        for (const auto &b : botoes)
            EXPECT_EQ(b.botao->text().toStdString(), b.legenda);
        // The tabs, each with the keyboard in its grid.
        const std::pair<Qt::Key, QTableWidget *> abas[] = {
            {Qt::Key_F5, w.grid_outros}, {Qt::Key_F6, w.grid_forma}, {Qt::Key_F4, w.GridFechamento}};
        // The order ends on F4, which leaves the keyboard in GridFechamento, the grid where the
        // walk with Tab begins.
        for (const auto &[tecla, grade] : abas) {
            Tecla(tecla);
            EXPECT_TRUE(Espera([&] { return test::Foco() == grade; })) << tecla;
            EXPECT_TRUE(grade->isVisible());
        }
        // Tab reaches every button from the grid, and never a read-only field.
        std::set<QWidget *> alcancados;
        // Twenty steps for seven buttons, enough to pass the grid and the other fields on the way.
        // The set keeps each widget once, however often Tab comes back to it.
        for (int i = 0; i < 20; ++i) {
            Tecla(Qt::Key_Tab);
            alcancados.insert(test::Foco());
        }
        for (const auto &b : botoes)
            EXPECT_TRUE(alcancados.count(b.botao)) << b.legenda;
        // The casts give both fields the one pointer type that the braced list needs.
        for (QWidget *campo : {static_cast<QWidget *>(w.ed_data), static_cast<QWidget *>(w.ed_ecf)})
            EXPECT_FALSE(alcancados.count(campo));
        if (semImpressora) {
            Tecla(Qt::Key_F3);
            EXPECT_TRUE(Espera([&] {
                return c.t.viu(semPdf + std::string("Leitura X de Caixa\" foi gravado em PDF:\n") + pastaPdf);
            })) << ::testing::PrintToString(c.t.mensagens());
        }
        // Another period: after the supervisor, the dates with Enter; it can be viewed, never closed.
        Tecla(Qt::Key_F7);
        ASSERT_TRUE(Espera([&] { return w.gb_periodo->isVisible(); }));
        EXPECT_EQ(test::Foco(), w.dtp_inicio);
        EXPECT_EQ(w.btnfiltrar_periodo->text(), "F9 Filtrar");
        Tecla(Qt::Key_Return);
        EXPECT_EQ(test::Foco(), w.dtp_final);
        // Cleared so that the midnight checked next can come from nothing but this second Enter,
        // which applies the filter.
        w.InicioPeriodo = {};
        Tecla(Qt::Key_Return);
        EXPECT_EQ(w.InicioPeriodo.time(), QTime(0, 0, 0));
        EXPECT_EQ(test::Foco(), w.GridFechamento);
        EXPECT_FALSE(w.btfechar->isVisible());
        Tecla(Qt::Key_Escape);
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);
    // Visiting the tabs, printing and viewing another period must not have recorded a closing; the
    // second window below records the single one.
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);

    QApplication::setActiveWindow(c.frm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.frm.get()));
    c.frm->ed_barra->setFocus();
    AoAbrir<TfrmCaixa_Fechamento> fechar([&](TfrmCaixa_Fechamento &w) {
        Tecla(Qt::Key_F2);
        // If F2 did not close it, the window is dismissed so the test can go on, and the count of
        // records below reports the failure.
        if (w.isVisible())
            w.reject();
    });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(fechar.feito);
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 1);
    // Placed after the key and database checks, so these also run on a machine with a printer and
    // just the PDF checks are skipped.
    if (!semImpressora)
        GTEST_SKIP() << "a printer is installed: the reports went to it";
    EXPECT_TRUE(c.t.viu(semPdf + std::string("Fechamento de Caixa\" foi gravado em PDF:\n") + pastaPdf))
        << ::testing::PrintToString(c.t.mensagens());
    std::map<std::string, int> pdfs;
    for (const auto &f : fs::directory_iterator(pastaPdf)) {
        const std::string nome = f.path().filename().string();
        // The part before the first underscore is the report's kind: "LeituraX_..." gives
        // "LeituraX". It also decides which title the PDF must contain.
        const std::string tipo = nome.substr(0, nome.find('_'));
        ++pdfs[tipo];
        EXPECT_NE(test::PdfTexto(f.path().string())
                      .find(tipo == "LeituraX" ? "Leitura X de Caixa" : "Fechamento de Caixa"),
                  std::string::npos)
            << nome;
    }
    // Comparing the whole map shows one file of each kind and no file of another kind in the
    // folder.
    EXPECT_EQ(pdfs, (std::map<std::string, int>{{"Fechamento", 1}, {"LeituraX", 1}}));
}

// Blind count: Enter moves from amount to amount and never records the count with the others untyped;
// and until a count is recorded the closing window's payment tab shows no computed total either.
TEST(TelaFechamento, BlindCountEnterMovesOnAndTheTotalsWaitForTheCount) {
    TelaFechamento c;
    c.parametros("TIPO_Z = 3, IMP_PRODUTOS = 0");
    c.cupom("CUP1", "DINHEIRO", 0, 100);
    c.abrir();
    // The cancelled pass has to come first, while no count has been recorded on this till; the
    // second pass then records one.
    for (const bool gravar : {false, true}) {
        SCOPED_TRACE(gravar);
        AoAbrir<Tfrm_conf> conf([&](Tfrm_conf &w) {
            w.edit_dinheiro->setFocus();
            w.edit_dinheiro->selectAll();
            Digita("100,00");
            Tecla(Qt::Key_Return);
            EXPECT_TRUE(w.isVisible());
            EXPECT_FALSE(w.DivergenciaFechamento.has_value());
            EXPECT_EQ(QApplication::focusWidget(), w.edit_CartCred);
            QTest::mouseClick(gravar ? w.btn_gravar : w.btn_cancelar, Qt::LeftButton);
        });
        // Starts at -1, which no row count can be, so a window that was not reached is not
        // mistaken for an empty tab.
        int formas = -1;
        AoAbrir<TfrmCaixa_Fechamento> janela([&](TfrmCaixa_Fechamento &w) {
            formas = w.grid_forma->rowCount();
            Tecla(Qt::Key_Escape);
        });
        Tecla(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(conf.feito);
        ASSERT_TRUE(janela.feito);
        // Cash is the sole payment form sold, so a recorded count shows one row and a cancelled
        // one shows none.
        EXPECT_EQ(formas, gravar ? 1 : 0);
        QApplication::setActiveWindow(c.frm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.frm.get()));
        c.frm->ed_barra->setFocus();
    }
}

} // namespace
} // namespace zv::backoffice
