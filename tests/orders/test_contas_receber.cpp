// The receivables browser, its pickers, the bank receipt window and the amount in words.

#include "ContrasteTela.h"
#include "ReceberTeste.h"
#include "RetaguardaMotores.h"

#include "app/DadosDemonstracao.h"
#include "orders/ContasReceber.h"
#include "orders/Extenso.h"
#include "orders/RetaguardaDemonstracao.h"
#include "orders/frmContasreceber_banco.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmloc_contacorrente.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace zv::orders {
namespace {

using test::InserirTitulo;
using test::ReceberTeste;

// Tests the receivables from the inside out: first the amount in words and the pure calculations
// on title structs, which need no database, then the windows, driven by keys and clicks against a
// real back office. The calculations count money in whole cents, while the rows inserted into the
// database are given in reais, so 100 there is 10000 in a TituloReceber. The Receber tests run on
// two engines through the macro at the end; BuscaCliente brings its own pair, because its Firebird
// side is the seeded demonstration. Window tests work with a fixed day where interest or due dates
// matter.
TEST(Extenso, TabelaDeValores) {
    struct Caso {
        double valor;
        const char *texto;
    };
    // Texts are compared character by character, including the comma before "e" and the two spaces
    // in "Um Mil,  e Um Reais.". Singular and plural are chosen separately for reais and centavos.
    // Zero is inside the range yet gives an empty text, without a warning.
    const Caso casos[] = {
        {0.01, "Um Centavo."},
        {0.50, "Cinquenta Centavos."},
        {1.00, "Um Real."},
        {1.01, "Um Real, e Um Centavo."},
        {21.00, "Vinte e Um Reais."},
        {100.00, "Cem Reais."},
        {115.00, "Cento e Quinze Reais."},
        {1000.00, "Um Mil Reais."},
        {1001.00, "Um Mil,  e Um Reais."},
        {1234.56, "Um Mil, Duzentos e Trinta e Quatro Reais, e Cinquenta e Seis Centavos."},
        {100000.00, "Cem Mil Reais."},
        {999999.99, "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais, e Noventa e Nove "
                    "Centavos."},
        {13.13, "Treze Reais, e Treze Centavos."},
        {0.00, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        int avisos = 0;
        EXPECT_EQ(ValorPorExtenso(c.valor, [&](const std::string &) { ++avisos; }), c.texto);
        EXPECT_EQ(avisos, 0);
    }
    // One value below the range and the first whole real above it; 999999.99 in the table is still
    // accepted. The result is empty, as it is for zero, so only the warning tells the two apart.
    for (double foraDoIntervalo : {-5.0, 1000000.0}) {
        std::string aviso;
        EXPECT_EQ(ValorPorExtenso(foraDoIntervalo, [&](const std::string &t) { aviso = t; }), "");
        EXPECT_EQ(aviso, "O valor está fora do intervalo permitido.O número deve ser maior ou igual a zero e "
                         "menor que 999.999,99. Se não for corrigido o número não será escrito por extenso.");
    }
    // Works on one group of three digits given as text. A group of zeros gives nothing, which is
    // what lets 1000.00 end at "Um Mil Reais." with no hundreds after it.
    EXPECT_EQ(ExtensoCentena("000"), "");
    EXPECT_EQ(ExtensoCentena("110"), "Cento e Dez");
}

// Interest, fine and what is due today for one title, by case; JUROS and RESTANTE to the cent.
TEST(ContasReceber, JurosMultaERestantePorCaso) {
    // A fixed day keeps the day counts below the same whenever the test runs.
    const QDate hoje(2026, 1, 20);
    // Amounts are in cents. situacao is the stored state and situacao2 the one worked out for the
    // day: 1 not yet due, 2 paid, 3 overdue, 4 due today, 5 customer credit. dias is positive when
    // overdue and negative before the due date, so a title due in five days has -5.
    struct Caso {
        const char *nome;
        TaxasReceber taxas;
        QDate vencimento, pagamento;
        long long pago, atual;
        int situacao;
        int situacao2, dias;
        long long juros, restante;
        // Not the same as JUROS being 0: the credit and the paid title have no interest and still
        // expect false, while open titles that owe nothing extra expect true.
        bool jurosVazio;
    };
    // Ten days of grace, 1% a day, the rate taken as a percentage rather than as money, and a 2%
    // fine.
    const TaxasReceber carencia10{10, 1.0, false, 2.0};
    // Past the grace period interest counts from the due date, not from the end of the grace: 11
    // days on 10000 give 1100, plus the fine of 200, so 1300. After a part payment it counts from
    // that payment on what is left: 5000 x 1% x 3 = 150. With the rate as money, 0.50 a day for 11
    // days is 550, plus 200 makes 750. One day on 3333 gives 33.33, rounded to 33.
    const Caso casos[] = {
        {"vencido ontem, na carência", carencia10, hoje.addDays(-1), {}, 0, 10000, 1, 3, 1, 0, 10000, true},
        {"11 dias: juros de 11 dias e a multa",
         carencia10,
         hoje.addDays(-11),
         {},
         0,
         10000,
         1,
         3,
         11,
         1300,
         11300,
         false},
        {"pago em parte há 3 dias: sem carência nem multa", carencia10, hoje.addDays(-40), hoje.addDays(-3),
         5000, 5000, 1, 3, 3, 150, 5150, false},
        {"pago em parte hoje: nada a mais", carencia10, hoje.addDays(-40), hoje, 5000, 5000, 1, 3, 0, 0, 5000,
         true},
        {"taxa 0: só a multa, restante sem ela",
         {10, 0, false, 2.0},
         hoje.addDays(-21),
         {},
         0,
         10000,
         1,
         3,
         21,
         200,
         10000,
         false},
        {"juros em dinheiro",
         {10, 0.5, true, 2.0},
         hoje.addDays(-11),
         {},
         0,
         10000,
         1,
         3,
         11,
         750,
         10750,
         false},
        {"crédito do cliente", carencia10, hoje.addDays(-30), {}, 0, -800, 1, 5, 0, 0, -800, false},
        {"vence hoje", carencia10, hoje, {}, 0, 10000, 1, 4, 0, 0, 10000, true},
        {"a vencer", carencia10, hoje.addDays(5), {}, 0, 10000, 1, 1, -5, 0, 10000, true},
        {"paga", carencia10, hoje.addDays(-30), hoje.addDays(-29), 10000, 0, 2, 2, 0, 0, 0, false},
        {"arredondado ao centavo",
         {0, 1.0, false, 0},
         hoje.addDays(-1),
         {},
         0,
         3333,
         1,
         3,
         1,
         33,
         3366,
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TituloReceber t;
        t.DATA_VENCIMENTO = c.vencimento;
        t.DATA_PAGAMENTO = c.pagamento;
        t.VALOR_PAGO = c.pago;
        t.VALOR_ATUAL = c.atual;
        t.SITUACAO = c.situacao;
        // Fills the computed fields of the title in place from its stored dates, amounts and
        // state, the rates and the day passed in. The day is a parameter, so the calculation does
        // not read the clock.
        CalcularTitulo(t, c.taxas, hoje);
        EXPECT_EQ(t.SITUACAO2, c.situacao2);
        EXPECT_EQ(t.DIAS, c.dias);
        EXPECT_EQ(t.JUROS, c.juros);
        EXPECT_EQ(t.RESTANTE, c.restante);
        EXPECT_EQ(t.JurosVazio, c.jurosVazio);
    }
}

TEST(ContasReceber, SelecaoETotais) {
    TituloReceber debito, credito, paga;
    debito.VALOR_ORIGINAL = 10000, debito.VALOR_ATUAL = 10000, debito.JUROS = 300, debito.RESTANTE = 10300;
    credito.VALOR_ORIGINAL = 0, credito.VALOR_ATUAL = -800, credito.RESTANTE = -800;
    paga.SITUACAO = 2, paga.VALOR_ORIGINAL = 5000, paga.VALOR_PAGO = 5000;
    SelecaoReceber s;
    s.Alternar(debito);
    // A copy taken with only the debit selected. Selecting and unselecting the credit must bring
    // the totals back to exactly these values.
    const SelecaoReceber antes = s;
    s.Alternar(credito);
    // The credit is gathered as a positive amount although the title holds it as -800. The total
    // to receive still goes down by it: 10300 - 800 = 9500.
    EXPECT_EQ(s.SelecaoCredito, 800);
    EXPECT_EQ(s.rselecao, 9500);
    s.Alternar(credito); // unselected again: the credit goes back where it was
    EXPECT_EQ(s.SelecaoCredito, antes.SelecaoCredito);
    EXPECT_EQ(s.rselecao, antes.rselecao);
    EXPECT_EQ(s.rconta, 1);
    s.Alternar(paga); // a settled title only toggles its mark
    EXPECT_EQ(paga.FILTRO, 1);
    EXPECT_EQ(s.rconta, 1);
    paga.FILTRO = 7; // a mark neither 0 nor 1 does not toggle
    s.Alternar(paga);
    EXPECT_EQ(paga.FILTRO, 7);

    // Totals cover the whole list, whatever is marked. The credit is kept apart in rcredito and
    // left out of rvalor, which is the debit's 10000 alone, but it does lower rtotal to 9500.
    const auto porCliente = Totalizar({debito, credito, paga}, true);
    EXPECT_EQ(porCliente.rjuro, 300);
    EXPECT_EQ(porCliente.rcredito, -800);
    EXPECT_EQ(porCliente.rtotal, 10300 - 800);
    EXPECT_EQ(porCliente.rpago, 5000);
    EXPECT_EQ(porCliente.roriginal, 15000);
    EXPECT_EQ(porCliente.rvalor, 10000);
    // With false the original amount is not summed from the titles but worked back from the other
    // totals: 9500 - 300 + 800 = 10000. With true it is the plain sum, 10000 + 0 + 5000 = 15000.
    const auto porBoleto = Totalizar({debito, credito, paga}, false);
    EXPECT_EQ(porBoleto.roriginal, (10300 - 800) - 300 - (-800));
}

// Opens the receivables window over the engine of the current parameter, with its day fixed at
// 2026-01-10. Rows are written through r() and the window works through servidor(). The
// supervisor's answer is read from the fixture at the moment it is asked for, so a test can change
// it while the window is open.
class Receber : public test::NosDoisMotores<ReceberTeste> {
protected:
    std::unique_ptr<Tfrmcontasreceber> Janela() {
        auto j = std::make_unique<Tfrmcontasreceber>(
            *b->contexto, servidor(), [this] { return supervisor; }, QDate(2026, 1, 10));
        // Stands in for the receipt window: it counts the calls and copies the selection as handed
        // over. The copy is needed because the list is filtered again after F2, which clears the
        // selection in the window.
        j->AbrirRecebimento = [this](Tfrmcontasreceber &janela) {
            ++recebimentos;
            selecaoRecebida = janela.selecao;
        };
        test::Mostrar(*j);
        return j;
    }
    // Focus has to be on the field first, since the Enter that starts the search is sent to
    // whatever widget has the focus.
    void Cliente(Tfrmcontasreceber &j, const QString &texto) {
        j.edit1->setFocus();
        j.edit1->setText(texto);
        test::Tecla(Qt::Key_Return);
    }
    bool supervisor = true;
    int recebimentos = 0;
    SelecaoReceber selecaoRecebida;
};

TEST_P(Receber, ClientePorCodigoListaSuasContasEVencidasIncluiHoje) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-09"});
    InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-01-10"});
    InserirTitulo(r(), {.codigo = "000001/03", .data_vencimento = "2026-01-11"});
    InserirTitulo(r(), {.codigo = "000002/01",
                        .data_vencimento = "2025-12-01",
                        .valor_pago = 100,
                        .valor_atual = 0,
                        .situacao = 2});
    // Belongs to another customer. Under "Todas" the list must stop at four rows; a fifth would
    // mean this title had slipped in.
    InserirTitulo(r(), {.codigo = "000009/01", .codcliente = "000009"});
    auto j = Janela();
    // A short code is enough: "2" is completed to 000002, and the customer's name then replaces
    // the typed text.
    Cliente(*j, "2");
    EXPECT_EQ(j->Edit3->text(), "000002");
    EXPECT_EQ(j->edit1->text(), "JOAO DA SILVA");
    EXPECT_EQ(j->lendereco->text(), "RUA UM CENTRO - SAO PAULO/SP");
    EXPECT_EQ(j->llimite->text(), "500,00");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 3); // open titles, by due date
    EXPECT_EQ(j->wwDBGrid1->item(0, 3)->text(), "000001/01");
    // The title fell due the day before, and this back office gives no grace days: 1,00 of
    // interest plus the 2,00 fine on 100,00. The total is then 103 + 100 + 100 = 303.
    EXPECT_EQ(j->wwDBGrid1->item(0, 9)->text(), "3,00"); // 1 day at 1% and the 2% fine
    EXPECT_EQ(j->rtotal->text(), "303,00");

    test::Tecla(Qt::Key_F10); // "Vencidas": yesterday and today
    EXPECT_EQ(j->combo_situacao->currentText(), "Vencidas");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 2);
    EXPECT_EQ(j->wwDBGrid1->item(1, 3)->text(), "000001/02");
    test::Tecla(Qt::Key_F10);
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 1); // "Recebidas"
    test::Tecla(Qt::Key_F10);
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 4); // "Todas"
    EXPECT_EQ(j->roriginal->text(), "400,00");
    EXPECT_EQ(j->rpago->text(), "100,00");
    // The fourth F10 wraps round from "Todas" to the first filter.
    test::Tecla(Qt::Key_F10);
    EXPECT_EQ(j->combo_situacao->currentIndex(), 0);
}

