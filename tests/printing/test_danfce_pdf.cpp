/*
 * Prints DANFC-e notes to real PDF files and reads them back with PDF tools, checking text, QR
 * codes, images, page size and page count. Configurar gives a report its template, margins and
 * output folder; a note, or the linked host's list when none is passed, is then printed, and
 * ArquivoPDF tells where the file went. Every test works in its own temporary folder. The sample
 * notes share one key unless another is given, and files are named after the key, so repeated
 * prints in a test go to separate folders.
 */
#include "printing/FscNFeDANFCEFR.h"

#include "fiscal/nfe/NFe.h"

#include "NotaDanfe.h"
#include "TempDir.h"
#include "platform/report/PdfTools.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace zv::printing;
using namespace zv::base;
using zv::test::HostTeste;
using zv::test::NotaAutorizada;
using zv::test::TempDir;

namespace {

// The build passes in the resource folder as a macro, so the tests use the shipped templates and
// not copies.
const std::string kRecursos = ZV_RESOURCES_DIR;

std::string Modelo(const char *nome) {
    return kRecursos + "/" + nome;
}

// The DANFC-e as the till sets it up: trade-name issuer off, small margins, no preview.
void Configurar(TFscNFeDANFCEFR &d, const std::string &pasta, const char *modelo = "Report/DANFeNFCe.fr3") {
    // The template is named by path here, but FastFile also takes the template text itself, as the
    // test of errors below shows.
    d.FastFile(Modelo(modelo));
    d.MostraPreview = false;
    d.MostraStatus = false;
    // Margins are in millimetres. A value above zero replaces the template's margin, while zero
    // leaves the template's in force.
    d.MargemSuperior = 0.8;
    d.MargemInferior = 0.8;
    d.MargemEsquerda = 0.6;
    d.MargemDireita = 0.51;
    d.Sistema = "Zorvana PDV";
    d.PathPDF(pasta);
}

// Counts the rows that pdfimages lists, one per image. If the tool prints nothing the result is
// -2, which matches no expected count and so fails the test.
int Imagens(const std::string &pdf) {
    const std::string lista = zv::test::Ferramenta("pdfimages", {"-list", QString::fromStdString(pdf)});
    int linhas = 0;
    for (char c : lista)
        linhas += c == '\n';
    return linhas - 2; // two header lines
}

// Plain byte search, so case and accents must match exactly. It also finds a text inside a longer
// one: "10,00" would be found in "110,00".
bool Contem(const std::string &texto, const std::string &parte) {
    return texto.find(parte) != std::string::npos;
}

} // namespace

TEST(DANFCePdf, NotaAutorizadaDe30Itens) {
    TempDir tmp;
    TFscNFeDANFCEFR d;
    // Neither of the two nested folders exists yet; printing has to create them.
    const std::string pasta = tmp.path() + "/novas/pdf";
    Configurar(d, pasta);
    auto n = NotaAutorizada(30);
    d.ImprimirDANFEPDF(n.get());

    const std::string pdf = pasta + "/" + zv::test::kChaveNota + "-nfe.pdf";
    EXPECT_EQ(d.ArquivoPDF(), pdf);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(pdf)));
    const std::string texto = zv::test::PdfTexto(pdf);
    // The amounts fit together: 30 items at 2 x 2,50 are 150,00, and 140,00 by card with 10,00 of
    // change means 20,00 in cash.
    for (const char *parte : {"MERCADINHO BOA VISTA LTDA",
                              "CNPJ: 12.345.678/0001-95",
                              "PRODUTO DE TESTE 0001",
                              "PRODUTO DE TESTE 0030",
                              "2,00 UN x 2,50",
                              "QTD. TOTAL DE ITENS",
                              "VALOR A PAGAR R$",
                              "150,00",
                              "Dinheiro",
                              "Cartão de Crédito Visa",
                              "140,00",
                              "Troco R$",
                              "10,00",
                              "3526 1212 3456 7800 0195 6500 1000 0001 2310 0000 1234",
                              "PROTOCOLO DE AUTORIZAÇÃO DE USO",
                              "135260000012345",
                              "14/12/2026 10:30:20",
                              "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
                              "NFC-e nº 000.000.123 Série 1",
                              "ÁREA DE MENSAGEM FISCAL",
                              "Tributos Totais Incidentes",
                              "12,34",
                              "Zorvana PDV"})
        EXPECT_TRUE(Contem(texto, parte)) << parte;
    EXPECT_FALSE(Contem(texto, "CONTINGÊNCIA"));
    // Comparing the whole result, with its one line break, checks that the page has a single QR
    // code and that it reads back exactly.
    EXPECT_EQ(zv::test::PdfQrCodes(pdf, tmp.path()), std::string(zv::test::kQrCodeNota) + "\n");

    double w = 0, h = 0;
    ASSERT_TRUE(zv::test::PdfTamanho(pdf, w, h));
    // PDF sizes are in points, 72 to the inch: 80 mm is about 226.8. All 30 items must fit on one
    // page, since the roll grows in height instead of breaking.
    EXPECT_NEAR(w, 80 / 25.4 * 72, 0.5); // one 80 mm roll page
    EXPECT_EQ(zv::test::PdfPaginas(pdf), 1);
    const std::string info = zv::test::PdfInfo(pdf);
    EXPECT_TRUE(Contem(info, "Nota Fiscal Eletrônica")) << info;
    EXPECT_TRUE(Contem(info, "Zorvana PDV")) << info;
}

