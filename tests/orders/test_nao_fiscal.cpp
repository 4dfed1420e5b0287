// The till's movement rows (NAO_FISCAL) as each of their writers leaves them: the managerial report, a
// withdrawal and a supply, the receivables' receipt and the pump calibration, every column read back
// (NULL told apart from an empty text).

#include "ReceberTeste.h"

#include "app/Utilitarios.h"
#include "backoffice/EditValor.h"
#include "backoffice/MovimentoCaixa.h"
#include "backoffice/RelatorioGerencial.h"
#include "fiscal/base/datahora.h"
#include "orders/Abastecimentos.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmcontasreceber_pgto.h"
#include "sale/CouponNumbering.h"

#include <functional>

namespace zv::orders {
namespace {

// The fixture pins down what a writer could read from its surroundings (operator, business day,
// till texts, clock, sequence row), so a whole row can be compared as one text. A test calls a
// real writer on the fixture's connection and Linhas reads the table back. The business day is 10
// January and the ECF clock says 11 January, 09:30:15, so the DATA column shows which of the two a
// writer used.
class NaoFiscal : public test::ReceberTeste {
protected:
    void SetUp() override {
        ReceberTeste::SetUp();
        // A fatal assertion returns from the base SetUp alone, not from this one. Without this
        // test the lines below would go on to use `b` and its connection after a set-up that
        // stopped half way.
        if (HasFatalFailure())
            return;
        auto &p = b->contexto->principal;
        p.CodOperador = 3;
        p.DataMovimento = QDateTime(QDate(2026, 1, 10), QTime(0, 0));
        b->v().IdECF = "CX001";
        b->v().CodCaixa = 1;
        // These two come back as INDICE and DESCRICAO of the receipt's first row:
        // 'RC'|'RECEBIMENTO'.
        b->v().TotalizadorRecebimento = "RC";
        b->v().NomeTotalizadorRecebimento = "RECEBIMENTO";
        // The two counters are expected in the receipt's 'RG' row ('000007' and '000002'); its
        // 'RC' row has an empty text and a NULL in their place.
        b->v().GNF = "000007";
        b->v().GRG = "000002";
        // A fixed clock makes date and time comparable as text: the receipt rows must read
        // 2026-01-11 and 09:30:15.
        b->contexto->ECF.Agora = [] { return base::CodificarDataHora(2026, 1, 11, 9, 30, 15); };
        // One row must be left in SEQUENCIA. The table test later sets SANGRIA and SUPRIMENTO with
        // an UPDATE, which would change nothing in an empty table.
        b->Sql("DELETE FROM SEQUENCIA");
        // AFERICAO = 4 is the number that ends the calibration's code, 'CX001AFE4'.
        b->Sql("INSERT INTO SEQUENCIA (NUMERO, AFERICAO) VALUES ('1', 4)");
    }