TEST_P(Receber, ClientePorNomeENaoEncontrado) {
    test::InserirCliente(r(), {.codigo = "000003", .nome = "MARIA SOUZA"});
    InserirTitulo(r(), {.codigo = "000005/01", .codcliente = "000003"});
    auto j = Janela();
    // The name is found whatever the case typed. With a single match the code is filled in and the
    // titles are listed at once, with no picker to answer.
    Cliente(*j, "maria");
    EXPECT_EQ(j->Edit3->text(), "000003");
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 1);
    Cliente(*j, "ZE%");
    EXPECT_TRUE(Viu("Cliente não encontrado!"));
    EXPECT_EQ(driver.vistos.back().titulo, "Atenção!");
}

TEST_P(Receber, CodigoDoTituloComPontoEVirgulaEBoletoSemCoringas) {
    InserirTitulo(r(), {.codigo = "123/01", .nossonumero = "99887766"});
    // The pair tells a literal "%" from a wildcard: both numbers contain a 0, so a wildcard in
    // "0%" would find two titles, while the plain characters occur only in 10%5.
    InserirTitulo(r(), {.codigo = "124/01", .nossonumero = "10%5"});
    InserirTitulo(r(), {.codigo = "125/01", .nossonumero = "1005"});
    auto j = Janela();
    j->edit2->setFocus();
    // Typed key by key, because the semicolon is turned into a slash as it is entered; the field
    // must already read 123/01 when the search runs.
    test::Digita("123;01");
    test::Tecla(Qt::Key_Return);
    EXPECT_EQ(j->edit2->text(), "123/01");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    EXPECT_EQ(j->wwDBGrid1->item(0, 3)->text(), "123/01");
    EXPECT_EQ(j->edit1->text(), "JOAO DA SILVA"); // the title's customer
    EXPECT_EQ(j->DBText2->text(), "99887766");

    // "%" is a character of the number, not a wildcard: one title, no picker.
    j->edit2->setFocus();
    j->edit2->setText("0%");
    test::Tecla(Qt::Key_Return);
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    EXPECT_EQ(j->wwDBGrid1->item(0, 3)->text(), "124/01");

    // The list still shows 124/01 from the search before, so zero rows afterwards means that a
    // failed search empties it instead of leaving another title in sight.
    j->edit2->setText("777");
    test::Tecla(Qt::Key_Return);
    EXPECT_TRUE(Viu("Boleto não encontrado!"));
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 0);
}

