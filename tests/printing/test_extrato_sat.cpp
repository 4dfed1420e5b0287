// The SAT receipt of CF-e and cancellations returned by the SAT library stand-in, in homologation and in
// production: layouts exported to PDF and HTML and read back as a customer or a scanner would.

#include "TempDir.h"
#include "fiscal/base/datahora.h"
#include "fiscal/sat/FscSAT.h"
#include "printing/FscSATExtratoFortes.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace zv;
using namespace zv::printing;
using base::Currency;
namespace fs = std::filesystem;

namespace {

std::string executar(const QString &programa, const QStringList &args) {
    QProcess p;
    p.start(programa, args);
    // Blocks until the program ends or a minute passes. A program that cannot start leaves the
    // output empty, so checks that expect text from it fail.
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// Reads the whole file as raw bytes; one that cannot be opened gives an empty string.
std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// A SAT equipment in the test state of its stand-in, a component talking to it and a receipt linked.
struct Equipamento {
    // Member order matters: the folder must exist before the variables that point into it, and
    // destruction runs backwards, so the receipt goes before the component, then the variables are
    // restored and the folder is removed last.
    test::TempDir raiz;
    test::ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    test::ScopedEnv pasta{"ZV_DLLSAT_PASTA", raiz / "estado"};
    sat::TFscSAT sat;
    TFscSATExtratoFortes extrato;

    // tpAmb 1 production, 2 homologation.
    explicit Equipamento(int tpAmb = 1) {
        // An output stream does not create missing folders, so this has to come before the state
        // file is written.
        fs::create_directories(raiz / "estado");
        // The stream is a temporary that closes at the end of the statement, so the state is
        // complete on disk before the library is initialised. Its two CNPJs are the same as those
        // given to the configuration below.
        std::ofstream(raiz / "estado/estado.ini") << "cnpjSoftwareHouse=16716114000172\n"
                                                     "cnpjEmitente=11222333000181\n"
                                                     "tpAmb="
                                                  << tpAmb << "\n";
        sat.Modelo(sat::satDinamico_stdcall);
        sat.NomeDLL(ZV_DLLSAT);
        sat.ArqSessoes = raiz / "SessoesSAT.txt";
        auto &c = sat.Config();
        c.infCFe_versaoDadosEnt = 0.08;
        c.EhUTF8(true);
        c.ide_CNPJ = "16716114000172";
        c.ide_numeroCaixa = 1;
        c.emit_CNPJ = "11222333000181";
        c.emit_IE = "111111111111";
        c.emit_cRegTrib = base::RTSimplesNacional;
        c.emit_cRegTribISSQN = base::RTISSNenhum;
        c.emit_indRatISSQN = base::irNao;
        // The component asks for the activation code through this callback, so it is assigned
        // before Inicializar.
        sat.OnGetcodigoDeAtivacao = [](std::string &codigo) { codigo = "12345678"; };
        sat.Inicializar();
        extrato.FscSAT(&sat);
        // No preview, so that the tests run unattended and the receipt goes straight to the chosen
        // export.
        extrato.MostraPreview = false;
        extrato.LarguraBobina = 250;
        extrato.MargemEsquerda = extrato.MargemDireita = extrato.MargemSuperior = extrato.MargemInferior =
            1.0;
        extrato.Sistema = "Zorvana PDV";
        extrato.Site = "www.zorvanatec.com.br";
        // Exports land below the temporary folder; the file name checks expect them in its
        // "pdf/SAT" part.
        extrato.PathPDF(raiz / "pdf");
    }

    // Appends an item to the component's current CF-e and returns it for the caller to add what
    // differs, such as the EAN or the approximate tax. Callers start with InicializaCFe, so the
    // numbering begins on a blank sale.
    sat::TDetCollectionItem &Item(const char *codigo, const char *nome, double qtd, double preco) {
        auto &d = sat.CFe().Det.New();
        // Counted after New(), so the first item gets number 1.
        d.nItem = sat.CFe().Det.Count();
        d.Prod.cProd = codigo;
        d.Prod.xProd = nome;
        d.Prod.NCM = "10063021";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = Currency::FromDouble(qtd);
        d.Prod.vUnCom = preco;
        // A CSOSN and not a CST, to agree with the Simples Nacional regime set for the issuer in
        // the constructor.
        d.Imposto.ICMS.CSOSN = base::csosn102;
        d.Imposto.PIS.CST = base::pis49;
        d.Imposto.COFINS.CST = base::cof49;
        return d;
    }

    // A cash sale of 10.50 (two items) without a consumer document, issued by the equipment.
    void Vender(double pago = 10.5) {
        // Clears what an earlier sale left, so the items below are the whole CF-e.
        sat.InicializaCFe();
        auto &a = Item("1", "ARROZ TIPO 1", 1, 6.00);
        a.Prod.cEAN = "7891000315507";
        // Only this item carries an approximate tax, so 0,72 on a receipt can be traced to it.
        a.Imposto.vItem12741 = Currency::FromDouble(0.72);
        Item("2", "FEIJAO", 1, 4.50);
        auto &mp = sat.CFe().Pagto.New();
        mp.cMP = base::mpDinheiro;
        // The default payment equals 6.00 + 4.50, so there is no change to give.
        mp.vMP = Currency::FromDouble(pago);
        sat.EnviarDadosVenda();
        // ASSERT_EQ returns without a value, so this method has to stay void. The equipment's raw
        // answer is printed on failure.
        ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
    }

    std::string textoPdf(const std::string &pdf) {
        // The final "-" sends the text to standard output, and -layout keeps the columns of a line
        // together.
        return executar("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    }

    // What a scanner reads on the receipt's page.
    std::vector<std::string> codigos() {
        // Needs a receipt printed beforehand, because it takes the first page of the last layout.
        const QImage pagina = extrato.Paginas().pages().front().render(300);
        const QString png = QString::fromStdString(raiz / "pagina.png");
        pagina.save(png);
        std::vector<std::string> r;
        // With --raw each code is printed alone on its line, without its type in front, so the
        // lines compare directly with the expected contents.
        std::istringstream s(executar("zbarimg", {"-q", "--raw", png}));
        for (std::string l; std::getline(s, l);) {
            // A byte order mark at the start of a line would make an otherwise equal text differ.
            if (l.starts_with("\xEF\xBB\xBF"))
                l = l.substr(3);
            if (!l.empty())
                r.push_back(l);
        }
        return r;
    }
};

// Exact search, case and blanks included; callers for whom spacing does not matter pass both texts
// through compacto first.
bool contem(const std::string &texto, const std::string &trecho) {
    return texto.find(trecho) != std::string::npos;
}

// Without blanks and line breaks: how pdftotext spaces and breaks the lines does not matter.
std::string compacto(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
    return s;
}

} // namespace

// Full, short and cancellation receipts in both environments, exported to PDF and HTML.
TEST(ExtratoSAT, LeiautesEmPdfEHtml) {
    struct Caso {
        int tpAmb;
        sat::TFscSATExtratoLayOut leiaute;
    };
    const Caso casos[] = {{2, sat::lCompleto},
                          {1, sat::lCompleto},
                          {1, sat::lResumido},
                          {2, sat::lCancelamento},
                          {1, sat::lCancelamento}};
    for (const auto &c : casos) {
        SCOPED_TRACE("tpAmb " + std::to_string(c.tpAmb) + " leiaute " + std::to_string(c.leiaute));
        // New equipment for each case, with its own folder and state, so that numbers and
        // cancellations do not carry over.
        Equipamento e(c.tpAmb);
        e.Vender();
        const bool cancelamento = c.leiaute == sat::lCancelamento;
        if (cancelamento) {
            // Cancelling needs a sale already issued by the same equipment, which is why Vender
            // runs for this layout too.
            e.sat.CancelarUltimaVenda();
            ASSERT_EQ(e.sat.Resposta().codigoDeRetorno(), 7000) << e.sat.RespostaComando();
        }
        const std::string id = e.sat.CFe().infCFe.ID;
        // Stops here if the key is not complete, since the cuts below rely on its 44 digits.
        ASSERT_EQ(id.size(), 44u);
        const std::string idCanc = e.sat.CFeCanc().infCFe.ID;
        std::string grupos;
        // The receipt shows the key in eleven groups of four digits, with a blank before each
        // group except the first.
        for (size_t i = 0; i < 44; i += 4)
            grupos += (i ? " " : "") + id.substr(i, 4);

        std::string pdf, html;
        // The same CF-e is exported twice. ArquivoPDF holds the name of the latest export, HTML
        // included, so it is copied after each pass.
        for (auto filtro : {sat::fiPDF, sat::fiHTML}) {
            e.extrato.Filtro = filtro;
            if (c.leiaute == sat::lCompleto)
                e.sat.ImprimirExtrato();
            else if (c.leiaute == sat::lResumido)
                e.sat.ImprimirExtratoResumido();
            else
                e.sat.ImprimirExtratoCancelamento();
            (filtro == sat::fiPDF ? pdf : html) = e.extrato.ArquivoPDF();
        }
        ASSERT_TRUE(pdf.ends_with(".pdf")) << pdf;
        ASSERT_TRUE(html.ends_with(".html")) << html;
        const std::string t = compacto(e.textoPdf(pdf));
        // The HTML's texts without their tags.
        const std::string h = compacto(std::regex_replace(ler(html), std::regex("<[^>]*>"), ""));
        const std::string numero = std::to_string(e.sat.CFe().ide.nCFe);
        const std::string numeroCanc = std::to_string(e.sat.CFeCanc().ide.nCFe);
        // Both formats must satisfy the same expectations, which is why their texts were reduced
        // to the same compact form.
        for (const std::string *documento : {&t, &h}) {
            // Hides the outer function on purpose of spacing: it compacts the expected text as
            // well, so the phrases below can be written as they are read.
            auto contem = [&](const std::string &texto, const std::string &trecho) {
                return ::contem(texto, compacto(trecho));
            };
            const std::string &texto = *documento;
            // In homologation the receipt shows 000000 instead of its number and carries the test
            // banner.
            if (c.tpAmb == 2) {
                EXPECT_TRUE(contem(texto, "EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT")) << texto;
                EXPECT_TRUE(contem(texto, "= T E S T E =")) << texto;
            } else {
                // In production a sale number is padded to six digits, 1 becoming "000001", while
                // a cancellation shows its own number without padding.
                const std::string n =
                    cancelamento ? numeroCanc : std::string(6 - numero.size(), '0') + numero;
                EXPECT_TRUE(contem(texto, "EXTRATO N° " + n + " do CUPOM")) << texto;
                EXPECT_FALSE(contem(texto, "= T E S T E =")) << texto;
            }
            EXPECT_TRUE(contem(texto, "CONSUMIDOR NÃO IDENTIFICADO")) << texto;
            EXPECT_TRUE(contem(texto, grupos)) << texto;
            EXPECT_TRUE(contem(texto, "Zorvana PDV")) << texto;
            EXPECT_TRUE(contem(texto, "10,50")) << texto;
            EXPECT_TRUE(contem(texto, "De olho na nota")) << texto;
            if (cancelamento) {
                EXPECT_TRUE(contem(texto, "CANCELAMENTO")) << texto;
                EXPECT_TRUE(contem(texto, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO")) << texto;
                // A cancellation shows two keys: that of the cancelled sale, checked above, and
                // its own, recognised here by its first two groups.
                EXPECT_TRUE(contem(texto, idCanc.substr(0, 4) + " " + idCanc.substr(4, 4))) << texto;
                // The total and the payment are checked only on the receipts of a sale.
                continue;
            }
            EXPECT_TRUE(contem(texto, "TOTAL R$")) << texto;
            EXPECT_TRUE(contem(texto, "Dinheiro")) << texto;
            // Comparing with the layout checks both ways: item lines and the tax footnote must
            // appear in the full receipt and be absent from the short one.
            EXPECT_EQ(contem(texto, "VL ITEM R$"), c.leiaute == sat::lCompleto) << texto;
            EXPECT_EQ(contem(texto, "FEIJAO"), c.leiaute == sat::lCompleto) << texto;
            EXPECT_EQ(contem(texto, "* Valor Aproximado dos Tributos dos Itens"), c.leiaute == sat::lCompleto)
                << texto;
        }
        // The prefix tells sales from cancellations; "CFe-" cannot match a "CFeCan-" name because
        // of its hyphen.
        EXPECT_TRUE(std::regex_search(
            pdf, std::regex(cancelamento ? "/pdf/SAT/CFeCan-\\d{4}_" : "/pdf/SAT/CFe-\\d{4}_")))
            << pdf;
        // 250 pixels of roll: 66 mm of paper.
        EXPECT_TRUE(::contem(executar("pdfinfo", {QString::fromStdString(pdf)}), "Page size:       187 x"))
            << pdf;
    }
}

// The QR code carries ID|date-time|10.50||signature for a sale without a consumer document; each
// barcode 22 digits of the key.
TEST(ExtratoSAT, CodigosLidosPorScanner) {
    Equipamento e;
    e.Vender();
    e.extrato.Filtro = sat::fiPDF;
    e.extrato.ImprimirExtrato();
    const auto &cfe = e.sat.CFe();
    // Date and time are held in separate fields, so the date part of one is added to the time part
    // of the other. The result has 14 digits: 5 January 2027 at 09:08:07 gives 20270105090807.
    const std::string quando = base::FormatarDataHora("yyyymmddhhnnss", sat::ParteData(cfe.ide.dEmi()) +
                                                                            sat::ParteHora(cfe.ide.hEmi()));
    // The total uses a point, unlike the comma printed on the receipt, and the empty field between
    // the bars is the consumer's document.
    const std::string qr = cfe.infCFe.ID + "|" + quando + "|10.50||" + cfe.ide.assinaturaQRCODE;
    const auto lidos = e.codigos();
    // Searched for anywhere in the list, so the order in which the scanner reports the codes does
    // not matter.
    EXPECT_NE(std::find(lidos.begin(), lidos.end(), qr), lidos.end()) << ::testing::PrintToString(lidos);
    EXPECT_NE(std::find(lidos.begin(), lidos.end(), cfe.infCFe.ID.substr(0, 22)), lidos.end())
        << ::testing::PrintToString(lidos);
    EXPECT_NE(std::find(lidos.begin(), lidos.end(), cfe.infCFe.ID.substr(22, 22)), lidos.end())
        << ::testing::PrintToString(lidos);
}

// The item line: one or two lines, a long name cut to the line, the EAN instead of the code, the
// approximate taxes, a fuel price with three decimals.
TEST(ExtratoSAT, LinhaDoItem) {
    struct Caso {
        const char *nome;
        bool umaLinha, ean, combustivel;
        std::vector<std::string> esperado, ausente;
    };
    // Expected and absent texts work in pairs: "ESPECIAL", near the end of the long name, must
    // disappear when the item is held to one line and return when it may use two.
    const Caso casos[] = {
        {"uma linha", true, false, false, {"1 ARROZ TIPO 1", "1,00 UN X 6,00 (0,72)"}, {"7891000315507"}},
        // The EAN leaves the name no room on one line: the two-line form, with the name.
        {"ean", true, true, false, {"7891000315507 ARROZ TIPO 1", "(0,72)"}, {"001 1 "}},
        {"nome longo cortado", true, false, false, {"2 FARINHA DE MANDIOCA", "1,00 UN X 4,50"}, {"ESPECIAL"}},
        {"duas linhas", false, false, false, {"2 FARINHA DE MANDIOCA", "ESPECIAL DA CASA", "(0,72)"}, {}},
        {"combustivel", true, false, true, {"X 5,899"}, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Equipamento e;
        // The sale is never sent: the layout is built from a CF-e filled in memory, so values the
        // equipment would return have to be set here.
        e.sat.InicializaCFe();
        auto &a = e.Item("1", "ARROZ TIPO 1", 1, 6.00);
        a.Prod.cEAN = "7891000315507";
        a.Imposto.vItem12741 = Currency::FromDouble(0.72);
        auto &b = e.Item("2", "FARINHA DE MANDIOCA TORRADA FINA EXTRA ESPECIAL DA CASA", 1,
                         c.combustivel ? 5.899 : 4.5);
        b.Prod.EhCombustivel = c.combustivel;
        // The fuel total is 5.899 cut to 5.89, not rounded to 5.90; the unit price must still show
        // all three decimals.
        b.Prod.vProd = Currency::FromDouble(c.combustivel ? 5.89 : 4.5);
        e.extrato.LarguraBobina = 302;
        e.extrato.ImprimeEmUmaLinha = c.umaLinha;
        e.extrato.ImprimeCodigoEan = c.ean;
        e.extrato.Filtro = sat::fiHTML;
        e.extrato.ImprimirExtrato(&e.sat.CFe());
        // Taken from the page and not from the exported file, and not compacted, so the blanks in
        // the expected texts count.
        const std::string t = e.extrato.Paginas().pages().front().text().toStdString();
        for (const auto &x : c.esperado)
            EXPECT_TRUE(contem(t, x)) << x << "\n" << t;
        for (const auto &x : c.ausente)
            EXPECT_FALSE(contem(t, x)) << x << "\n" << t;
    }
}

// A 13-digit code leaves the one-line layout no room for the name: the item takes the two-line form with
// its name. The fiscal notes of a 0.06/0.07 CF-e, which the reader keeps in both lists, print once.
TEST(ExtratoSAT, CodigoLongoEObservacoesDoFisco) {
    // Both paper widths are tried, 66 mm and 80 mm, since the wider one must not bring back the
    // one-line form without the name.
    for (const double largura : {250.0, 302.0}) {
        SCOPED_TRACE(largura);
        Equipamento e;
        e.sat.InicializaCFe();
        // The 13 digits are the product code itself; the option to print the EAN is left alone.
        auto &a = e.Item("7891000315507", "ARROZ TIPO 1", 1, 6.00);
        a.Imposto.vItem12741 = Currency::FromDouble(0.72);
        auto &cfe = e.sat.CFe();
        // The same note goes into both lists, as a reader of the older layouts would leave it.
        for (auto *lista : {&cfe.obsFisco, &cfe.InfAdic.obsFisco}) {
            auto &o = lista->New();
            o.xCampo = "xCampo1";
            o.xTexto = "Observacao do fisco";
        }
        e.extrato.LarguraBobina = static_cast<int>(largura);
        e.extrato.ImprimeEmUmaLinha = true;
        e.extrato.Filtro = sat::fiHTML;
        e.extrato.ImprimirExtrato(&cfe);
        const std::string t = e.extrato.Paginas().pages().front().text().toStdString();
        EXPECT_TRUE(contem(t, "7891000315507 ARROZ TIPO 1")) << t;
        const auto primeira = t.find("xCampo1-Observacao do fisco");
        ASSERT_NE(primeira, std::string::npos) << t;
        // The search resumes one position after the first match, so a second copy anywhere later
        // on the page is found.
        EXPECT_EQ(t.find("xCampo1-Observacao do fisco", primeira + 1), std::string::npos) << t;
    }
}

// An empty document name names the file after the title; a logo that does not load is left out; with
// the unidentified consumer off and no document there is no consumer block.
TEST(ExtratoSAT, NomeLogoEConsumidor) {
    Equipamento e;
    e.Vender();
    // The file exists but holds plain text, so it is the decoding of the image that fails, not the
    // opening of the file.
    std::ofstream(e.raiz / "logo.png") << "isto não é uma imagem";
    e.extrato.Logo = e.raiz / "logo.png";
    e.extrato.ImprimeCPFNaoInformado = false;
    e.extrato.ImprimeQRCodeLateral = false;
    e.extrato.Filtro = sat::fiPDF;
    e.sat.ImprimirExtrato();
    // No document name was set, so the title is used, with the folder and extension added.
    EXPECT_EQ(e.extrato.ArquivoPDF(), e.raiz / ("pdf/SAT/" + e.extrato.Titulo() + ".pdf"));
    EXPECT_TRUE(fs::exists(e.extrato.ArquivoPDF()));
    const auto &pg = e.extrato.Paginas().pages().front();
    EXPECT_FALSE(contem(pg.text().toStdString(), "CONSUMIDOR"));
    // A logo would be a picture without the crisp mark, so finding only crisp ones shows that it
    // was left out and the codes were kept.
    for (const auto &item : pg.items)
        if (const auto *img = std::get_if<platform::report::PictureItem>(&item)) {
            EXPECT_TRUE(img->crisp) << "only codes are pictures";
        }

    // Given without an extension, which comes from the filter in use: ".html" here.
    e.extrato.NomeDocumento("extrato-venda");
    e.extrato.Filtro = sat::fiHTML;
    e.sat.ImprimirExtrato();
    EXPECT_EQ(e.extrato.ArquivoPDF(), e.raiz / "pdf/SAT/extrato-venda.html");
}

TEST(ExtratoSAT, DiminuirFonte) {
    QFont f("DejaVu Sans");
    f.setPixelSize(90);
    const QString longo(60, 'M');
    // Sixty wide letters cannot fit, so the size falls to the minimum: the 6 passed in corresponds
    // to 60 pixels of font size. Text that fits keeps its 90.
    EXPECT_EQ(DiminuirFonteSeNecessario(longo, f, 50, 6).pixelSize(), 60);
    EXPECT_EQ(DiminuirFonteSeNecessario("CURTO", f, 50, 6).pixelSize(), 90);
    // Both widths agree with 96 pixels per inch, rounded to whole millimetres: 250 / 96 x 25.4 is
    // 66.1, giving 66, and 302 gives 79.9, hence 80.
    EXPECT_EQ(TFscSATExtratoReportClass::LarguraPapelMm(250), 66);
    EXPECT_EQ(TFscSATExtratoReportClass::LarguraPapelMm(302), 80);
}
