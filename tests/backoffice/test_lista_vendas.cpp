// The sales list: the situation and operator filters over sales with and without their customer and
// operator rows, the cancelled total, and the sales report with its variables.

#include "CaixaTeste.h"

#include "app/DANFCe.h"
#include "backoffice/frmCupom_Menu.h"
#include "platform/report/ImpressaoOuPdf.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

namespace zv::backoffice {
namespace {

namespace fs = std::filesystem;

// A test database seeded with operators, one customer and seven sales, picked so that a wrong
// filter, join or date range changes the rows listed. The constructor writes the rows before a
// window exists; abrir() then opens the window and sends its reports to numbered PDF files in
// place of the preview. Tests drive the window by clicks and read it back through numeros(). The
// window is declared after t, so it is destroyed before the context it refers to.
struct ListaVendas {
    test::CaixaTeste t;
    QDate hoje = QDate::currentDate();
    std::unique_ptr<TfrmCupom_Menu> janela;
    std::vector<std::string> pdfs;

    ListaVendas() {
        const std::string programa = platform::os::PastaDoPrograma();
        fs::create_directories(programa);
        // The program folder outlives one fixture, and creating a link that already exists throws,
        // so the link is made once and then reused.
        if (!fs::exists(programa + "Report"))
            fs::create_directory_symlink(std::string(ZV_RESOURCES_DIR) + "/Report", programa + "Report");
        // "JO%O" sits beside "JOAO" on purpose: as a LIKE pattern the first would also match the
        // second. The sales below also use operator 99, which gets no row here.
        for (const auto &[codigo, nome] : {std::pair{3, "MARIA"}, {4, "JO%O"}, {5, "JOAO"}, {20, "GERENTE"}})
            t.b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (" +
                    std::to_string(codigo) + ", '" + nome + "', 'x', '1', 1)");
        t.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'ANA')");
        // V2 and V3 are the cancelled sales, by different operators. V4 has neither an operator
        // row nor a customer. V5 differs by its OFFLINE value of 2 and V6 by yesterday's date;
        // neither may appear in today's list.
        venda("V1", 3, "10.00", 0, 0, hoje);
        venda("V2", 3, "20.00", 1, 0, hoje);
        venda("V3", 4, "1234567.89", 1, 0, hoje);
        venda("V4", 99, "5.00", 0, 0, hoje, false);
        venda("V5", 3, "7.00", 0, 2, hoje);
        venda("V6", 3, "8.00", 0, 0, hoje.addDays(-1));
        venda("V7", 5, "3.00", 0, 0, hoje);
    }
    // The total is pasted into the SQL as text, so 1234567.89 reaches the column without passing
    // through a double.
    void venda(const std::string &codigo, int operador, const std::string &total, int cancelado, int offline,
               const QDate &data, bool cliente = true) {
        platform::db::Query q(
            *t.b.conexao, "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, VALOR_TOTAL, VALOR_DESCONTO, CANCELADO, "
                          "COD_CAIXA, COD_OPERADOR, COD_SUP_AUT, OFFLINE, COD_CLIENTE, NFCE_NUM) VALUES (:C, "
                          ":C, :D, " +
                              total + ", 0.5, :CANC, 1, :OP, :SUP, :OFF, :CLI, 12)");
        // The single :C value fills both CODIGO and NUMERO. A cancelled sale gets 20 (GERENTE) as
        // its authoriser, any other gets 0.
        q.bind(":C", codigo)
            .bind(":D", QDateTime(data, QTime(0, 0)))
            .bind(":CANC", cancelado)
            .bind(":OP", operador)
            .bind(":SUP", cancelado ? 20 : 0)
            .bind(":OFF", offline);
        // V4 alone takes the null branch; the other sales point at customer 1, ANA.
        if (cliente)
            q.bind(":CLI", 1);
        else
            q.bindNull(":CLI", QMetaType::Int);
        q.exec();
    }
    TfrmCupom_Menu &abrir() {
        janela = std::make_unique<TfrmCupom_Menu>(*t.b.contexto);
        janela->Visualizar = [this](const platform::report::Report &r) {
            // The name is built before the push, so the first report is vendas0.pdf and the second
            // vendas1.pdf.
            pdfs.push_back(t.b.pasta() + "/vendas" + std::to_string(pdfs.size()) + ".pdf");
            r.exportPdf(QString::fromStdString(pdfs.back()), {});
        };
        test::Mostrar(*janela);
        return *janela;
    }
    // Reads column 1 from top to bottom, so comparisons check the order as well as the set.
    // abrir() must have run first.
    std::vector<std::string> numeros() const {
        std::vector<std::string> r;
        for (int i = 0; i < janela->grid->rowCount(); ++i)
            r.push_back(janela->grid->item(i, 1)->text().toStdString());
        return r;
    }
};

TEST(ListaVendas, SituationAndOperatorFiltersWithTheCancelledTotal) {
    ListaVendas l;
    auto &j = l.abrir();
    std::vector<std::string> operadores;
    for (int i = 0; i < j.CBOperador->count(); ++i)
        operadores.push_back(j.CBOperador->itemText(i).toStdString());
    EXPECT_EQ(operadores, (std::vector<std::string>{"Todos", "MARIA", "JO%O", "JOAO", "GERENTE"}));
    EXPECT_EQ(j.dataini->date(), l.hoje);
    EXPECT_EQ(j.grid->rowCount(), 0); // waits for "Filtrar"

    struct Caso {
        const char *situacao, *operador;
        std::vector<std::string> numeros;
        // In cents.
        long long cancelado;
    };
    // The first case adds V2 and V3: 2000 + 123456789 = 123458789 cents. The "JO%O" case must list
    // V3 without V7, which belongs to JOAO. Rows come out in the reverse of the order they were
    // inserted.
    const Caso casos[] = {
        {"Todas", "Todos", {"V7", "V4", "V3", "V2", "V1"}, 123458789},
        {"Ativas", "Todos", {"V7", "V4", "V1"}, 0},
        {"Canceladas", "MARIA", {"V2"}, 2000},
        {"Todas", "JO%O", {"V3"}, 123456789},
    };
    // One window serves all the cases, so a total or row left over from the previous filter would
    // show up here.
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + "/" + c.operador);
        j.CbSituacao->setCurrentText(c.situacao);
        j.CBOperador->setCurrentText(c.operador);
        QTest::mouseClick(j.btnOK, Qt::LeftButton);
        EXPECT_EQ(l.numeros(), c.numeros);
        EXPECT_EQ(j.TotalCancelado(), c.cancelado);
    }
    // The sale without customer or operator rows, and a cancelled row's authoriser.
    j.CbSituacao->setCurrentText("Todas");
    j.CBOperador->setCurrentText("Todos");
    // The last case left just V3 in the grid. After this click row 0 is V7, row 1 is V4 and row 2
    // is V3.
    QTest::mouseClick(j.btnOK, Qt::LeftButton);
    // V4 must stay in the list with blank cells; a join that demanded the customer or operator row
    // would drop it.
    EXPECT_EQ(j.grid->item(1, 3)->text(), "");
    EXPECT_EQ(j.grid->item(1, 7)->text(), "");
    // The cell shows VALOR_TOTAL as stored, without taking off the 0.5 discount.
    EXPECT_EQ(j.grid->item(2, 6)->text(), "1.234.567,89");
    // Cancelled rows are painted light red and active ones light green.
    EXPECT_EQ(j.grid->item(2, 0)->background().color(), QColor(255, 145, 145));
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), QColor(187, 255, 187));
    // Moving the current cell is what refreshes the panel: V3 carries authoriser 20, and going
    // back to V7 must clear the text.
    j.grid->setCurrentCell(2, 0);
    EXPECT_EQ(j.pnMen->text(), "Cancelamento autorizado por: GERENTE");
    j.grid->setCurrentCell(0, 0);
    EXPECT_EQ(j.pnMen->text(), "");
}