TEST_P(Receber, VariosBoletosAbremOSeletorEOEscolhidoFica) {
    InserirTitulo(r(), {.codigo = "200/01", .nossonumero = "ABC1", .data_vencimento = "2026-01-05"});
    InserirTitulo(r(), {.codigo = "200/02", .nossonumero = "ABC2", .data_vencimento = "2026-02-05"});
    auto j = Janela();
    j->edit2->setFocus();
    j->edit2->setText("ABC");
    // Starts with a value that cannot pass. If the picker never opens, the callback does not
    // overwrite it and the comparison below fails.
    std::vector<std::string> cortados{"não aberta"};
    // The answer has to be arranged before the Enter that opens the picker: the picker is modal,
    // and the key press does not return until it is closed.
    test::NaJanela("frmcontasreceber_boleto_achado", [&](QWidget *w) {
        auto *grid = w->findChild<QTableWidget *>("grid");
        // Each head whole, drawn in bold over the selected line ("Nosso Número" was cut).
        cortados = test::CabecalhosCortados(*w);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    test::Tecla(Qt::Key_Return);
    EXPECT_EQ(cortados, std::vector<std::string>{});
    EXPECT_EQ(j->edit2->text(), "ABC2");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    EXPECT_EQ(j->wwDBGrid1->item(0, 3)->text(), "200/02");
}

TEST_P(Receber, SelecaoComEspacoEReceberComCaixaAbertoOuFechado) {
    // The list is ordered by due date, so the credit of -8 comes first, this title second and the
    // one due on the 12th last. The row numbers used below depend on that.
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-09"});
    InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-01-12", .valor_atual = 50});
    InserirTitulo(r(), {.codigo = "000003/01", .data_vencimento = "2026-01-01", .valor_atual = -8});
    auto j = Janela();
    Cliente(*j, "000002");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 3);
    j->wwDBGrid1->setFocus();
    EXPECT_EQ(j->bfechar->text(), "ESC | Retornar");
    j->wwDBGrid1->setCurrentCell(1, 3); // 000001/01 (103,00 today)
    test::Tecla(Qt::Key_Space);
    EXPECT_TRUE(j->pselecao->isVisible());
    EXPECT_EQ(j->rconta->text(), "1");
    EXPECT_EQ(j->rselecao->text(), "103,00");
    j->wwDBGrid1->setCurrentCell(0, 3); // the credit
    test::Tecla(Qt::Key_Space);
    // 103,00 less the credit of 8,00. Space toggles the current row and stays on it, so the two
    // presses that follow take the credit out and put it back, leaving both titles selected for
    // F2.
    EXPECT_EQ(j->rselecao->text(), "95,00");
    EXPECT_EQ(j->selecao.SelecaoCredito, 800);
    test::Tecla(Qt::Key_Space);
    EXPECT_EQ(j->selecao.SelecaoCredito, 0);
    test::Tecla(Qt::Key_Space);

    test::Tecla(Qt::Key_F2);
    ASSERT_EQ(recebimentos, 1);
    EXPECT_EQ(selecaoRecebida.rconta, 2);
    // The current amounts are summed with their sign, 10000 - 800 = 9200. Adding the interest of
    // 300 gives the 9500 shown as 95,00, so the credit must not be taken off a second time.
    EXPECT_EQ(selecaoRecebida.SelecaoValorAtual, 10000 - 800);
    EXPECT_EQ(selecaoRecebida.SelecaoJuros, 300);
    EXPECT_EQ(selecaoRecebida.SelecaoCredito, 800);
    EXPECT_FALSE(j->pselecao->isVisible()); // the list was filtered again

    // Closes the cash register in the back office while the window is open. The state has to be
    // read when the receipt is asked for, not only when the window starts.
    Sql("UPDATE c000045 SET situacao = 2");
    j->wwDBGrid1->setFocus();
    test::Tecla(Qt::Key_F3); // every title
    EXPECT_EQ(recebimentos, 1);
    EXPECT_TRUE(Viu("Este caixa está fechado! Favor verificar..."));
    // F3 marks all three titles before the register is checked, and the refusal leaves them
    // marked.
    EXPECT_EQ(j->selecao.rconta, 3);

    test::Tecla(Qt::Key_Escape); // from the grid: back to the customer
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), j->edit1);
    test::Tecla(Qt::Key_Escape);
    EXPECT_FALSE(j->isVisible());
}