    // Every column of the rows, in the order they were written.
    std::vector<std::string> Linhas() {
        // The order here is the order of the fields in the expected texts, so adding or moving a
        // column means editing each of those texts.
        static const char *const kColunas[] = {"CODIGO",      "ECF",         "DATA",        "HORA", "INDICE",
                                               "DESCRICAO",   "VALOR",       "COO",         "GNF",  "GRG",
                                               "CDC",         "DENOMINACAO", "MOTIVO",      "EX",   "COD_SUP",
                                               "CODVENDEDOR", "COD_CAIXA",   "COD_OPERADOR"};
        std::string sql = "SELECT ";
        for (const char *c : kColunas)
            sql += std::string(c) + ", ";
        // ID closes the list after the loop's last comma. It orders the rows as they were inserted
        // but is not part of the compared text.
        sql += "ID FROM NAO_FISCAL ORDER BY ID";
        platform::db::Query q(*b->conexao, sql);
        q.exec();
        std::vector<std::string> linhas;
        while (q.next()) {
            std::string l;
            for (const char *c : kColunas) {
                const QVariant v = q.value(c);
                // Testing for an empty text is enough to find the first column, because each
                // column adds at least "<null>", a pair of quotes or a number.
                if (!l.empty())
                    l += "|";
                // NULL is tested before the type, because a null QVariant can still carry its
                // column's type and would print as an empty text or a zero. The type then picks
                // the form: text is quoted and numbers are not, so '50' in INDICE and 50.00 in
                // VALOR cannot be confused, and a DATA value shows its midnight time too.
                if (v.isNull())
                    l += "<null>";
                else if (v.metaType().id() == QMetaType::QDateTime)
                    l += v.toDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
                else if (v.metaType().id() == QMetaType::QTime)
                    l += v.toTime().toString("hh:mm:ss").toStdString();
                else if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
                    l += v.toString().toStdString();
                else if (v.metaType().id() == QMetaType::Double)
                    l += QString::number(v.toDouble(), 'f', 2).toStdString();
                else
                    l += "'" + v.toString().toStdString() + "'";
            }
            linhas.push_back(l);
        }
        return linhas;
    }
};

// One table over the writers: what each caller hands over, and the rows it leaves.
TEST_F(NaoFiscal, CadaGravadorDeixaAsColunasDeSempre) {
    // `gravar` is a deferred call: building the table writes nothing, and the loop runs each
    // writer after it has cleaned the tables. The lambdas hold references to this test's locals,
    // so the table must not outlive the test body.
    struct Caso {
        const char *nome;
        std::function<void()> gravar;
        std::vector<std::string> linhas;
    };
    const QDateTime movimento(QDate(2026, 1, 10), QTime(0, 0));
    const Caso casos[] = {
        {"relatorio gerencial",
         [&] {
             // The day given is null, so the expected DATA is the business day passed last, 10
             // January, while HORA is the report's own 14:05:06. The value is 0.00 and the columns
             // for operator, till and supervisor stay NULL.
             app::GravarRelatorioGerencial(
                 *b->conexao, {"CX001RG1", "CX001", "000041", "000008", "000003", QDate(), QTime(14, 5, 6)},
                 movimento);
         },
         {"'CX001RG1'|'CX001'|2026-01-10 00:00:00|14:05:06|'RG'|'RELATÓRIO GERENCIAL'|0.00|'000041'|'000008'|"
          "'000003'|<null>|'RG'|<null>|<null>|<null>|<null>|<null>|<null>"}},
        {"sangria",
         [&] {
             // 5025 cents become 50.25. The given `dia`, 11 January, wins over DataMovimento, and
             // the code joins the till, SAN and the sequence's 12 into 'CX001SAN12'. The operator
             // 3 lands in both CODVENDEDOR and COD_OPERADOR.
             backoffice::GravarMovimento(*b->conexao, {.centavos = 5025,
                                                       .motivo = "Deposito banco",
                                                       .IdECF = "CX001",
                                                       .DataMovimento = movimento,
                                                       .indice = "SA",
                                                       .hora = QTime(10, 0, 1),
                                                       .dia = QDate(2026, 1, 11),
                                                       .COO = "000041",
                                                       .GNF = "000007",
                                                       .CodOperador = 3,
                                                       .CodCaixa = 1,
                                                       .CodSupervisor = 7});
         },
         {"'CX001SAN12'|'CX001'|2026-01-11 00:00:00|10:00:01|'SA'|'SANGRIA'|50.25|'000041'|'000007'|<null>|"
          "<null>|'CN'|'Deposito banco'|0|7|3|1|3"}},
        {"sangria sem supervisor nem contadores",
         [&] {
             // With no `dia` the row falls back to the business day, 10 January. Omitted counters
             // are stored as empty texts, whereas an omitted supervisor is stored as NULL.
             backoffice::GravarMovimento(*b->conexao, {.centavos = 100,
                                                       .IdECF = "CX001",
                                                       .DataMovimento = movimento,
                                                       .indice = "SA",
                                                       .hora = QTime(10, 0, 2),
                                                       .CodOperador = 3,
                                                       .CodCaixa = 1});
         },
         {"'CX001SAN12'|'CX001'|2026-01-10 00:00:00|10:00:02|'SA'|'SANGRIA'|1.00|''|''|<null>|<null>|'CN'|''|"
          "0|<null>|3|1|3"}},
        {"suprimento", // the counters, the till and the authoriser given are not kept
         [&] {
             // COO becomes an empty text but GNF becomes NULL, so the two must not be treated
             // alike. The type selects the SUPRIMENTO counter, 3, hence 'CX001SUP3', and 123450
             // cents are read back as 1234.50.
             backoffice::GravarMovimento(*b->conexao, {.tipo = backoffice::TipoMovimento::Suprimento,
                                                       .centavos = 123450,
                                                       .motivo = "Fundo de Caixa",
                                                       .IdECF = "CX001",
                                                       .DataMovimento = movimento,
                                                       .indice = "SU",
                                                       .hora = QTime(8, 15, 30),
                                                       .COO = "000041",
                                                       .GNF = "000007",
                                                       .CodOperador = 3,
                                                       .CodCaixa = 1,
                                                       .CodSupervisor = 7});
         },
         {"'CX001SUP3'|'CX001'|2026-01-10 "
          "00:00:00|08:15:30|'SU'|'SUPRIMENTO'|1234.50|''|<null>|<null>|<null>|"
          "'CN'|'Fundo de Caixa'|0|<null>|3|<null>|3"}},
        {"recebimento",
         [&] {
             // One receipt leaves two rows under the same CODIGO: the 'RC' row with the 102.00
             // paid as DINHEIRO, then the 'RG' row with value 0.00 and the printed number. Both
             // are dated by the ECF clock, not by the 10 January given to the window. Total and
             // cash are equal, so nothing is left to pay.
             Tfrmcontasreceber browser(
                 *b->contexto, servidor(), [] { return true; }, QDate(2026, 1, 10));
             Tfrmcontasreceber_pgto pgto(browser);
             pgto.rtotal->DefinirCentavos(10200);
             pgto.rdinheiro->DefinirCentavos(10200);
             pgto.GravarNoCaixa();
         },
         {"'000000000000000CX001001000000000001'|'NAO FISCAL'|2026-01-11 "
          "00:00:00|09:30:15|'RC'|'RECEBIMENTO'|"
          "102.00|''|''|<null>|<null>|'CN'|'DINHEIRO'|<null>|<null>|3|<null>|<null>",
          "'000000000000000CX001001000000000001'|'NAO FISCAL'|2026-01-11 00:00:00|09:30:15|'RG'|"
          "'RELATÓRIO GERENCIAL'|0.00|'00001'|'000007'|'000002'|<null>|'RG'|<null>|<null>|<null>|3|<null>|"
          "<null>"}},
        {"afericao",
         [&] {
             // The same fuelling, 10 litres at 5 making 50, is put in the station's database and
             // handed over as an object with the same `registro`. DATA and HORA come from the last
             // argument, 11 January at 07:45.
             test::InserirAbastecimento(bancos_->posto(),
                                        {.registro = 7, .canal = "0C", .total_r = 50, .ppu = 5});
             Abastecimento a;
             a.registro = 7;
             a.total = 50;
             a.ppu = 5;
             a.litros = 10;
             GravarAfericao(*b->contexto, *b->conexao, bancos_->posto(), a,
                            QDateTime(QDate(2026, 1, 11), QTime(7, 45, 0)));
         },
         {"'CX001AFE4'|'CX001'|2026-01-11 "
          "00:00:00|07:45:00|'50'|'AFERICAO'|50.00|''|<null>|<null>|<null>|'AF'|"
          "'AFERICAO'|0|<null>|3|1|3"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from empty tables and the same counters, so the order of the cases does
        // not matter: both withdrawals expect number 12. AFERICAO is not reset here and still has
        // the 4 from SetUp when its case runs.
        b->Sql("DELETE FROM NAO_FISCAL");
        b->Sql("DELETE FROM CUPOM_FORMA");
        b->Sql("UPDATE SEQUENCIA SET SANGRIA = 12, SUPRIMENTO = 3");
        c.gravar();
        // A mismatch does not stop the loop; the trace above names the case it belongs to.
        EXPECT_EQ(Linhas(), c.linhas);
    }
}

// A receipt prints on the coupons' printer and takes the next number of their count: two receipts after
// coupon 000007 are 00008 and 00009, and the next sale is 000010 (each once shared 000008).
TEST_F(NaoFiscal, ORecebimentoAvancaONumeroDoCupom) {
    // The count starts from this coupon, which is not cancelled and belongs to till 1, the
    // CodCaixa set in SetUp.
    b->Sql(
        "INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA, VALOR_TOTAL) VALUES ('C7', '000007', 0, 1, "
        "10)");
    Tfrmcontasreceber browser(
        *b->contexto, servidor(), [] { return true; }, QDate(2026, 1, 10));
    // Each receipt gets its own payment window over the same browser, with 10.00 due and 10.00 in
    // cash.
    for (int i = 0; i < 2; ++i) {
        Tfrmcontasreceber_pgto pgto(browser);
        pgto.rtotal->DefinirCentavos(1000);
        pgto.rdinheiro->DefinirCentavos(1000);
        pgto.GravarNoCaixa();
    }
    // The 'RG' row holds the printed number; the 'RC' row of the same receipt has an empty COO.
    platform::db::Query q(*b->conexao, "SELECT COO FROM NAO_FISCAL WHERE INDICE = 'RG' ORDER BY ID");
    q.exec();
    std::vector<std::string> coos;
    while (q.next())
        coos.push_back(q.value(0).toString().toStdString());
    // Receipts carry five digits and coupons six, and the comparison is on text, so "000008" would
    // fail here.
    EXPECT_EQ(coos, (std::vector<std::string>{"00008", "00009"}));
    // Coupon 000007 alone would give 000008; reaching 000010 shows that both receipts were
    // counted.
    EXPECT_EQ(sale::CouponNumbering(*b->conexao).ProximoCOO(), "000010");
}

// The managerial report printed on the receipt printer counts by the same printer's numbers: after a
// receipt it takes the number past the receipt's, never the receipt's own again.
TEST_F(NaoFiscal, RelatorioGerencialNaoRepeteONumeroDoRecebimento) {
    b->Sql(
        "INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA, VALOR_TOTAL) VALUES ('C7', '000007', 0, 1, "
        "10)");
    Tfrmcontasreceber browser(
        *b->contexto, servidor(), [] { return true; }, QDate(2026, 1, 10));
    Tfrmcontasreceber_pgto pgto(browser);
    pgto.rtotal->DefinirCentavos(1000);
    pgto.rdinheiro->DefinirCentavos(1000);
    pgto.GravarNoCaixa();
    platform::db::Query q(*b->conexao, "SELECT COO FROM NAO_FISCAL WHERE INDICE = 'RG'");
    q.exec();
    // The row must exist before its value is read; the conversion below would throw on an empty
    // text.
    ASSERT_TRUE(q.next());
    // Converting to a number drops the zeros on the left, so "00008" becomes 8.
    const long long recibo = std::stoll(q.value(0).toString().toStdString());
    ASSERT_GT(recibo, 7);
    // ProximoNumeroRecibo answers without padding: after receipt 8 the expected text is "9".
    EXPECT_EQ(backoffice::ProximoNumeroRecibo(*b->conexao), std::to_string(recibo + 1));
}

} // namespace
} // namespace zv::orders