TEST(ListaVendas, ReportShowsTheVariablesAndRows) {
    ListaVendas l;
    auto &j = l.abrir();
    // Before any "Filtrar": an empty list with nothing cancelled.
    QTest::mouseClick(j.btnImprimir, Qt::LeftButton);
    ASSERT_EQ(l.pdfs.size(), 1u);
    std::string pdf = test::PdfTexto(l.pdfs[0]);
    EXPECT_NE(pdf.find("Total Cancelado: R$ 0,00"), std::string::npos) << pdf;
    // Today's sales are in the database, but the report prints what the grid holds, which is
    // nothing until the filter runs.
    EXPECT_EQ(pdf.find("V1"), std::string::npos) << pdf;

    j.CbSituacao->setCurrentText("Todas");
    QTest::mouseClick(j.btnOK, Qt::LeftButton);
    QTest::mouseClick(j.btnImprimir, Qt::LeftButton);
    ASSERT_EQ(l.pdfs.size(), 2u);
    pdf = test::PdfTexto(l.pdfs[1]);
    // The report's period uses a two-digit year.
    const std::string data = l.hoje.toString("dd/MM/yy").toStdString();
    // The cancelled total 1.234.587,89 and V3's own 1.234.567,89 differ by V2's 20,00, so finding
    // both shows that the sum and the row are printed separately.
    for (const std::string &esperado :
         {std::string("Relatório de Vendas"), std::string("Operador: Todos"), std::string("Situação: Todas"),
          "Período: " + data + " à " + data, std::string("Total Cancelado: R$ 1.234.587,89"),
          std::string("V7"), std::string("1.234.567,89"), std::string("JO%O")})
        EXPECT_NE(pdf.find(esperado), std::string::npos) << esperado << "\n" << pdf;
}