// On the smallest screen a till runs on (800 x 600) the whole window is in sight, its list filled: no
// row of fields, totals or buttons asks for more room than the screen has, and the window stands inside
// the screen with its frame (sized to the screen's whole width, its frame took 4 pixels more and the right
// edge was out of sight).
TEST_P(Receber, JanelaCabeNaMenorTela) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-09"});
    InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-01-12", .valor_atual = 50});
    auto j = Janela();
    Cliente(*j, "000002");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 2);
    j->wwDBGrid1->setFocus();
    test::Tecla(Qt::Key_Space); // the selection's total shows too
    ASSERT_TRUE(j->pselecao->isVisible());
    // Lets the layout take in the selection panel that has just appeared, so the sizes measured
    // next include it.
    QCoreApplication::processEvents();
    const QSize menorTela(800, 600);
    // Checks what the layout asks for, apart from the size the window happens to have. A row that
    // needs more than 800 pixels fails here even when the test screen is wider.
    EXPECT_LE(j->minimumSizeHint().width(), menorTela.width());
    EXPECT_LE(j->minimumSizeHint().height(), menorTela.height());
    const QRect tela = j->screen()->availableGeometry(), janela = j->frameGeometry();
    // Guards the check that follows: on a large screen the window would fit whatever its size, and
    // the containment would prove nothing.
    ASSERT_LE(tela.width(), 1024);
    EXPECT_TRUE(tela.contains(janela))
        << janela.x() << "," << janela.y() << " " << janela.width() << "x" << janela.height();
}

