// Withdrawals and supplies by the operator's keys and without an operator: the rows, the counters, the
// vouchers as printed, and what a refused value, a clock without a time, a database fault or a printer
// fault leave behind.

#include "CaixaTeste.h"

#include "backoffice/EditValor.h"
#include "backoffice/MovimentoCaixa.h"
#include "backoffice/RegistroMovimento.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"

#include <QLineEdit>
#include <QPushButton>

#include <set>
#include <thread>

namespace zv::backoffice {
namespace {

using test::CaixaTeste;
using test::Digita;
using test::Tecla;

// These texts are compared in full: the window tests expect them in the dialogs the driver saw,
// and the test without an operator looks for them in the log.
constexpr char kSucesso[] = "Procedimento concluído com sucesso!";
constexpr char kValorZero[] = "Favor informar um valor MAIOR que ZERO!";

// Reason, Tab, value, Enter to the button, Enter on it.
void Retirada(const QString &motivo, const QString &valor) {
    // The keys go to whatever has the focus, so this works from the reason field, where the
    // withdrawal window opens.
    Digita(motivo);
    Tecla(Qt::Key_Tab);
    Digita(valor);
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);
}

TEST(Sangria, KeysRecordTheRowAdvanceTheCounterAndPrintTheVouchers) {
    struct Caso {
        // 0 prints two copies of the withdrawal voucher and 1 prints one.
        int hab2v;
        size_t vias;
    };
    for (const Caso c : {Caso{0, 2}, Caso{1, 1}}) {
        SCOPED_TRACE(c.hab2v);
        CaixaTeste t;
        t.b.Sql("UPDATE PARAMETROS SET HAB_2V_SANGRIA = " + std::to_string(c.hab2v));
        // The withdrawal names the till's latest coupon.
        t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('A', '000040', 0, 1)");
        // The latest coupon is a cancelled one, and the withdrawal must still name it: COO is
        // expected to be 000041, not 000040.
        t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('B', '000041', 1, 1)");
        TfrmSangria frm(*t.b.contexto);
        // Vouchers go to PDF files listed in t.vias instead of to a printer.
        frm.Destino = t.Pdf();
        // Given to the window directly; it must come back in COD_SUP.
        frm.Supervisor = 7;
        test::Mostrar(frm);
        ASSERT_EQ(test::Foco(), frm.edt_retirada);
        Retirada("Deposito banco", "50,00");

        EXPECT_FALSE(frm.isVisible());
        // The counter starts at 12. The row takes the value before the increment, which gives the
        // code CX001 + SAN + 12, and 13 is left for the next one.
        EXPECT_EQ(t.n("SELECT SANGRIA FROM SEQUENCIA"), 13);
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 1);
        const std::string onde = " FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'";
        EXPECT_EQ(t.texto("SELECT ECF" + onde), "CX001");
        // Comparing whole cents keeps the check independent of how the database writes decimals.
        EXPECT_EQ(t.texto("SELECT CAST(VALOR * 100 AS INTEGER)" + onde), "5000");
        EXPECT_EQ(t.texto("SELECT DESCRICAO" + onde), "SANGRIA");
        EXPECT_EQ(t.texto("SELECT DENOMINACAO" + onde), "CN");
        EXPECT_EQ(t.texto("SELECT INDICE" + onde), "SA");
        EXPECT_EQ(t.texto("SELECT MOTIVO" + onde), "Deposito banco");
        EXPECT_EQ(t.texto("SELECT COO" + onde), "000041");
        EXPECT_EQ(t.texto("SELECT GNF" + onde), "000007");
        EXPECT_EQ(t.n("SELECT COD_SUP" + onde), 7);
        EXPECT_EQ(t.n("SELECT COD_CAIXA" + onde), 1);
        EXPECT_EQ(t.n("SELECT COD_OPERADOR" + onde), 3);
        EXPECT_EQ(t.n("SELECT CODVENDEDOR" + onde), 3);
        EXPECT_EQ(t.n("SELECT EX" + onde), 0);
        EXPECT_EQ(t.texto("SELECT CAST(DATA AS DATE)" + onde),
                  QDate::currentDate().toString(Qt::ISODate).toStdString());
        // A withdrawal writes no payment row; a supply does.
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM CUPOM_FORMA"), 0);

        ASSERT_EQ(t.vias.size(), c.vias);
        for (const auto &via : t.vias) {
            const std::string pdf = test::PdfTexto(via);
            for (const char *linha : {"SANGRIA", "Caixa: 1", "Operador : MARIA", "Retirada Deposito banco",
                                      "Valor: R$ 50,00", "Ass: Operador(a)", "Ass: Supervisor(a)"})
                EXPECT_NE(pdf.find(linha), std::string::npos) << linha << "\n" << pdf;
            // The page is 72 by 100 mm. In points, at 72 to the inch of 25.4 mm, that is about
            // 204.1 by 283.5.
            double w = 0, h = 0;
            ASSERT_TRUE(test::PdfTamanho(via, w, h));
            EXPECT_NEAR(w, 72 / 25.4 * 72, 1.5);
            EXPECT_NEAR(h, 100 / 25.4 * 72, 1.5);
        }
        // One success message, however many copies were printed.
        EXPECT_EQ(t.mensagens(), std::vector<std::string>{kSucesso});
    }
}

