/*
 * Drives the preview window as an operator would, with mouse clicks and keys on its real buttons.
 * Each test loads a small template, prepares it and opens the window on the prepared pages, then
 * checks the page number, the image size, the message shown or whether the window is still open.
 * Widgets are found by object name, so renaming a button in the window breaks these tests.
 */
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zv::platform::report;

TEST(ReportPreview, NavegaEAmplia) {
    Report r;
    r.loadFromText(R"(<relatorio versao="1"><pagina largura="100" altura="40"/>
        <banda nome="D" tipo="dados" dataset="Itens" altura="30"><texto largura="90" altura="5">[Itens.N]</texto></banda>
        </relatorio>)");
    DataSet itens("Itens");
    itens.addField("N", FieldType::Integer);
    // Each 30 mm band needs a page of its own on a 40 mm page, so three rows give three pages.
    for (int i = 0; i < 3; ++i) {
        itens.append();
        itens.setValue("N", i);
    }
    r.setDataSets({&itens});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.prepared().count(), 3);

    PreviewOptions opt;
    opt.caption = "DANFE";
    ReportPreview janela(r.prepared(), opt);
    janela.show();
    // Clicks and size checks need a window that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.windowTitle().toStdString(), "DANFE");
    // The whole button bar, "Fechar" included, fits the till's 1024 x 768 screen.
    EXPECT_LE(janela.minimumSizeHint().width(), 1024);
    auto *rotulo = janela.findChild<QLabel *>("lbPagina");
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text().toStdString(), "Página 1 de 3");

    // ASSERT_NE needs a function that returns void, and it leaves only this lambda, not the test.
    auto clicar = [&](const char *nome) {
        auto *b = janela.findChild<QPushButton *>(nome);
        ASSERT_NE(b, nullptr) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    clicar("btnProxima");
    clicar("btnProxima");
    clicar("btnProxima"); // stays on the last page
    // currentPage counts from 0, the label from 1.
    EXPECT_EQ(janela.currentPage(), 2);
    EXPECT_EQ(rotulo->text().toStdString(), "Página 3 de 3");
    clicar("btnAnterior");
    EXPECT_EQ(janela.currentPage(), 1);
    clicar("btnPrimeira");
    EXPECT_EQ(janela.currentPage(), 0);
    clicar("btnUltima");
    EXPECT_EQ(janela.currentPage(), 2);

    const QSize antes = janela.pageImageSize();
    clicar("btnZoomMais");
    EXPECT_GT(janela.pageImageSize().width(), antes.width());
    clicar("btnPaginaInteira");
    auto *area = janela.findChild<QWidget *>("areaPagina");
    ASSERT_NE(area, nullptr);
    EXPECT_LE(janela.pageImageSize().height(), area->height());
    clicar("btnLarguraPagina");
    EXPECT_GT(janela.pageImageSize().width(), janela.pageImageSize().height()); // 100 x 40 page
    clicar("btnFechar");
    EXPECT_FALSE(janela.isVisible());
}

// By keys alone: Enter presses the focused button (here the next page), not the dialog's default "Fechar",
// and on "Fechar" it closes.
TEST(ReportPreview, EnterPressionaOBotaoEmFoco) {
    Report r;
    r.loadFromText(R"(<relatorio versao="1"><pagina largura="100" altura="40"/>
        <banda nome="D" tipo="dados" dataset="Itens" altura="30"><texto largura="90" altura="5">[Itens.N]</texto></banda>
        </relatorio>)");
    DataSet itens("Itens");
    itens.addField("N", FieldType::Integer);
    // Two pages, so that one step forward can be seen in currentPage.
    for (int i = 0; i < 2; ++i) {
        itens.append();
        itens.setValue("N", i);
    }
    r.setDataSets({&itens});
    ASSERT_TRUE(r.prepare());
    ReportPreview janela(r.prepared(), PreviewOptions{});
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    auto *proxima = janela.findChild<QPushButton *>("btnProxima");
    auto *fechar = janela.findChild<QPushButton *>("btnFechar");
    ASSERT_TRUE(proxima && fechar);
    // The key goes to the button that has the focus. If the default button took it, the window
    // would close and the isVisible check fail.
    proxima->setFocus();
    QTest::keyClick(proxima, Qt::Key_Return);
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(janela.currentPage(), 1);
    fechar->setFocus();
    QTest::keyClick(fechar, Qt::Key_Return);
    EXPECT_FALSE(janela.isVisible());
}

// "Imprimir" where there is no printer: the pages kept as a PDF in the folder the caller names, and the
// operator told its name, rather than only told there is no printer.
TEST(ReportPreview, SemImpressoraImprimirGuardaOPdfEDizOnde) {
    // Only a machine without printers takes this path, so the test is skipped elsewhere.
    if (!noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    Report r;
    r.loadFromText(R"(<relatorio versao="1"><pagina largura="100" altura="40"/>
        <banda nome="T" tipo="titulo" altura="10"><texto largura="90" altura="5">VENDAS</texto></banda>
        </relatorio>)");
    ASSERT_TRUE(r.prepare());
    QTemporaryDir pasta;
    PreviewOptions opt;
    opt.caption = "Relatório de Vendas";
    // QTemporaryDir makes the parent only; the PDF subfolder is left to the code under test.
    opt.pdfFolderWithoutPrinter = pasta.path() + "/PDF";
    opt.pdfBaseName = "Vendas";
    ReportPreview janela(r.prepared(), opt);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QString aviso;
    // The click below does not return while the message box is open. The timer is set first and
    // fires inside the box's event loop, where it keeps the text and accepts the box; without it
    // the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            aviso = caixa->text();
            caixa->accept();
        }
    });
    QTest::mouseClick(janela.findChild<QPushButton *>("btnImprimir"), Qt::LeftButton);
    // The base name starts the file name and the rest varies, so the file is found by pattern.
    const QStringList pdfs = QDir(opt.pdfFolderWithoutPrinter).entryList({"Vendas_*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(aviso.toStdString(),
              "Sem impressora. O relatório \"Relatório de Vendas\" foi gravado em PDF:\n" +
                  QDir(opt.pdfFolderWithoutPrinter).filePath(pdfs[0]).toStdString());
    // Falling back to a PDF does not close the preview.
    EXPECT_TRUE(janela.isVisible());
}