// The commands the window shows but this till does not carry (the keys of its menu and the "F6 | Extornar"
// and "F8 | Extrato" buttons) each tell the operator so; none does nothing in silence.
TEST_P(Receber, ComandoSemFuncaoDizQueEstaIndisponivel) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-09"});
    auto j = Janela();
    Cliente(*j, "000002");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    struct Caso {
        const char *nome;
        std::function<void()> acionar;
        const char *comando;
    };
    const auto tecla = [](QKeySequence k) {
        return [k] { test::Tecla(Qt::Key(k[0].key()), k[0].keyboardModifiers()); };
    };
    const Caso casos[] = {
        {"F4", tecla(Qt::Key_F4), "Incluir"},
        {"F5", tecla(Qt::Key_F5), "Alterar"},
        {"F6", tecla(Qt::Key_F6), "Extornar"},
        {"F8", tecla(Qt::Key_F8), "Extrato"},
        {"Del", tecla(Qt::Key_Delete), "Excluir"},
        {"F11", tecla(Qt::Key_F11), "Renegociar"},
        {"F12", tecla(Qt::Key_F12), "Gerar Boletos"},
        {"Ctrl+I", tecla(QKeySequence(Qt::CTRL | Qt::Key_I)), "Imprimir Cheque"},
        {"botão F6 | Extornar", [&] { j->bextornar->click(); }, "Extornar"},
        {"botão F8 | Extrato", [&] { j->brelatorios->click(); }, "Extrato"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        driver.vistos.clear();
        j->wwDBGrid1->setFocus();
        c.acionar();
        // Exactly one message: none would be a command that does nothing in silence, two would
        // mean it was handled twice.
        ASSERT_EQ(driver.vistos.size(), 1u);
        EXPECT_EQ(driver.vistos[0].texto,
                  std::string("Função \"") + c.comando + "\" indisponível neste caixa.");
        EXPECT_TRUE(j->isVisible());
        EXPECT_EQ(j->wwDBGrid1->rowCount(), 1); // nothing else happened
        EXPECT_EQ(recebimentos, 0);
    }
}