// Enter walks the fields as Tab does: the reason alone never confirms a withdrawal without its value.
TEST(Sangria, EnterInTheReasonGoesOnToTheValue) {
    CaixaTeste t;
    TfrmSangria frm(*t.b.contexto);
    frm.Destino = t.Pdf();
    test::Mostrar(frm);
    ASSERT_EQ(test::Foco(), frm.edt_retirada);
    Digita("Deposito banco");
    Tecla(Qt::Key_Return);
    // The first Enter moved the focus and did nothing else: no message, no row, window still open.
    EXPECT_EQ(test::Foco(), frm.ed_valor);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(t.driver.vistos.empty());
    EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
    Digita("50,00");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(test::Foco(), frm.bt_ok);
    Tecla(Qt::Key_Return);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(t.texto("SELECT MOTIVO FROM NAO_FISCAL"), "Deposito banco");
    EXPECT_EQ(t.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL"), "5000");
}

TEST(Sangria, ValueOfZeroOrLessIsRefusedAndNothingIsWritten) {
    // Empty and "abc" cannot be read as an amount, while the others read as zero or less; all of
    // them get the same refusal.
    for (const QString valor : {"", "0", "0,00", "-5,00", "abc"}) {
        SCOPED_TRACE(valor.toStdString());
        CaixaTeste t;
        TfrmSangria frm(*t.b.contexto);
        frm.Destino = t.Pdf();
        test::Mostrar(frm);
        Retirada("x", valor);
        EXPECT_TRUE(frm.isVisible());
        // The focus returns to the value so that the operator can correct it right away.
        EXPECT_EQ(test::Foco(), frm.ed_valor);
        ASSERT_EQ(t.driver.vistos.size(), 1u);
        EXPECT_EQ(t.driver.vistos[0].texto, kValorZero);
        EXPECT_EQ(t.driver.vistos[0].titulo, "Erro");
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
        // A refused value must not use up a number.
        EXPECT_EQ(t.n("SELECT SANGRIA FROM SEQUENCIA"), 12);
        EXPECT_TRUE(t.vias.empty());
        frm.close();
    }
}

TEST(Suprimento, KeysRecordBothRowsAndOneVoucher) {
    CaixaTeste t;
    t.b.Sql("UPDATE PARAMETROS SET HAB_2V_SANGRIA = 0"); // only withdrawals print twice
    TfrmSuprimento frm(*t.b.contexto);
    frm.Destino = t.Pdf();
    // The clock is replaced so that HORA can be compared to the second.
    frm.Agora = [] { return QDateTime(QDate(2026, 12, 14), QTime(8, 15, 30)); };
    test::Mostrar(frm);
    // Unlike the withdrawal, the supply opens on the value, because its reason is already filled
    // in.
    ASSERT_EQ(test::Foco(), frm.ed_valor);
    EXPECT_EQ(frm.edt_retirada->text(), "Fundo de Caixa");
    Digita("1.234,5");
    Tecla(Qt::Key_Return); // to the reason, kept
    // Leaving the field rewrites the text in full: "1.234,5" becomes "R$ 1.234,50".
    EXPECT_EQ(frm.ed_valor->text(), "R$ 1.234,50");
    Tecla(Qt::Key_Return); // confirms

    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(t.n("SELECT SUPRIMENTO FROM SEQUENCIA"), 4);
    // The counter was 3 and is now 4; the row carries the 3, as with withdrawals.
    const std::string nf = " FROM NAO_FISCAL WHERE CODIGO = 'CX001SUP3'";
    EXPECT_EQ(t.texto("SELECT DESCRICAO" + nf), "SUPRIMENTO");
    EXPECT_EQ(t.texto("SELECT CAST(VALOR * 100 AS INTEGER)" + nf), "123450");
    EXPECT_EQ(t.texto("SELECT MOTIVO" + nf), "Fundo de Caixa");
    EXPECT_EQ(t.texto("SELECT INDICE" + nf), "SU");
    EXPECT_EQ(t.texto("SELECT HORA" + nf), "08:15:30.000");
    // The supply stores -1 for supervisor and till, where the withdrawal stores real numbers.
    EXPECT_EQ(t.n("SELECT COD_SUP" + nf), -1);
    EXPECT_EQ(t.n("SELECT COD_CAIXA" + nf), -1);
    // COALESCE lets a null and an empty COO pass alike.
    EXPECT_EQ(t.texto("SELECT COALESCE(COO, '')" + nf), "");
    EXPECT_EQ(t.n("SELECT COD_OPERADOR" + nf), 3);
    // The payment row uses the movement's code both as its own key and as COD_CUPOM, which is what
    // ties it to the non-fiscal row.
    const std::string cf = " FROM CUPOM_FORMA WHERE CODIGO = 'CX001SUP3' AND COD_CUPOM = 'CX001SUP3'";
    // The stored spelling is part of the data: the payment-means report groups by this text.
    EXPECT_EQ(t.texto("SELECT FORMA" + cf), "DINEHIRO");
    EXPECT_EQ(t.texto("SELECT TIPO" + cf), "SUPRIMENTO");
    EXPECT_EQ(t.texto("SELECT CAST(VALOR * 100 AS INTEGER)" + cf), "123450");
    EXPECT_EQ(t.n("SELECT PRESTACAO" + cf), 1);
    EXPECT_EQ(t.n("SELECT FORMA_TIPO" + cf), 0);
    EXPECT_EQ(t.n("SELECT EX" + cf), 0);

    ASSERT_EQ(t.vias.size(), 1u);
    const std::string pdf = test::PdfTexto(t.vias[0]);
    for (const char *linha :
         {"SUPRIMENTO", "Caixa: 1", "Entrada Fundo de Caixa", "Valor: R$ 1.234,50", "Ass: Supervisor(a)"})
        EXPECT_NE(pdf.find(linha), std::string::npos) << linha << "\n" << pdf;
    // The supply voucher has a signature line for the supervisor and none for the operator.
    EXPECT_EQ(pdf.find("Ass: Operador(a)"), std::string::npos);
    double w = 0, h = 0;
    ASSERT_TRUE(test::PdfTamanho(t.vias[0], w, h));
    // 80 mm, about 226.8 points: shorter than the withdrawal's page.
    EXPECT_NEAR(h, 80 / 25.4 * 72, 1.5);
}

TEST(Suprimento, FiscalClockWithoutATimeStoresNothingAndSaysSo) {
    CaixaTeste t;
    // With a fiscal printer set, and Agora not replaced, the time has to come from the printer.
    // Here its answer is the text "ERRO", which is not a time.
    t.b.contexto->principal.TipoImpressora = app::TImpressora::Fiscal;
    TfrmSuprimento frm(*t.b.contexto);
    frm.Destino = t.Pdf();
    test::Mostrar(frm);
    Digita("20");
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(frm.isVisible());
    ASSERT_EQ(t.driver.vistos.size(), 1u);
    EXPECT_NE(t.driver.vistos[0].texto.find("\"ERRO\""), std::string::npos) << t.driver.vistos[0].texto;
    // The operator must learn that nothing was recorded, and the row, the counter and the voucher
    // have to agree with that.
    EXPECT_NE(t.driver.vistos[0].texto.find("não foi gravado"), std::string::npos);
    EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
    EXPECT_EQ(t.n("SELECT COUNT(*) FROM CUPOM_FORMA"), 0);
    EXPECT_EQ(t.n("SELECT SUPRIMENTO FROM SEQUENCIA"), 3);
    EXPECT_TRUE(t.vias.empty());
    frm.close();
}

// A fault after the movement's row is written (a trigger that fails): nothing stays, the window stays
// open with the error, and the next confirmation records exactly one movement.
TEST(MovimentoCaixa, FaultAfterTheRowLeavesNothingAndTheNextConfirmationRecordsOnce) {
    struct Caso {
        TipoMovimento tipo;
        const char *gatilho; // the table whose insert fails
        const char *contador;
    };
    // The fault hits the withdrawal on its single row. For the supply it hits the payment row, so
    // the non-fiscal row and the counter step have to be undone along with it.
    const Caso casos[] = {{TipoMovimento::Sangria, "NAO_FISCAL", "SANGRIA"},
                          {TipoMovimento::Suprimento, "CUPOM_FORMA", "SUPRIMENTO"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.gatilho);
        CaixaTeste t;
        // The exception has to exist before the trigger that names it can be created.
        t.b.conexao->ExecutarDefinicao("CREATE EXCEPTION FALHA_TESTE 'disco cheio'");
        t.b.conexao->ExecutarDefinicao(QString("CREATE TRIGGER FALHA_TESTE FOR %1 AFTER INSERT AS BEGIN "
                                               "EXCEPTION FALHA_TESTE; END")
                                           .arg(c.gatilho));
        // The two counters start at different values, so the starting point is read and not
        // written in.
        const long long antes = t.n(std::string("SELECT ") + c.contador + " FROM SEQUENCIA");
        std::unique_ptr<TfrmMovimentoCaixa> frm;
        if (c.tipo == TipoMovimento::Sangria)
            frm = std::make_unique<TfrmSangria>(*t.b.contexto);
        else
            frm = std::make_unique<TfrmSuprimento>(*t.b.contexto);
        frm->Destino = t.Pdf();
        test::Mostrar(*frm);
        // The two windows open on different fields, so the focus is set directly on the value.
        frm->ed_valor->setFocus();
        Digita("10,00");
        frm->bt_ok->click();

        EXPECT_TRUE(frm->isVisible());
        ASSERT_EQ(t.driver.vistos.size(), 1u);
        EXPECT_NE(t.driver.vistos[0].texto.find("Não foi possível gravar o movimento"), std::string::npos);
        // The database's own message must reach the operator inside the window's text.
        EXPECT_NE(t.driver.vistos[0].texto.find("disco cheio"), std::string::npos);
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM CUPOM_FORMA"), 0);
        // The failed attempt gives its number back.
        EXPECT_EQ(t.n(std::string("SELECT ") + c.contador + " FROM SEQUENCIA"), antes);
        EXPECT_TRUE(t.vias.empty());

        t.b.conexao->ExecutarDefinicao("DROP TRIGGER FALHA_TESTE");
        // The same window confirms again with the value still typed in, and the movement takes the
        // number the failed attempt had.
        frm->bt_ok->click();
        EXPECT_FALSE(frm->isVisible());
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 1);
        EXPECT_EQ(t.n(std::string("SELECT ") + c.contador + " FROM SEQUENCIA"), antes + 1);
        EXPECT_EQ(t.n("SELECT COUNT(*) FROM CUPOM_FORMA"), c.tipo == TipoMovimento::Suprimento ? 1 : 0);
    }
}

