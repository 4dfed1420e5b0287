// The sale's reports on a till without a printer: kept as PDF files in the data root's PDF folder, the
// operator told where; a voucher that fails says the operation it documents stands.

#include "CaixaTeste.h"

#include "app/DANFCe.h"
#include "backoffice/frmSangria.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "sale/screen/PortsQt.h"

#include <filesystem>

namespace zv::backoffice {
namespace {

namespace fs = std::filesystem;
using test::CaixaTeste;

// Puts the report template from the source tree into the Report folder beside the program, where
// the failing-voucher test below also removes it. Overwriting lets several tests copy the same
// template without an error.
void copiarModelo(const char *modelo) {
    const std::string report = platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report");
    fs::create_directories(report);
    fs::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/Report/" + modelo, report + "/" + modelo,
                  fs::copy_options::overwrite_existing);
}

std::vector<std::string> pdfsDe(const std::string &pasta, const std::string &inicio) {
    std::vector<std::string> r;
    // directory_iterator throws on a folder that does not exist, so a missing folder gives an
    // empty list and the caller's size check reports the failure.
    if (fs::is_directory(pasta))
        for (const auto &f : fs::directory_iterator(pasta))
            if (f.path().filename().string().starts_with(inicio))
                r.push_back(f.path().string());
    return r;
}

TEST(RelatoriosSemImpressora, TheVoucherIsKeptAsAPdfAndTheOperatorToldWhere) {
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    CaixaTeste t;
    copiarModelo("ImpCancelamento.fr3");
    sale::AppWindows janelas(*t.b.contexto);
    janelas.ImprimirRelatorio("ImpCancelamento.fr3", {{"numero", "000123"},
                                                      {"chave", "Sem Chave"},
                                                      {"protocolo", "Sem Protocolo"},
                                                      {"valor", "27,90"},
                                                      {"hora", "15/12/26 10:00:00"}});
    const auto pdfs = pdfsDe(app::PastaPDF(), "ImpCancelamento_");
    // Must stop here on any other count, because pdfs[0] is read below.
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_NE(test::PdfTexto(pdfs[0]).find("000123"), std::string::npos);
    ASSERT_EQ(t.mensagens().size(), 1u);
    EXPECT_EQ(t.mensagens()[0],
              "Cancelamento registrado.\nSem impressora: o relatório foi gravado em PDF:\n" + pdfs[0]);
}

TEST(RelatoriosSemImpressora, AVoucherThatFailsSaysTheCancellationStands) {
    CaixaTeste t;
    // fs::remove does not fail when the template is already absent, so the test does not depend on
    // which tests ran before. There is no printer check, as the missing template is expected to
    // fail either way.
    fs::remove(platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report/ImpCancelamento.fr3"));
    sale::AppWindows janelas(*t.b.contexto);
    janelas.ImprimirRelatorio("ImpCancelamento.fr3", {{"numero", "000123"}});
    ASSERT_EQ(t.mensagens().size(), 1u);
    EXPECT_TRUE(t.mensagens()[0].starts_with("Cancelamento registrado, mas o comprovante não foi impresso: "))
        << t.mensagens()[0];
    // The reason after the fixed opening has to name the template, so the operator can tell what
    // is missing.
    EXPECT_NE(t.mensagens()[0].find("ImpCancelamento.fr3"), std::string::npos) << t.mensagens()[0];
}

// A withdrawal's two copies on a till without a printer: the movement is done, each copy kept as a PDF
// with the operator told where, not reported as a voucher that failed.
TEST(RelatoriosSemImpressora, AWithdrawalsVouchersAreKeptAsPdfs) {
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    CaixaTeste t;
    t.b.Sql("UPDATE PARAMETROS SET HAB_2V_SANGRIA = 0");
    TfrmSangria frm(*t.b.contexto);
    frm.Supervisor = 7;
    test::Mostrar(frm);
    test::Digita("Deposito");
    test::Tecla(Qt::Key_Tab);
    test::Digita("42,10");
    test::Tecla(Qt::Key_Return);
    test::Tecla(Qt::Key_Return);
    // The movement has to count as both recorded and printed: a copy kept as a PDF is a success
    // here, and r.erro shows the reason if it is not.
    const ResultadoMovimento &r = frm.Resultado();
    EXPECT_TRUE(r.gravado && r.impresso) << r.erro;
    auto pdfs = pdfsDe(app::PastaPDF(), "Comprovante_");
    ASSERT_EQ(pdfs.size(), 2u);
    // The directory gives its files in no set order. Sorted by path, pdfs[0] has to be the copy
    // announced first in the messages below.
    std::sort(pdfs.begin(), pdfs.end());
    for (const auto &pdf : pdfs)
        EXPECT_NE(test::PdfTexto(pdf).find("42,10"), std::string::npos) << pdf;
    // Compares the whole list, so the order counts and any extra message fails the test, with the
    // success message coming after both copies.
    EXPECT_EQ(t.mensagens(),
              (std::vector<std::string>{"Sem impressora: o comprovante foi gravado em PDF:\n" + pdfs[0],
                                        "Sem impressora: o comprovante foi gravado em PDF:\n" + pdfs[1],
                                        "Procedimento concluído com sucesso!"}));
}

} // namespace
} // namespace zv::backoffice