TEST(DANFCePdf, ContingenciaHomologacaoELogo) {
    TempDir tmp;
    const std::string logo = tmp.path() + "/logo.png";
    // A plain coloured picture is enough, because the test counts images and does not look at
    // them.
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    ASSERT_TRUE(img.save(QString::fromStdString(logo)));

    // The three flags say how to change the note and the report. ausentes matters as much as
    // presentes: the message of one state must not leak into the other.
    struct Case {
        const char *nome;
        bool offline, homologacao, comLogo;
        std::vector<const char *> presentes;
        std::vector<const char *> ausentes;
    };
    const Case cases[] = {
        {"offline",
         true,
         false,
         false,
         {"EMITIDA EM CONTINGÊNCIA", "Pendente de autorização", "NFC-e emitida em contingência"},
         {"PROTOCOLO DE AUTORIZAÇÃO", "HOMOLOGAÇÃO", "ÁREA DE MENSAGEM FISCAL"}},
        {"homologacao",
         false,
         true,
         true,
         {"EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO", "SEM VALOR FISCAL", "135260000012345"},
         {"CONTINGÊNCIA", "ÁREA DE MENSAGEM FISCAL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        TFscNFeDANFCEFR d;
        // Both cases print a note with the same key, so a folder for each keeps their files apart.
        Configurar(d, tmp.path() + "/" + c.nome);
        auto n = NotaAutorizada(2);
        if (c.offline) {
            // An offline note has no answer from the tax office yet, so protocol and receipt date
            // go together with the emission type.
            n->Ide.tpEmis = teOffLine;
            n->procNFe.nProt.clear();
            n->procNFe.dhRecbto = 0;
        }
        if (c.homologacao)
            n->Ide.tpAmb = taHomologacao;
        if (c.comLogo)
            d.Logo = logo;
        d.ImprimirDANFEPDF(n.get());
        const std::string texto = zv::test::PdfTexto(d.ArquivoPDF());
        for (const char *p : c.presentes)
            EXPECT_TRUE(Contem(texto, p)) << p;
        for (const char *p : c.ausentes)
            EXPECT_FALSE(Contem(texto, p)) << p;
        EXPECT_EQ(Imagens(d.ArquivoPDF()), c.comLogo ? 2 : 1); // the logo only when set, and the QR code
        EXPECT_EQ(zv::test::PdfQrCodes(d.ArquivoPDF(), tmp.path() + "/" + c.nome),
                  std::string(zv::test::kQrCodeNota) + "\n");
    }
}

TEST(DANFCePdf, NotaSemQrCodeUsaOEnderecoDoComponente) {
    TempDir tmp;
    HostTeste host;
    TFscNFeDANFCEFR d;
    d.FscNFe(&host);
    d.Dados().Servicos = &host;
    Configurar(d, tmp.path());
    auto n = NotaAutorizada(1);
    // Blanks count as no QR code. The host then builds the address from the state code 35, the
    // note's key and the consumer's CPF, which is what the decoded text shows.
    n->infNFeSupl.qrCode = "  ";
    d.ImprimirDANFEPDF(n.get());
    EXPECT_EQ(zv::test::PdfQrCodes(d.ArquivoPDF(), tmp.path()),
              std::string("https://qr.teste/?p=35|") + zv::test::kChaveNota + "|52998224725\n");
}

TEST(DANFCePdf, TodasAsNotasDaListaNumPdf) {
    TempDir tmp;
    HostTeste host;
    TFscNFeDANFCEFR d;
    d.FscNFe(&host);
    d.Dados().Servicos = &host;
    Configurar(d, tmp.path());
    auto a = NotaAutorizada(2);
    auto b = NotaAutorizada(3, "35261212345678000195650010000004561000004567");
    // The list holds plain pointers; a and b own the notes and must live until the last print
    // below.
    host.notas = {a.get(), b.get()};
    // Called without a note, it prints all those in the host's list into one file.
    d.ImprimirDANFEPDF();
    // A file with several notes takes the key of the last one as its name.
    EXPECT_EQ(d.ArquivoPDF(), tmp.path() + "/35261212345678000195650010000004561000004567-nfe.pdf");
    EXPECT_EQ(zv::test::PdfPaginas(d.ArquivoPDF()), 2);
    const std::string texto = zv::test::PdfTexto(d.ArquivoPDF());
    EXPECT_TRUE(Contem(texto, "NFC-e nº 000.000.123"));
    EXPECT_TRUE(Contem(texto, "NFC-e nº 000.000.456"));

    // An empty list prepares nothing: no file, no name.
    host.notas.clear();
    d.PathPDF(tmp.path() + "/vazia");
    d.ImprimirDANFEPDF();
    // The name left by the earlier print must be cleared, or a caller would take the old file for
    // the result. The folder is not created either.
    EXPECT_EQ(d.ArquivoPDF(), "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tmp.path() + "/vazia")));
    d.ImprimirDANFE(); // neither previews nor prints

    // A document name replaces both the key and the "-nfe" ending. This print goes to the folder
    // that the empty list left uncreated, so it is made now.
    d.NomeDocumento("cupom-final");
    host.notas = {a.get()};
    d.ImprimirDANFEPDF();
    EXPECT_EQ(d.ArquivoPDF(), tmp.path() + "/vazia/cupom-final.pdf");
}

TEST(DANFCePdf, ErrosDeModeloEDeLigacao) {
    TempDir tmp;
    TFscNFeDANFCEFR d;
    Configurar(d, tmp.path());
    auto n = NotaAutorizada(1);
    struct Case {
        std::string fastFile;
        bool comNota;
        std::string mensagem;
    };
    // Three failures: a blank template, a path to a file that does not exist, and a good template
    // with neither a note nor a linked component. The second ends in ".FR3" in capitals and must
    // still be taken for a path, not for template text.
    const Case cases[] = {
        {"  ", true, "Caminho do arquivo de impressão do DANFE não assinalado."},
        {tmp.path() + "/nao/existe/DANFeNFCe.FR3", true,
         "Caminho do arquivo de impressão do DANFE \"" + tmp.path() +
             "/nao/existe/DANFeNFCe.FR3\" inválido."},
        {Modelo("Report/DANFeNFCe.fr3"), false, "Propriedade FscNFe não assinalada."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fastFile);
        d.FastFile(c.fastFile);
        try {
            d.ImprimirDANFEPDF(c.comNota ? n.get() : nullptr);
            // Reaching this line means that nothing was thrown. ADD_FAILURE does not stop the
            // test, so the other cases still run.
            ADD_FAILURE() << "sem erro";
        } catch (const EFscNFeDANFEFR &e) {
            EXPECT_EQ(e.what(), c.mensagem);
        }
        // A failed print leaves no file name behind.
        EXPECT_EQ(d.ArquivoPDF(), "");
    }

    // Anything not ending in ".fr3" is the template text itself.
    d.FastFile(R"(<relatorio versao="1"><pagina largura="80" altura="auto"/>
        <banda nome="B" tipo="dados" dataset="Identificacao" altura="5">
        <texto nome="T" x="0" y="0" largura="70" altura="5">Nota [Identificacao.NNF]</texto></banda></relatorio>)");
    // The same report prints normally after the failures above, so an error must not leave it in a
    // broken state.
    d.ImprimirDANFEPDF(n.get());
    EXPECT_TRUE(Contem(zv::test::PdfTexto(d.ArquivoPDF()), "Nota 000.000.123"));

    try {
        TFscNFeFRClass semDono(nullptr);
        ADD_FAILURE() << "sem erro";
    } catch (const EFscNFeException &e) {
        EXPECT_STREQ(e.what(), "AOwner deve ser do tipo TFscDFeDANFeReport");
    }
}

TEST(DANFCePdf, MargensECopiasNaImpressora) {
    TempDir tmp;
    TFscNFeDANFCEFR d;
    Configurar(d, tmp.path());
    auto n = NotaAutorizada(2);

    d.MargemSuperior = 0;
    d.MargemEsquerda = 0;
    // Prepares the pages without writing or printing, which lets the test read the margins
    // straight from the result.
    ASSERT_TRUE(d.Dados().PrepareReport(n.get()));
    const auto &pg = d.Dados().frxReport().prepared().pages().front();
    EXPECT_DOUBLE_EQ(pg.marginTop, 2); // the template's own
    EXPECT_DOUBLE_EQ(pg.marginLeft, 2);
    EXPECT_DOUBLE_EQ(pg.marginBottom, 0.8);
    EXPECT_DOUBLE_EQ(pg.marginRight, 0.51);

    d.MargemSuperior = 0.8;
    // The margins are worked out while preparing, so a changed value needs another run. The page
    // is fetched anew afterwards because the earlier reference belongs to the old pages.
    ASSERT_TRUE(d.Dados().PrepareReport(n.get()));
    EXPECT_DOUBLE_EQ(d.Dados().frxReport().prepared().pages().front().marginTop, 0.8);

    const std::string impressora = tmp.path() + "/impressora.pdf";
    // Sends the printer's output to a file, so the copies can be counted: a one-page note in 3
    // copies gives 3 pages.
    d.Dados().ArquivoImpressao = impressora;
    d.NumCopias(3);
    d.ImprimirDANFE(n.get());
    EXPECT_EQ(zv::test::PdfPaginas(impressora), 3);
    EXPECT_TRUE(Contem(zv::test::PdfTexto(impressora), "PRODUTO DE TESTE 0002"));
}

// Every shipped template (each template suffix of the till) loads and prints a note; the receipt
// carries no fiscal parts.
TEST(DANFCePdf, ModelosDoSistema) {
    TempDir tmp;
    struct Case {
        const char *modelo;
        double largura; // mm
        bool fiscal;
    };
    // The "48mm" templates have pages 58 mm wide, and that is the width to expect in the PDF. The
    // DANFeComprovante templates are the receipts, marked false.
    const Case cases[] = {
        {"Schemas/DANFeNFCe.fr3", 80, true},          {"Report/DANFeNFCe.fr3", 80, true},
        {"Report/DANFeNFCe 48mm.fr3", 58, true},      {"Report/DANFeNFCePosto.fr3", 80, true},
        {"Report/DANFeComprovante.fr3", 80, false},   {"Report/DANFeComprovante 48mm.fr3", 58, false},
        {"Report/DANFeNFCe TM-T20.fr3", 80, true},    {"Report/DANFeComprovante TM-T20.fr3", 80, false},
        {"Report/DANFeNFCe EH.fr3", 80, true},        {"Report/DANFeComprovante EH.fr3", 80, false},
        {"Report/DANFeNFCe[Reduzida].fr3", 80, true}, {"Report/DANFeComprovante[Reduzida].fr3", 80, false},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.modelo);
        TFscNFeDANFCEFR d;
        // i goes up here, before it is used for the layout below, so the first template is tested
        // with i at 1. The folder number keeps files with the same key apart.
        const std::string pasta = tmp.path() + "/m" + std::to_string(i++);
        Configurar(d, pasta, c.modelo);
        // In mask mode the places come from the masks and not from a count, so a quantity of 2
        // prints as 2,000.
        d.CasasDecimais.Formato = tdetMascara;
        d.CasasDecimais.MaskqCom = d.CasasDecimais.MaskvUnCom = "###,###,###,##0.000";
        // The one-line layout is turned on for every second template, and never for the 58 mm
        // ones.
        d.ImprimeEmUmaLinha(c.largura > 60 && i % 2 == 0);
        auto n = NotaAutorizada(3);
        n->Det[0].Prod.vDesc = Currency::FromDouble(0.5);
        d.ImprimirDANFEPDF(n.get());
        const std::string texto = zv::test::PdfTexto(d.ArquivoPDF());
        EXPECT_TRUE(Contem(texto, "0003")) << texto; // one-line layouts cut the description
        EXPECT_TRUE(Contem(texto, "PRODUTO DE TESTE 000")) << texto;
        EXPECT_TRUE(Contem(texto, "2,000")) << texto;
        EXPECT_TRUE(Contem(texto, "Troco R$"));
        double w = 0, h = 0;
        ASSERT_TRUE(zv::test::PdfTamanho(d.ArquivoPDF(), w, h));
        EXPECT_NEAR(w, c.largura / 25.4 * 72, 0.5);
        // A receipt must say that it is no fiscal document and carry no QR code; a fiscal template
        // must do the opposite on both counts.
        EXPECT_EQ(Contem(texto, "NÃO É DOCUMENTO FISCAL"), !c.fiscal);
        EXPECT_EQ(zv::test::PdfQrCodes(d.ArquivoPDF(), pasta).empty(), !c.fiscal);
    }
}

#if __has_include("fiscal/dfe/FscNFe.h")
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"

// Linked both ways to the NF-e component, the DANFC-e prints the component's notes list.
TEST(DANFCePdf, NotasDoComponenteNFe) {
    TempDir tmp;
    zv::dfe::TFscNFe nfe;
    TFscNFeDANFCEFR d;
    d.FscNFe(&nfe);
    // Setting the component on the report also registers the report with the component. The rest
    // depends on that link, so the test stops here without it.
    ASSERT_EQ(nfe.DANFE(), &d);
    Configurar(d, tmp.path());
    // The component's list owns its notes, so they are filled in place instead of being built
    // outside and handed over.
    zv::test::PreencherNotaAutorizada(nfe.NotasFiscais().Add().NFe(), 2);
    zv::test::PreencherNotaAutorizada(nfe.NotasFiscais().Add().NFe(), 3,
                                      "35261212345678000195650010000004561000004567");
    // The print starts from the component and reaches the report through the link; as with the
    // host's list, the last key names the file.
    nfe.NotasFiscais().ImprimirPDF();
    EXPECT_EQ(d.ArquivoPDF(), tmp.path() + "/35261212345678000195650010000004561000004567-nfe.pdf");
    EXPECT_EQ(zv::test::PdfPaginas(d.ArquivoPDF()), 2);
}
#endif

// A unit price of three places at a till that prints two: the line shows the price the note carries, so
// the customer reads quantity times price, the discount given and what the line costs, each as the note
// has it, and the totals below them. Amounts computed here: 7 x 4,995 = 34,965, to the even cent 34,96;
// less 0,13 of discount, 34,83.
TEST(DANFCePdf, PrecoComTresCasasNumCaixaDeDuas) {
    // Whole numbers keep the expected amounts exact: 7000 x 4995 = 34965000, and dividing by 10000
    // gives 3496 cents with 5000 left over.
    const long long milesimos = 7000 * 4995; // quantity and price in thousandths: 10^-6 of a real
    long long vProd = milesimos / 10000;
    // Rounds half to even: the rest of 5000 is exactly half and 3496 is even, so it stays 34,96.
    // An odd count of cents would go up.
    if (const long long resto = milesimos % 10000; 2 * resto > 10000 || (2 * resto == 10000 && vProd % 2))
        ++vProd;
    const long long vDesc = 13, vNF = vProd - vDesc;
    // Writes cents as reais with two digits after the comma: 3483 gives "34,83" and 13 gives
    // "0,13".
    const auto reais = [](long long c) {
        return std::to_string(c / 100) + "," + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
    };
    // The places of the price can come from a number or from a mask. Both are set to two, and
    // neither may cut the third place of 4,995.
    for (const auto formato : {tdetInteger, tdetMascara}) {
        SCOPED_TRACE(formato == tdetInteger ? "casas" : "máscara");
        TempDir tmp;
        TFscNFeDANFCEFR d;
        Configurar(d, tmp.path());
        d.CasasDecimais.Formato = formato;
        d.CasasDecimais.vUnCom(2);
        d.CasasDecimais.MaskvUnCom = formato == tdetInteger ? ",0.00" : "###,###,###,##0.00";
        d.ImprimeDescAcrescItem = true;
        auto n = NotaAutorizada(1);
        auto &p = n->Det[0].Prod;
        p.qCom = p.qTrib = Currency(7);
        p.vUnCom = p.vUnTrib = 4.995;
        // The raw unit is a ten-thousandth, so cents are multiplied by 100: 3496 becomes 349600.
        // This keeps floating point out of the amounts.
        p.vProd = Currency::FromRaw(vProd * 100);
        p.vDesc = Currency::FromRaw(vDesc * 100);
        n->Total.ICMSTot.vProd = p.vProd;
        n->Total.ICMSTot.vDesc = p.vDesc;
        n->Total.ICMSTot.vNF = Currency::FromRaw(vNF * 100);
        n->pag.vTroco = Currency(20) - n->Total.ICMSTot.vNF;
        d.ImprimirDANFEPDF(n.get());
        const std::string texto = zv::test::PdfTexto(d.ArquivoPDF());
        for (const std::string &parte :
             {std::string("7,00 UN x 4,995"), reais(vProd), reais(vDesc), reais(vNF)})
            EXPECT_TRUE(Contem(texto, parte)) << parte << "\n" << texto;
        // These would appear if the price were rounded to two places: 7 x 5,00 = 35,00, and 35,00
        // - 34,83 = 0,17 would then pass for the discount instead of 0,13.
        for (const std::string &ausente : {std::string("x 5,00"), std::string("0,17")})
            EXPECT_FALSE(Contem(texto, ausente)) << ausente << "\n" << texto;
    }
}
