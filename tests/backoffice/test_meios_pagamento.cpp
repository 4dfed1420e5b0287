// The payment-means report: through the fiscal-printer stand-in (brand 1) and, without a fiscal printer
// (brand 0), on the receipt printer, the printed lines and the "RG" row; a printer's refusal or a till
// without any printer asks the operator and records nothing.

#include "CaixaTeste.h"
#include "TempDir.h"

#include "app/AtualizadorEsquema.h"
#include "backoffice/frmMeios_Pagamento.h"

#include <QDateEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace zv::backoffice {
namespace {

struct Meios {
    test::CaixaTeste t;
    test::TempDir pasta;
    // Declared after pasta because its value is built from that folder's path.
    test::ScopedEnv cenario{"ZV_ECF_CENARIO", pasta.path() + "/cenario.txt"};
    // A fixed day, so the printed dates can be written out in the expected lines.
    QDate dia{2026, 12, 10};

    Meios() {
        auto &m = t.b.v();
        m.IdECF = "CX001";
        // The movement date is what the window offers as its first date, and it is also the date
        // stored in the report's own row.
        t.b.contexto->principal.DataMovimento = QDateTime(dia, QTime(0, 0));
        t.b.contexto->ECF.PastaBibliotecas = ZV_ECF_STANDINS;
        std::ofstream(pasta.path() + "/cenario.txt")
            << "diario=" << pasta.path() << "/diario.txt\n"
            << "buffer.Bematech_FI_NumeroCupom=000123\n"
            << "buffer.Bematech_FI_NumeroOperacoesNaoFiscais=000045\n"
            << "buffer.Bematech_FI_ContadorRelatoriosGerenciaisMFD=000067\n";
        cupom("A", "CX001", 0, dia);
        forma("A1", "A", "DINHEIRO", "VENDA", "10.00");
        // A second payment with the same form, type and day: the report must add the two into one
        // line of 20,00.
        forma("A2", "A", "DINHEIRO", "VENDA", "10.00");
        cupom("B", "CX001", 1, dia); // cancelled
        forma("B1", "B", "DINHEIRO", "VENDA", "99.00");
        cupom("C", "CX001", 0, dia.addDays(1));
        forma("C1", "C", "CARTAO", "CREDITO", "1234567.89");
        cupom("D", "CX002", 0, dia); // another till
        forma("D1", "D", "DINHEIRO", "VENDA", "7.00");
        // A supply is a non-fiscal row, not a coupon, and the report has to find its payment
        // through this table.
        t.b.Sql(
            "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, DENOMINACAO) VALUES "
            "('S1', 'CX001', '2026-12-10', '09:00:00', 'SU', 'SUPRIMENTO', 50, 'SU')");
        // The spelling is the one the supply window stores, so this payment forms a group apart
        // from "DINHEIRO".
        forma("S11", "S1", "DINEHIRO", "SUPRIMENTO", "50.00");
    }
    // NUMERO is left unset; a test that needs a coupon number updates it afterwards.
    void cupom(const std::string &codigo, const std::string &ecf, int cancelado, const QDate &data) {
        // The temporary query lives until the end of the full statement, which covers the chained
        // binds and the exec.
        platform::db::Query(*t.b.conexao,
                            "INSERT INTO CUPOM (CODIGO, ECF, DATA, CANCELADO, COD_CAIXA) VALUES (:C, "
                            ":E, :D, :CANC, 1)")
            .bind(":C", codigo)
            .bind(":E", ecf)
            .bind(":D", QDateTime(data, QTime(0, 0)))
            .bind(":CANC", cancelado)
            .exec();
    }
    // The cupom argument is the key of the owning row, which may be a coupon or, as with S1, a
    // non-fiscal row.
    void forma(const std::string &codigo, const std::string &cupom, const std::string &nome,
               const std::string &tipo, const std::string &valor) {
        t.b.Sql("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) "
                "VALUES ('" +
                codigo + "', '" + cupom + "', '" + nome + "', " + valor + ", 1, '" + tipo + "', 0)");
    }
    // The lines the printer received, in order.
    std::vector<std::string> impressas() const {
        // A diary that was never written reads as an empty list, which is how a test sees that
        // nothing was printed.
        std::ifstream f(pasta.path() + "/diario.txt");
        std::vector<std::string> r;
        // Calls other than this one are skipped and the prefix is cut off, so a diary line made of
        // this prefix and "MEIOS DE PAGAMENTO" yields just the title.
        const std::string prefixo = "Bematech_FI_RelatorioGerencial(";
        for (std::string l; std::getline(f, l);)
            if (l.rfind(prefixo, 0) == 0)
                r.push_back(l.substr(prefixo.size()));
        return r;
    }
    // The lines the receipt printer's port received, in order, without the printer's codes.
    std::vector<std::string> noRecibo() const {
        // The port is a plain file path here. Binary mode keeps the carriage returns that the
        // terminator below contains.
        std::ifstream f(t.b.contexto->principal.PortaImpressora, std::ios::binary);
        const std::string s(std::istreambuf_iterator<char>(f), {});
        // The bytes that close every printed line. Cutting at the whole sequence drops them from
        // the result, while a code placed before a line's text would stay and fail the comparison.
        const std::string fim = "\x1B\x48\x14\x1B\x35\r\n";
        std::vector<std::string> r;
        // p moves past each terminator found; text after the last one is not returned.
        for (size_t p = 0, q; (q = s.find(fim, p)) != std::string::npos; p = q + fim.size())
            r.push_back(s.substr(p, q - p));
        return r;
    }
    // Runs the report over the two days with the window's keys, on the fiscal printer of the brand (0:
    // none).
    void executar(int marca, const QDate &inicio, const QDate &fim) {
        // The brand has to be in the settings before the window is built and run.
        t.b.contexto->settings.Gravar("ECF", "Marca", std::to_string(marca));
        TfrmMeios_Pagamento j(*t.b.contexto);
        test::Mostrar(j);
        EXPECT_EQ(j.ed_data_ini->date(), dia);
        j.ed_data_ini->setDate(inicio);
        j.ed_data_fim->setDate(fim);
        j.ed_data_ini->setFocus();
        test::Tecla(Qt::Key_Return);
        // Enter in the first date moves on to the second and does not start the report.
        EXPECT_EQ(QApplication::focusWidget(), j.ed_data_fim);
        QTest::mouseClick(j.bt_ok, Qt::LeftButton);
        // The window closes by itself both after printing and after the operator declines another
        // try.
        EXPECT_FALSE(j.isVisible());
    }
};

// 48 columns is the full width of the report.
const std::string kTraco(48, '-');

// The report's lines after its title, as the stand-in's data gives them.
std::vector<std::string> linhasDoPeriodo() {
    // Groups come in order of form, and every group closes with its own total. An amount normally
    // has 10 columns, so "50,00" follows a type padded to 13; "1.234.567,89" needs 12 and takes
    // two from that padding, which leaves "CREDITO" with 11 and the line still at 48. The long
    // total likewise costs its line one dot. B's 99,00 and D's 7,00 must not show up.
    return {
        "Periodo: 10/12/2026 a 11/12/2026",
        kTraco,
        "Forma de Pgto. Tipo Docto.  Data           Total",
        kTraco,
        "CARTAO         CREDITO    11/12/20261.234.567,89",
        kTraco,
        "Total do Periodo...............: R$ 1.234.567,89",
        " ",
        "DINEHIRO       SUPRIMENTO   10/12/2026     50,00",
        kTraco,
        "Total do Periodo................:       R$ 50,00",
        " ",
        "DINHEIRO       VENDA        10/12/2026     20,00",
        kTraco,
        "Total do Periodo................:       R$ 20,00",
        " ",
    };
}

// A printer that cannot print is the printer's error, offered again; declined, nothing is recorded.
TEST(MeiosPagamento, APrinterThatCannotPrintAsksAndNothingIsRecorded) {
    struct Caso {
        const char *nome;
        app::TImpressora tipo;
        const char *porta;
        std::string mensagem; // what the question says the printer answered
    };
    // The second message is compared by its beginning alone, since what follows is the detail of
    // the failed port.
    const Caso casos[] = {
        {"no printer at all", app::TImpressora::SemImpressora, "",
         "Nenhuma impressora configurada para o relatório gerencial."},
        {"a receipt printer that refuses", app::TImpressora::NaoFiscal, "/nao/existe/impressora.txt",
         "Erro na impressora: "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new fixture for each case, so the questions and rows counted below belong to that
        // case.
        Meios m;
        m.t.b.contexto->principal.TipoImpressora = c.tipo;
        m.t.b.contexto->principal.PortaImpressora = c.porta;
        // The first answer makes the report try again and fail again; the second ends it. Hence
        // exactly two questions.
        m.t.driver.respostas = {true, false}; // once more, then no
        m.executar(0, m.dia, m.dia.addDays(1));
        ASSERT_EQ(m.t.driver.vistos.size(), 2u);
        for (const auto &visto : m.t.driver.vistos) {
            // The question's parts are separated by bare carriage returns.
            EXPECT_TRUE(visto.texto.starts_with("Erro no ECF!\rMensagem: " + c.mensagem)) << visto.texto;
            EXPECT_TRUE(visto.texto.ends_with("\rDeseja tentar outra vez?")) << visto.texto;
            EXPECT_EQ(visto.titulo, "Erro");
        }
        EXPECT_EQ(m.t.n("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RG'"), 0);
        EXPECT_EQ(m.t.b.v().GNF, "000007"); // the till's counters untouched
    }
}

// Without a fiscal printer the same lines go to the receipt printer, the title centred and the paper fed
// at the end; the report is counted by the next coupon number. The coupon that takes that number later
// is not counted twice by the next report.
TEST(MeiosPagamento, WithoutAFiscalPrinterTheReceiptPrinterPrintsAndTheRowIsRecorded) {
    Meios m;
    // The port is pointed at a file that can be written, which noRecibo() reads back.
    m.t.b.contexto->principal.PortaImpressora = m.t.b.pasta() + "/impressora.txt";
    m.t.driver.respostas = {false}; // a printer error is not offered again
    m.executar(0, m.dia, m.dia.addDays(1));
    // Any question asked is reported with its text, which tells more than a bare count.
    for (const auto &visto : m.t.driver.vistos)
        ADD_FAILURE() << visto.texto;
    std::vector<std::string> esperadas = linhasDoPeriodo();
    // The title has 18 characters: 15 + 18 + 15 fills the 48 columns.
    esperadas.insert(esperadas.begin(), std::string(15, ' ') + "MEIOS DE PAGAMENTO" + std::string(15, ' '));
    const auto impressas = m.noRecibo();
    // Strictly more lines than the report has, because the paper feed must follow it. This also
    // keeps the iterator range below within bounds.
    ASSERT_GT(impressas.size(), esperadas.size());
    EXPECT_EQ(std::vector<std::string>(impressas.begin(), impressas.begin() + esperadas.size()), esperadas);
    for (size_t i = esperadas.size(); i < impressas.size(); ++i)
        EXPECT_EQ(impressas[i], " ") << "only the paper fed after the report";
    EXPECT_TRUE(m.impressas().empty()) << "nothing reaches the fiscal printer";

    platform::db::Query q(
        *m.t.b.conexao,
        "SELECT CODIGO, ECF, COO, GNF, GRG, DENOMINACAO, HORA FROM NAO_FISCAL WHERE INDICE = 'RG'");
    q.exec();
    ASSERT_TRUE(q.next());
    // 15 zeros, the till, "001" and the number in 12 digits: 15 + 5 + 3 + 12 = 35 characters. No
    // coupon is numbered yet, so the next number is 1.
    const std::string chave = std::string(15, '0') + "CX001" + "001" + "000000000001";
    EXPECT_EQ(q.texto("CODIGO"), chave);
    EXPECT_EQ(q.texto("ECF"), "CX001");
    // Without a fiscal printer the three counters all take that number, unpadded.
    EXPECT_EQ(q.texto("COO"), "1");
    EXPECT_EQ(q.texto("GNF"), "1");
    EXPECT_EQ(q.texto("GRG"), "1");
    EXPECT_EQ(q.texto("DENOMINACAO"), "RG");
    EXPECT_FALSE(q.isNull("HORA"));
    EXPECT_FALSE(q.next());

    // The next coupon takes number 1 and its key; its payment counts once.
    m.cupom(chave, "CX001", 0, m.dia);
    m.t.b.Sql("UPDATE CUPOM SET NUMERO = '000001' WHERE CODIGO = '" + chave + "'");
    m.forma("N1", chave, "DINHEIRO", "VENDA", "5.00");
    m.t.b.contexto->settings.Gravar("ECF", "Marca", "1");
    TfrmMeios_Pagamento j(*m.t.b.contexto);
    // One day leaves out the card payment of the 11th, so the supply and the cash group remain.
    const auto linhas = j.Consulta(m.dia, m.dia);
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[1].forma, "DINHEIRO");
    // 10,00 + 10,00 + 5,00 = 2500 cents; counting the new payment twice would give 3000.
    EXPECT_EQ(linhas[1].centavos, 2500);
}

TEST(MeiosPagamento, PrintedLinesAndTheManagerialReportRow) {
    Meios m;
    // The receipt port is made writable here as well, so a line sent there by mistake would be
    // caught and not lost.
    m.t.b.contexto->principal.PortaImpressora = m.t.b.pasta() + "/impressora.txt";
    m.t.driver.respostas = {false}; // a printer error is not offered again
    m.executar(1, m.dia, m.dia.addDays(1));
    EXPECT_TRUE(m.t.driver.vistos.empty());
    std::vector<std::string> esperadas = linhasDoPeriodo();
    // On the fiscal printer the title goes out without the centring spaces.
    esperadas.insert(esperadas.begin(), "MEIOS DE PAGAMENTO");
    EXPECT_EQ(m.impressas(), esperadas);
    EXPECT_TRUE(m.noRecibo().empty()) << "the receipt printer prints nothing of it";
    // Starts at 2 because the title and the period line are not padded to the full width; the
    // single-space separators are skipped too.
    for (size_t i = 2; i < esperadas.size(); ++i)
        if (esperadas[i] != " ") {
            EXPECT_EQ(esperadas[i].size(), 48u) << esperadas[i];
        }

    platform::db::Query q(*m.t.b.conexao, "SELECT CODIGO, ECF, INDICE, DESCRICAO, VALOR, COO, GNF, GRG, CDC, "
                                          "DENOMINACAO, DATA FROM NAO_FISCAL WHERE INDICE = 'RG'");
    q.exec();
    ASSERT_TRUE(q.next());
    const std::string codigo = q.texto("CODIGO");
    EXPECT_EQ(codigo.size(), 35u);
    // Same layout as on the receipt printer, but the number is the fiscal printer's own: "000123"
    // padded to 12 digits.
    EXPECT_EQ(codigo, std::string(15, '0') + "CX001" + "001" + "000000000123");
    EXPECT_EQ(q.texto("ECF"), "CX001");
    EXPECT_EQ(q.texto("DESCRICAO"), "RELATÓRIO GERENCIAL");
    // The row marks that a report was printed and carries no money of its own.
    EXPECT_EQ(q.real("VALOR"), 0);
    // The counters are stored exactly as the printer answered, with their zeros.
    EXPECT_EQ(q.texto("COO"), "000123");
    EXPECT_EQ(q.texto("GNF"), "000045");
    EXPECT_EQ(q.texto("GRG"), "000067");
    EXPECT_TRUE(q.isNull("CDC"));
    EXPECT_EQ(q.texto("DENOMINACAO"), "RG");
    // The movement's day, although the report covers the following day too.
    EXPECT_EQ(q.value("DATA").toDate(), m.dia);
    EXPECT_FALSE(q.next());
}

TEST(MeiosPagamento, ARangeBackwardsPrintsAnEmptyReport) {
    // With no groups the heading is followed directly by a closing rule and a zero total, seven
    // lines in all.
    EXPECT_EQ(LinhasMeiosPagamento("Periodo: 11/12/2026 a 10/12/2026", {}),
              (std::vector<std::string>{"Periodo: 11/12/2026 a 10/12/2026", kTraco,
                                        "Forma de Pgto. Tipo Docto.  Data           Total", kTraco, kTraco,
                                        "Total do Periodo................:        R$ 0,00", " "}));
    Meios m;
    m.executar(1, m.dia.addDays(1), m.dia);
    // Those seven lines and the title.
    EXPECT_EQ(m.impressas().size(), 8u);
    // An empty report was still printed, so it is recorded like any other.
    EXPECT_EQ(m.t.n("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RG'"), 1);
}

// An older database's NAO_FISCAL.CODIGO (20 characters) is widened to hold the 35-character key,
// keeping its rows and its NOT NULL.
TEST(MeiosPagamento, UpdaterWidensTheNonFiscalKeyOfOlderDatabases) {
    test::CaixaTeste t;
    // The current table is replaced by the older, narrower shape before the updater runs.
    t.b.Sql("DROP TABLE NAO_FISCAL");
    t.b.Sql(
        "CREATE TABLE NAO_FISCAL (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, CODIGO VARCHAR(20) NOT NULL, "
        "ECF VARCHAR(10) NOT NULL, DATA TIMESTAMP NOT NULL, INDICE VARCHAR(2) NOT NULL, DESCRICAO "
        "VARCHAR(30) "
        "NOT NULL, VALOR NUMERIC(15,2) NOT NULL, COO VARCHAR(6), GNF VARCHAR(6), GRG VARCHAR(6), CDC "
        "VARCHAR(6), DENOMINACAO VARCHAR(2) NOT NULL, HORA TIME NOT NULL, CONSTRAINT PK_NAO_FISCAL PRIMARY "
        "KEY (ID))");
    // A row written before the update, to prove that widening keeps the data.
    t.b.Sql("INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, DENOMINACAO) VALUES "
            "('CX001SAN12', 'CX001', '2026-12-10', '09:00:00', 'SA', 'SANGRIA', 5, 'SA')");
    app::AtualizadorEsquema(*t.b.conexao).Atualizar();
    EXPECT_EQ(t.texto("SELECT CODIGO FROM NAO_FISCAL"), "CX001SAN12");
    // 35 characters would not fit the old 20-character column, so the insert below succeeds just
    // when the column was widened.
    const std::string codigo(35, '7');
    t.b.Sql(
        "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, DENOMINACAO) VALUES ('" +
        codigo + "', 'CX001', '2026-12-10', '09:00:00', 'RG', 'RELATORIO', 0, 'RG')");
    EXPECT_EQ(t.n("SELECT COUNT(*) FROM NAO_FISCAL WHERE CODIGO = '" + codigo + "'"), 1);
    // CODIGO is left out here and the insert must fail: the column still refuses null after the
    // change.
    EXPECT_ANY_THROW(
        t.b.Sql("INSERT INTO NAO_FISCAL (ECF, DATA, HORA, INDICE, DESCRICAO, VALOR, DENOMINACAO) "
                "VALUES ('CX001', '2026-12-10', '09:00:00', 'RG', 'X', 0, 'RG')"));
}

} // namespace
} // namespace zv::backoffice