TEST_P(Receber, ClienteBloqueadoSoVoltaQuandoNadaDeve) {
    test::InserirCliente(r(), {.codigo = "000004", .nome = "DEVEDOR", .situacao = 3});
    test::InserirCliente(r(), {.codigo = "000005", .nome = "QUITADO", .situacao = 3});
    InserirTitulo(r(), {.codigo = "300/01", .codcliente = "000004"});
    InserirTitulo(
        r(),
        {.codigo = "301/01", .codcliente = "000005", .valor_pago = 100, .valor_atual = 0, .situacao = 2});
    auto j = Janela();
    // The filter is set before the customer is looked up, so the list comes up empty although
    // title 300/01 is open. An empty list must not be taken for a customer who owes nothing, and
    // the block, situacao 3, stays.
    j->combo_situacao->setCurrentIndex(2); // "Recebidas": the debtor's list is empty
    Cliente(*j, "4");
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 0);
    EXPECT_EQ(N("SELECT situacao FROM c000007 WHERE codigo = '000004'"), 3);
    j->combo_situacao->setCurrentIndex(0);
    Cliente(*j, "5");
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 0);
    // This customer's only title is settled, so looking him up is enough to bring the state in the
    // database back from 3 to 1.
    EXPECT_EQ(N("SELECT situacao FROM c000007 WHERE codigo = '000005'"), 1);
}

TEST_P(Receber, AbasDeRecebimentosEProdutosEAlterarBoleto) {
    // This title has something behind each tab: the receipt points to it through codconta, and the
    // product line through codnota, which matches its codvenda. The second title has no receipt
    // and serves the empty case.
    InserirTitulo(r(), {.codigo = "000010/01", .codvenda = "000010", .nossonumero = "111"});
    InserirTitulo(r(), {.codigo = "000011/01", .codvenda = "000011", .data_vencimento = "2026-01-06"});
    test::InserirLinha(r(), "c000050",
                       {{"codconta", QString("000010/01")},
                        {"data", QString("2026-01-03")},
                        {"valor_pago", 40.0},
                        {"codcliente", QString("000002")}});
    test::InserirProduto(r(), {.codigo = "000001", .produto = "CADEIRA"});
    test::InserirLinha(r(), "c000032",
                       {{"codigo", QString("0000000001")},
                        {"codnota", QString("000010")},
                        {"codproduto", QString("000001")},
                        {"qtde", 2.0},
                        {"unitario", 20.0},
                        {"total", 40.0},
                        {"movimento", 0},
                        {"codcliente", QString("000002")}});
    auto j = Janela();
    Cliente(*j, "2");
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 2);
    j->wwDBGrid1->setCurrentCell(0, 3); // 000010/01
    test::Tecla(Qt::Key_F7);
    EXPECT_EQ(j->PageControl1->currentIndex(), 1);
    ASSERT_EQ(j->grid_recebimentos->rowCount(), 1);
    EXPECT_EQ(j->grid_recebimentos->item(0, 1)->text(), "40,00");
    // The cover panel hides an empty tab behind a message. It must be away while there are rows
    // and come back for the title without receipts.
    EXPECT_FALSE(j->painel_capa->isVisible());
    test::Tecla(Qt::Key_F9);
    ASSERT_EQ(j->grid_produtos->rowCount(), 1);
    EXPECT_EQ(j->grid_produtos->item(0, 1)->text(), "CADEIRA");
    test::Tecla(Qt::Key_F1);
    j->wwDBGrid1->setCurrentCell(1, 3);
    test::Tecla(Qt::Key_F7);
    EXPECT_EQ(j->painel_capa->text(), "Esta conta não possue nenhum recebimento!");
    EXPECT_TRUE(j->painel_capa->isVisible());

    // The boleto number: the supervisor once per window.
    test::Tecla(Qt::Key_F1);
    j->wwDBGrid1->setCurrentCell(0, 3);
    // The refused supervisor comes first, while the window has not yet had an acceptance to
    // remember. No entry box is expected, and the number stays 111.
    supervisor = false;
    j->DBText2Click();
    EXPECT_EQ(Texto("SELECT nossonumero FROM c000049 WHERE codigo = '000010/01'"), "111");
    supervisor = true;
    test::NaJanela("CaixaEntradaMascara", [](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>("edit");
        e->setText("222");
        QTest::keyClick(e, Qt::Key_Return);
    });
    j->DBText2Click();
    EXPECT_EQ(Texto("SELECT nossonumero FROM c000049 WHERE codigo = '000010/01'"), "222");
    EXPECT_EQ(j->DBText2->text(), "222");
    // The supervisor would refuse now, so 333 can only be saved if the earlier acceptance is
    // remembered by this window.
    supervisor = false; // not asked again in this window
    test::NaJanela("CaixaEntradaMascara", [](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>("edit");
        e->setText("333");
        QTest::keyClick(e, Qt::Key_Return);
    });
    j->DBText2Click();
    EXPECT_EQ(Texto("SELECT nossonumero FROM c000049 WHERE codigo = '000010/01'"), "333");

    // Shows the rates behind the interest in these tests: 1% a day, a 2% fine and no grace.
    j->button1Click();
    EXPECT_EQ(j->ltaxa->text(), "1%");
    EXPECT_EQ(j->lmulta->text(), "2%");
    EXPECT_EQ(j->lcarencia->text(), "0 dia(s)");
}