TEST(MovimentoCaixa, VoucherThatCannotPrintIsReportedAndTheMovementStays) {
    CaixaTeste t;
    TfrmSangria frm(*t.b.contexto);
    // The destination is called after the row is committed, so throwing here plays a printer that
    // fails once the money is already recorded.
    frm.Destino = [](const platform::report::Report &) { throw std::runtime_error("impressora desligada"); };
    test::Mostrar(frm);
    // An empty reason is accepted; the value is what is required.
    Retirada("", "30");
    EXPECT_FALSE(frm.isVisible()); // a second confirmation would record a second movement
    EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'"), 1);
    EXPECT_EQ(t.n("SELECT SANGRIA FROM SEQUENCIA"), 13);
    ASSERT_EQ(t.driver.vistos.size(), 1u);
    const std::string &msg = t.driver.vistos[0].texto;
    EXPECT_NE(msg.find("CX001SAN12 foi gravado"), std::string::npos) << msg;
    EXPECT_NE(msg.find("comprovante não foi impresso: impressora desligada"), std::string::npos) << msg;
    // The result keeps the two outcomes apart, so a caller can tell a recorded movement without a
    // voucher from one that failed altogether.
    EXPECT_FALSE(frm.Resultado().impresso);
    EXPECT_TRUE(frm.Resultado().gravado);
}