// "Imprimir" in the preview on a till without a printer: the sales report kept as a PDF in the data root's
// PDF folder and the operator told its name.
TEST(ListaVendas, SemImpressoraORelatorioFicaEmPdfComONomeDito) {
    // With a printer present the preview would print for real and no PDF would be kept.
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    ListaVendas l;
    // abrir() is bypassed because it replaces Visualizar; here the window's own preview has to
    // open.
    l.janela = std::make_unique<TfrmCupom_Menu>(*l.t.b.contexto);
    test::Mostrar(*l.janela);
    QTest::mouseClick(l.janela->btnOK, Qt::LeftButton);
    QString aviso;
    bool previa = false;
    // The click on "Imprimir" further down does not return while the modal preview is open, so the
    // steps inside it are queued beforehand and run from the preview's own event loop.
    QTimer::singleShot(0, [&] {
        auto *p = QApplication::activeModalWidget();
        previa = p && p->objectName() == "ReportPreview";
        if (!previa)
            return;
        // Queued before the key press for the same reason: the message box blocks the key press
        // until something accepts it.
        QTimer::singleShot(0, [&] {
            if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                aviso = caixa->text();
                caixa->accept();
            }
        });
        auto *imprimir = p->findChild<QPushButton *>("btnImprimir");
        imprimir->setFocus();
        QTest::keyClick(imprimir, Qt::Key_Return);
        // Closing the preview lets the outer click return.
        p->close();
    });
    QTest::mouseClick(l.janela->btnImprimir, Qt::LeftButton);
    ASSERT_TRUE(previa);
    const std::string pasta = app::PastaPDF();
    std::vector<std::string> pdfs;
    // A folder that was never created leaves the list empty, and the count below then fails
    // showing the message instead of throwing.
    if (fs::is_directory(pasta))
        for (const auto &f : fs::directory_iterator(pasta))
            if (f.path().filename().string().starts_with("Vendas_"))
                pdfs.push_back(f.path().string());
    ASSERT_EQ(pdfs.size(), 1u) << aviso.toStdString();
    // The message must give the full path, spelled just as the folder listing gives it.
    EXPECT_EQ(aviso.toStdString(),
              "Sem impressora. O relatório \"Relatório de Vendas\" foi gravado em PDF:\n" + pdfs[0]);
    EXPECT_NE(test::PdfTexto(pdfs[0]).find("V7"), std::string::npos);
}

} // namespace
} // namespace zv::backoffice