TEST_P(Receber, JanelaDoBancoGravaSeuLancamentoEPedeAConta) {
    test::InserirContaCorrente(r(), "000001", "1111-1", "BANCO A");
    test::InserirContaCorrente(r(), "000002", "2222-2", "BANCO B");
    Config("plano_recebto_crediario = '1.01.03'");
    {
        // The amount is passed in cents: 12345 is stored as 123.45.
        TfrmContasreceber_banco j(servidor(), 12345);
        test::Mostrar(j);
        // Saving without an account must stop before anything is written: the window stays open
        // for the operator and the table stays empty.
        j.bgravarClick(); // no account chosen
        EXPECT_TRUE(Viu("Favor informar a conta!"));
        EXPECT_TRUE(j.isVisible());
        EXPECT_EQ(N("SELECT COUNT(*) FROM c000042"), 0);

        // A number no account has opens the picker; Esc there keeps the account the grid points at.
        j.econta->setFocus();
        j.econta->setText("9");
        // Typing 22 moves the picker's grid to account 2222-2. Esc closes the picker without a
        // confirmation, and the account under the cursor is still taken over.
        test::NaJanela("frmloc_contacorrente", [](QWidget *w) {
            auto *loc = w->findChild<QLineEdit *>("loc");
            QTest::keyClicks(loc, "22");
            QTest::keyClick(loc, Qt::Key_Escape);
        });
        test::Tecla(Qt::Key_Return);
        EXPECT_EQ(j.econta->text(), "2222-2");
        EXPECT_EQ(j.enomeconta->text(), "BANCO B");
        j.DateEdit1->setDate(QDate(2026, 1, 10));
        j.Edit2->setText("DEP 55");
        j.Edit1->setText("Recebto. JOAO DA SILVA - Docto: DOC1");
        j.bgravarClick();
        EXPECT_TRUE(j.BancoConfirmado);
    }
    // The whole entry in one comparison. The account is stored by its code 000002, not by the
    // number typed, type C marks a credit, and codconta comes from the plan account set in the
    // configuration above.
    EXPECT_EQ(Texto("SELECT codigo || '|' || data || '|' || codcontacorrente || '|' || valor || '|' || "
                    "documento || '|' || "
                    "historico || '|' || tipo || '|' || codconta FROM c000042"),
              "000001|2026-01-10|000002|123.45|DEP 55|Recebto. JOAO DA SILVA - Docto: DOC1|C|1.01.03");
    // Code 000001 was used for the entry, so the sequence has moved on to 2.
    EXPECT_EQ(N("SELECT sequencia FROM c000000 WHERE codigo = '000042'"), 2);

    TfrmContasreceber_banco cancelada(servidor(), 100);
    test::Mostrar(cancelada);
    test::Tecla(Qt::Key_Escape);
    EXPECT_FALSE(cancelada.BancoConfirmado);
    // The count is still the one entry saved before, so leaving with Esc writes nothing.
    EXPECT_EQ(N("SELECT COUNT(*) FROM c000042"), 1);
}

// The back-office engines the till opens: a MariaDB server, and the demo's embedded Firebird back office
// as the demo lays it out. Faults differ between them (Firebird refuses a value wider than its column).
enum class Motor { MariaDb, FirebirdDemonstracao };