// The order module's path: no operator, no dialog, and no supervisor recorded who was never asked.
TEST(MovimentoCaixa, WithoutTheOperatorRecordsAndPrintsWithNoDialog) {
    CaixaTeste t;
    t.b.Sql("UPDATE PARAMETROS SET HAB_2V_SANGRIA = 0");
    // A leftover supervisor in the shared state must not leak into the row: the call passes none,
    // and -1 is expected below.
    t.b.v().CodSupervisor = 9; // accepted earlier for something else
    auto &ctx = *t.b.contexto;
    const auto agora = [] { return QDateTime::currentDateTime(); };
    {
        // The amount is in cents: 2550 is R$ 25,50. AvisosNoLog sends the notices to the log, so
        // nobody has to answer a dialog.
        const auto r = RegistrarMovimentoCaixa(ctx, {TipoMovimento::Sangria, 2550, "Pedido 12", std::nullopt},
                                               t.Pdf(), AvisosNoLog(ctx), agora);
        EXPECT_TRUE(r.gravado && r.impresso) << r.erro;
        EXPECT_EQ(r.codigo, "CX001SAN12");
    }
    {
        const auto r = RegistrarMovimentoCaixa(ctx, {TipoMovimento::Suprimento, 1000, "Troco", std::nullopt},
                                               t.Pdf(), AvisosNoLog(ctx), agora);
        EXPECT_TRUE(r.gravado && r.impresso) << r.erro;
        EXPECT_EQ(r.codigo, "CX001SUP3");
    }
    {
        // The refusal of zero holds on this path too, and comes back in erro.
        const auto r = RegistrarMovimentoCaixa(ctx, {TipoMovimento::Sangria, 0, "nada", std::nullopt},
                                               t.Pdf(), AvisosNoLog(ctx), agora);
        EXPECT_FALSE(r.gravado);
        EXPECT_EQ(r.erro, kValorZero);
    }
    EXPECT_TRUE(t.driver.vistos.empty()) << t.driver.vistos.front().texto;
    EXPECT_EQ(t.n("SELECT COD_SUP FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'"), -1);
    EXPECT_EQ(t.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'"),
              "2550");
    EXPECT_EQ(t.texto("SELECT MOTIVO FROM NAO_FISCAL WHERE CODIGO = 'CX001SUP3'"), "Troco");
    // Two copies of the withdrawal, one of the supply and none for the refused movement.
    EXPECT_EQ(t.vias.size(), 3u);
    EXPECT_NE(t.b.Log().find(kSucesso), std::string::npos);
    EXPECT_NE(t.b.Log().find(kValorZero), std::string::npos);
}

// Two tills on one database confirming at the same time never take one code twice.
TEST(MovimentoCaixa, TwoTillsOnOneDatabaseNeverShareACode) {
    CaixaTeste t;
    constexpr int kPorCaixa = 12;
    // Every thread fills its own slot, so no lock is needed; the slots are read after both threads
    // have joined.
    std::vector<std::string> codigos[2];
    std::string erros[2];
    std::vector<std::thread> caixas;
    for (int i = 0; i < 2; ++i)
        caixas.emplace_back([&, i] {
            // An exception leaving a thread's function would end the whole program, so its text is
            // kept and checked after the join.
            try {
                // Every thread opens its own connection, as two separate tills would.
                platform::db::FabricaConexoes fabrica(t.b.contexto->settings);
                auto conexao = fabrica.AbrirLocal(true);
                MovimentoCaixa m;
                // Both threads use the same till name, so the counter is the one thing that can
                // keep their codes apart.
                m.IdECF = "CX001";
                m.DataMovimento = QDateTime::currentDateTime();
                m.indice = "SA";
                m.hora = QTime::currentTime();
                m.centavos = 100 + i;
                // Nothing retries here: GravarMovimento itself has to cope with the other thread
                // holding the counter.
                for (int k = 0; k < kPorCaixa; ++k)
                    codigos[i].push_back(GravarMovimento(*conexao, m));
            } catch (const std::exception &e) {
                erros[i] = e.what();
            }
        });
    // Both threads must be finished before their results are read and before the fixture goes
    // away.
    for (auto &c : caixas)
        c.join();
    EXPECT_EQ(erros[0], "");
    EXPECT_EQ(erros[1], "");
    std::set<std::string> todos(codigos[0].begin(), codigos[0].end());
    todos.insert(codigos[1].begin(), codigos[1].end());
    // The set drops repeats, so 24 entries means that none of the 2 x 12 codes was handed out
    // twice.
    EXPECT_EQ(todos.size(), 2u * kPorCaixa);
    EXPECT_EQ(t.n("SELECT COUNT(DISTINCT CODIGO) FROM NAO_FISCAL"), 2 * kPorCaixa);
    // 12 + 24 = 36: no number was skipped either.
    EXPECT_EQ(t.n("SELECT SANGRIA FROM SEQUENCIA"), 12 + 2 * kPorCaixa);
}

TEST(EditValor, ReadsTheOperatorsAmountInCents) {
    struct Caso {
        const char *texto;
        bool ok;
        long long centavos;
    };
    // "0,005" rounds up to one cent. "-5" is a readable amount here; refusing it is left to the
    // movement windows. Letters after the digits or a second comma make the text unreadable.
    const Caso casos[] = {{"50", true, 5000},
                          {"50,00", true, 5000},
                          {"1.234,56", true, 123456},
                          {"R$ 1.234,56", true, 123456},
                          {"0,005", true, 1},
                          {"-5", true, -500},
                          {"", false, 0},
                          {"12a", false, 0},
                          {"1,2,3", false, 0}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        long long v = 0;
        EXPECT_EQ(TEditValor::Ler(c.texto, v), c.ok);
        // The value is compared just when the text was read; after a failure its content is not
        // part of the check.
        if (c.ok) {
            EXPECT_EQ(v, c.centavos);
        }
    }
    EXPECT_EQ(TEditValor::Formatar(123456789), "R$ 1.234.567,89");
}

} // namespace
} // namespace zv::backoffice