// Searches customers on a back office with the same two customers on either engine: inserted by
// hand on MariaDB, seeded by the demonstration on Firebird. The base SetUp, which prepares the
// server, runs only for MariaDB. That Motor is the enum declared just above, not the one in
// zv::test used by Receber.
class BuscaCliente : public test::SuiteRetaguarda, public ::testing::WithParamInterface<Motor> {
protected:
    void SetUp() override {
        if (GetParam() == Motor::MariaDb) {
            SuiteRetaguarda::SetUp();
            // A fatal assertion leaves only the function it is in, so a failure in the base SetUp
            // would otherwise let this one go on without its databases.
            if (HasFatalFailure())
                return;
            b = std::make_unique<test::BancoTeste>(std::vector<std::string>{"-firebird"}, false);
            b->CopiarBancoModelo();
            b->Sql("UPDATE PARAMETROS SET BANCO_HOST = '" + bancos_->Host() + "', BANCO_CAMINHO_BASE = '" +
                   test::BancosRetaguarda::kRetaguarda + "'");
            // The demo's customers.
            test::InserirCliente(bancos_->retaguarda(), {.codigo = "000123", .nome = "JOSE DA SILVA"});
            test::InserirCliente(bancos_->retaguarda(), {.codigo = "000124", .nome = "ANA SOUZA"});
        } else {
            b = std::make_unique<test::BancoTeste>();
            ASSERT_TRUE(app::DadosDemonstracao::Semear(*b->conexao));
            // The demonstration writes its settings before CriarModulo runs, because that call
            // opens the back-office connection from them. The MariaDB branch updates PARAMETROS
            // for the same reason.
            RetaguardaDemonstracao::Semear(b->contexto->settings, *b->conexao);
        }
        ASSERT_TRUE(b->CriarModulo()) << b->Log();
        ASSERT_TRUE(b->modulo().Conexao_server && b->modulo().Conexao_server->Aberta()) << b->Log();
    }
    void TearDown() override { b.reset(); }

    std::unique_ptr<test::BancoTeste> b;
    test::DriverTeste driver;
};

// Whatever is typed in the customer field lists that customer or says it was not found: a name, part of
// one, a code, the full name the search filled in, a text longer than any code or name.
TEST_P(BuscaCliente, TodoTextoListaOClienteOuDizQueNaoEncontrou) {
    Tfrmcontasreceber j(
        *b->contexto, *b->modulo().Conexao_server, [] { return true; }, QDate::currentDate());
    test::Mostrar(j);
    const auto buscar = [&](const QString &texto) {
        driver.vistos.clear();
        // The code left by the previous case is cleared, so a search that does nothing cannot pass
        // on an old result.
        j.Edit3->clear();
        j.edit1->setFocus();
        j.edit1->setText(texto);
        test::Tecla(Qt::Key_Return);
    };
    struct Caso {
        QString digitado;
        const char *codigo; // nullptr: not found
    };
    // Digits are completed on the left up to the length of a code, so 124 finds 000124; thirteen
    // digits are already longer than a code and must not be cut down to match. A text that goes on
    // past a real name is not found either.
    const Caso casos[] = {
        {"ANA SOUZA", "000124"},
        {"ana", "000124"},
        {"124", "000124"},
        {"JOSE", "000123"},
        {"JOSE DA SILVA", "000123"},
        {"ANA SOUZA DE OLIVEIRA", nullptr},
        {"0000000000124", nullptr},
        {QString(300, QLatin1Char('X')), nullptr},
        {"XYZ", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado.left(24).toStdString());
        buscar(c.digitado);
        if (c.codigo) {
            EXPECT_EQ(j.Edit3->text(), c.codigo);
            // A customer who was found must bring no dialog, so an error message shown beside a
            // correct code also fails the case.
            EXPECT_TRUE(driver.vistos.empty());
        } else {
            ASSERT_EQ(driver.vistos.size(), 1u);
            EXPECT_EQ(driver.vistos[0].texto, "Cliente não encontrado!");
        }
    }
    // Enter again on the full name the first search filled in.
    buscar("JOSE");
    EXPECT_EQ(j.edit1->text(), "JOSE DA SILVA");
    // Only the code is cleared. The name filled in by the search stays in the field, and Enter has
    // to find the same customer from it again.
    j.Edit3->clear();
    test::Tecla(Qt::Key_Return);
    EXPECT_EQ(j.Edit3->text(), "000123");
    EXPECT_TRUE(driver.vistos.empty());
}

INSTANTIATE_TEST_SUITE_P(Retaguardas, BuscaCliente,
                         ::testing::Values(Motor::MariaDb, Motor::FirebirdDemonstracao),
                         [](const ::testing::TestParamInfo<Motor> &i) {
                             return std::string(i.param == Motor::MariaDb ? "MariaDb"
                                                                          : "FirebirdDemonstracao");
                         });

// The TEST_P bodies of Receber run only through this instantiation, once per engine. The macro
// names zv::test::Motor in full, so the local enum of the same name does not get in its way.
ZV_NOS_DOIS_MOTORES(Receber);

} // namespace
} // namespace zv::orders
