/*
 * Checks a whole report run: an XML template is loaded, datasets, variables and a hook are
 * attached, prepare lays the bands out into pages, and the pages are exported or printed. Cupom
 * holds a receipt that several tests share, not yet prepared, so that a test can change its data
 * first. Tests on layout read the prepared pages directly; those on output write a PDF into a
 * temporary folder and read it back with command-line tools, so that text, images and codes are
 * checked as they land in the file.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include "PdfTools.h"
#include "TempDir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace zv::platform::report;
using zv::test::TempDir;

namespace {

// A receipt on an 80 mm roll: title with a logo from a dataset and a picture the hook fills, a header
// and a data band over the items, a child band for discounts, a summary with variables and a QR code,
// and a band that the hook hides.
const char *kCupom = R"(<?xml version="1.0" encoding="UTF-8"?>
<relatorio versao="1">
  <pagina largura="80" altura="auto" margem-esquerda="2" margem-direita="2" margem-superior="3"
          margem-inferior="3" tamanho="8"/>
  <banda nome="ReportTitle1" tipo="titulo" altura="22">
    <texto nome="Titulo" x="0" y="0" largura="76" altura="5" alinhamento="centro" negrito="sim">[Parametros.Loja]</texto>
    <imagem nome="ImgLogo" x="10" y="6" largura="20" altura="14" campo="Parametros.Logo"/>
    <imagem nome="ImgHook" x="46" y="6" largura="20" altura="14"/>
  </banda>
  <banda nome="CabItens" tipo="cabecalho" dados="MasterData1" altura="5">
    <texto nome="CabTexto" x="0" y="0" largura="76" altura="4">ITEM DESCRICAO VALOR</texto>
  </banda>
  <banda nome="MasterData1" tipo="dados" dataset="Itens" altura="auto">
    <texto nome="Num" x="0" y="0" largura="8" altura="4">[Line]</texto>
    <texto nome="Desc" x="8" y="0" largura="40" altura="4" cresce="sim">[Itens.Descricao]</texto>
    <texto nome="Valor" x="50" y="0" largura="26" altura="4" alinhamento="direita" formato=",0.00">[Itens.Valor]</texto>
    <linha nome="Sep" x="0" y="4.2" largura="76" altura="0" espessura="0.1"/>
  </banda>
  <banda nome="ChildDesconto" tipo="filho" pai="MasterData1" altura="4" visivel="Itens.Desconto &gt; 0">
    <texto nome="Desconto" x="8" y="0" largura="68" altura="4" formato=",0.00">Desconto do item: [Itens.Desconto]</texto>
  </banda>
  <banda nome="BandaOculta" tipo="sumario" altura="5">
    <texto nome="TextoOculto" x="0" y="0" largura="76" altura="4">ESTA LINHA NAO APARECE</texto>
  </banda>
  <banda nome="ReportSummary1" tipo="sumario" altura="auto">
    <texto nome="Total" x="0" y="0" largura="76" altura="4" formato="R$ ,0.00">TOTAL [Parametros.Total]</texto>
    <texto nome="Operador" x="0" y="5" largura="76" altura="4">Operador: [operador]</texto>
    <texto nome="Obs" x="0" y="10" largura="76" altura="4">Obs: [obs]</texto>
    <codigo-qr nome="ImgQrCode" x="23" y="16" largura="30" altura="30">[Parametros.Url]</codigo-qr>
  </banda>
</relatorio>
)";

// Must end in a word found nowhere else, because the wrap is checked by where FIMDALINHA lands.
const char *kLonga = "Produto 07 com uma descricao bem longa que nao cabe numa linha so FIMDALINHA";
const char *kUrl = "https://www.homologacao.nfce.fazenda.sp.gov.br/"
                   "qrcode?p=35260112345678000199650010000001231000001234|2|2|1|ABCDEF";

// Gives the bytes of a PNG file, since the Logo field is a blob and takes an encoded image rather
// than a QImage.
QByteArray pngDe(const QColor &cor) {
    QImage img(40, 28, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The datasets are declared before the report that is given their addresses, so they are destroyed
// after it.
struct Cupom {
    DataSet itens{"Itens"};
    DataSet parametros{"Parametros"};
    Report report;

    Cupom() {
        itens.addField("Descricao", FieldType::String, 120);
        itens.addField("Valor", FieldType::Float);
        itens.addField("Desconto", FieldType::Float);
        // Thirty rows with three odd ones: row 3 has a value with thousands, row 5 the only
        // discount, which makes the child band visible, and row 7 the long text.
        for (int i = 1; i <= 30; ++i) {
            itens.append();
            itens.setValue("Descricao",
                           i == 7 ? QString(kLonga) : QStringLiteral("Produto %1").arg(i, 2, 10, QChar('0')));
            itens.setValue("Valor", i == 3 ? 1234.5 : i * 1.1);
            itens.setValue("Desconto", i == 5 ? 0.25 : 0.0);
        }
        parametros.addField("Loja", FieldType::String, 60);
        parametros.addField("Logo", FieldType::Blob);
        parametros.addField("Total", FieldType::Float);
        parametros.addField("Url", FieldType::String, 1000);
        // The parameters are a dataset of a single row; values can be set only once that row
        // exists.
        parametros.append();
        parametros.setValue("Loja", "MERCADO MODELO LTDA");
        parametros.setValue("Logo", pngDe(Qt::blue));
        parametros.setValue("Total", 1745.05);
        parametros.setValue("Url", kUrl);

        report.loadFromText(kCupom, "cupom.fr3");
        report.setDataSets({&itens, &parametros});
        report.setVariable("operador", "Maria d'Ajuda");
        // Text that would be a valid expression, to show that a variable's value is not evaluated.
        report.setVariable("obs", "[Itens.Descricao] + 'x'");
        // Called with bands as well as with the objects inside them, so it picks its targets by
        // name. ImgHook has neither a field nor a file in the template, so its picture can come
        // only from here.
        report.onBeforePrint([](ReportObject &o) {
            if (o.name() == "BandaOculta")
                o.setVisible(false);
            if (o.name() == "ImgHook") {
                QImage img(30, 20, QImage::Format_RGB32);
                img.fill(Qt::red);
                o.setImage(img);
            }
        });
    }
};

size_t posicao(const std::string &texto, const std::string &parte) {
    return texto.find(parte);
}

} // namespace

TEST(Report, CupomEmPdf) {
    TempDir dir;
    Cupom c;
    ASSERT_TRUE(c.report.prepare());
    // The automatic height makes the page a roll, so all thirty rows stay on one page.
    ASSERT_EQ(c.report.prepared().count(), 1);
    const std::string pdf = dir / "cupom.pdf";
    PdfOptions meta;
    meta.title = "Nota Fiscal Eletrônica";
    meta.author = meta.creator = "Zorvana PDV";
    c.report.exportPdf(QString::fromStdString(pdf), meta);
    const std::string info = zv::test::PdfInfo(pdf);
    EXPECT_NE(info.find("Nota Fiscal Eletrônica"), std::string::npos) << info;
    EXPECT_NE(info.find("Zorvana PDV"), std::string::npos) << info;
    const std::string texto = zv::test::PdfTexto(pdf);
    ASSERT_FALSE(texto.empty());

    // Rows in order, masks applied, the discount child band only under its row.
    size_t anterior = posicao(texto, "ITEM DESCRICAO VALOR");
    ASSERT_NE(anterior, std::string::npos);
    // Each name must come after the last one found. Row 7 is left out of the chain because its
    // text differs; it is checked on its own below.
    for (int i = 1; i <= 30; ++i) {
        if (i == 7)
            continue;
        const std::string nome = QStringLiteral("Produto %1").arg(i, 2, 10, QChar('0')).toStdString();
        const size_t p = posicao(texto, nome);
        ASSERT_NE(p, std::string::npos) << nome;
        EXPECT_GT(p, anterior) << nome;
        anterior = p;
    }
    EXPECT_NE(posicao(texto, "1.234,50"), std::string::npos);
    EXPECT_NE(posicao(texto, "33,00"), std::string::npos); // 30 x 1.1
    // One discount line, between rows 5 and 6. Were it missing, its position would be npos, the
    // largest size_t: the first check would pass and the second fail.
    const size_t desconto = posicao(texto, "Desconto do item: 0,25");
    EXPECT_GT(desconto, posicao(texto, "Produto 05"));
    EXPECT_LT(desconto, posicao(texto, "Produto 06"));
    EXPECT_EQ(texto.find("Desconto do item", desconto + 1), std::string::npos);
    EXPECT_NE(posicao(texto, "TOTAL R$ 1.745,05"), std::string::npos);

    // The long description wrapped inside its 40 mm column: its last word is on a line of its own.
    const size_t inicio = posicao(texto, "Produto 07 com");
    ASSERT_NE(inicio, std::string::npos);
    // The wrap shows as a line end between the start of the description and its last word.
    const size_t fimLinha = texto.find('\n', inicio);
    EXPECT_GT(posicao(texto, "FIMDALINHA"), fimLinha);

    // Variables print as they stand, even when they look like expressions.
    EXPECT_NE(posicao(texto, "Operador: Maria d'Ajuda"), std::string::npos);
    EXPECT_NE(posicao(texto, "Obs: [Itens.Descricao] + 'x'"), std::string::npos);

    // The band the hook hid is absent; the QR code reads back.
    EXPECT_EQ(posicao(texto, "ESTA LINHA NAO APARECE"), std::string::npos);
    // The page is drawn to a picture and decoded, so this also shows that the code is large and
    // sharp enough to read.
    EXPECT_NE(zv::test::PdfQrCodes(pdf, dir.path()).find(kUrl), std::string::npos);

    // Logo from the dataset, picture from the hook, QR code: three images.
    const std::string imagens = zv::test::Ferramenta("pdfimages", {"-list", QString::fromStdString(pdf)});
    // pdfimages prints two heading lines and then one line per image, so three images make five
    // lines.
    int linhas = 0;
    for (char ch : imagens)
        linhas += ch == '\n';
    EXPECT_EQ(linhas - 2, 3) << imagens;
}

TEST(Report, PaginaDeRoloTemAAlturaDoConteudo) {
    const char *kModelo = R"(<relatorio versao="1">
      <pagina largura="%1" altura="auto" margem-superior="3" margem-inferior="4" margem-esquerda="1" margem-direita="1"/>
      <banda nome="T" tipo="titulo" altura="10"><texto x="0" y="0" largura="50" altura="5">Titulo</texto></banda>
      <banda nome="D" tipo="dados" dataset="Itens" altura="4"><texto x="0" y="0" largura="50" altura="4">[Itens.N]</texto></banda>
      <banda nome="S" tipo="sumario" altura="8"><texto x="0" y="0" largura="50" altura="4">Fim</texto></banda>
      <banda nome="R" tipo="rodape-pagina" altura="6"><texto x="0" y="0" largura="50" altura="4">Pagina [Page] de [TotalPages]</texto></banda>
    </relatorio>)";
    TempDir dir;
    // The width must not change the height: the texts are 50 mm wide and fit on both rolls, the
    // narrow one having 58 - 2 = 56 mm between its margins.
    for (double largura : {80.0, 58.0}) {
        SCOPED_TRACE(largura);
        DataSet itens("Itens");
        itens.addField("N", FieldType::Integer);
        for (int i = 0; i < 25; ++i) {
            itens.append();
            itens.setValue("N", i);
        }
        Report r;
        r.loadFromText(QString::fromLatin1(kModelo).arg(largura));
        r.setDataSets({&itens});
        ASSERT_TRUE(r.prepare());
        ASSERT_EQ(r.prepared().count(), 1); // a roll never breaks into pages
        // Top margin, title, 25 rows of 4, summary, page footer and bottom margin: 131 mm.
        const double esperado = 3 + 10 + 25 * 4 + 8 + 6 + 4;
        EXPECT_DOUBLE_EQ(r.prepared().pages()[0].height(), esperado);
        const std::string pdf = dir / "rolo.pdf";
        r.exportPdf(QString::fromStdString(pdf), {});
        double w = 0, h = 0;
        ASSERT_TRUE(zv::test::PdfTamanho(pdf, w, h));
        // PDF page sizes are whole points: the width rounds, the height rounds up so nothing is cut.
        EXPECT_EQ(w, std::round(largura / 25.4 * 72));
        // 131 mm is 371.34 points and gives 372. The widths go to the nearest point: 226.77 to 227
        // and 164.41 to 164.
        EXPECT_EQ(h, std::ceil(esperado / 25.4 * 72));
        EXPECT_NE(zv::test::PdfTexto(pdf).find("Pagina 1 de 1"), std::string::npos);
    }
}

TEST(Report, PaginasFixasQuebramComCabecalhoERodape) {
    const char *kModelo = R"(<relatorio versao="1">
      <pagina largura="100" altura="60" margem-superior="5" margem-inferior="5"/>
      <banda nome="C" tipo="cabecalho-pagina" altura="6"><texto x="0" y="0" largura="90" altura="5">CABECALHO</texto></banda>
      <banda nome="D" tipo="dados" dataset="Itens" altura="5"><texto x="0" y="0" largura="90" altura="5">Linha [Itens.N]</texto></banda>
      <banda nome="R" tipo="rodape-pagina" altura="5"><texto x="0" y="0" largura="90" altura="5">Pagina [Page] de [TotalPages]</texto></banda>
    </relatorio>)";
    DataSet itens("Itens");
    itens.addField("N", FieldType::Integer);
    for (int i = 1; i <= 20; ++i) {
        itens.append();
        itens.setValue("N", i);
    }
    Report r;
    r.loadFromText(kModelo);
    r.setDataSets({&itens});
    ASSERT_TRUE(r.prepare());
    // 50 mm of content less 6 of header and 5 of footer: 7 rows of 5 mm a page.
    ASSERT_EQ(r.prepared().count(), 3);
    // Rows 1 to 7, 8 to 14 and 15 to 20: an eighth row would need 40 mm where 39 are left.
    const QString p1 = r.prepared().pages()[0].text();
    const QString p3 = r.prepared().pages()[2].text();
    EXPECT_TRUE(p1.startsWith("CABECALHO\nLinha 1\n"));
    // The first page already shows the total of 3, so [TotalPages] cannot be settled while that
    // page is being laid out.
    EXPECT_TRUE(p1.contains("Linha 7\nPagina 1 de 3"));
    EXPECT_TRUE(p3.contains("CABECALHO\nLinha 15\n"));
    EXPECT_TRUE(p3.endsWith("Linha 20\nPagina 3 de 3\n"));

    // Appending keeps the earlier pages; margins above 0 replace the template's, 0 keeps them.
    ASSERT_TRUE(r.prepare(true));
    EXPECT_EQ(r.prepared().count(), 6);
    // The arguments are top, bottom, left and right, in millimetres. The bottom one is 0 and keeps
    // the template's 5.
    r.prepared().setMargins(0.8, 0, 0.6, 0.51);
    // The fifth page belongs to the appended run, so the margins reach appended pages too.
    const auto &pg = r.prepared().pages()[4];
    EXPECT_DOUBLE_EQ(pg.marginTop, 0.8);
    EXPECT_DOUBLE_EQ(pg.marginBottom, 5);
    EXPECT_DOUBLE_EQ(pg.marginLeft, 0.6);
    EXPECT_DOUBLE_EQ(pg.marginRight, 0.51);
    // Without the argument, prepare starts over and drops the six pages.
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.prepared().count(), 3);
}

TEST(Report, ModelosInvalidosDaoErroClaro) {
    TempDir dir;
    struct Case {
        const char *conteudo;
        const char *trecho;
    };
    // Each text fails in its own way: an old format told by its root element, XML cut short, a
    // version other than 1, an unknown band type, a child whose parent does not exist, an
    // expression that does not parse, and text that is no XML.
    const Case cases[] = {
        {R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="6.9"><TfrxDataPage/></TfrxReport>)",
         "formato do designer antigo"},
        {"<relatorio versao=\"1\"><banda nome=\"x\" tipo=\"dados\"", "inválido"},
        {"<relatorio versao=\"2\"/>", "versão \"2\" não suportada"},
        {"<relatorio versao=\"1\"><banda nome=\"x\" tipo=\"lateral\"/></relatorio>",
         "tipo \"lateral\" desconhecido"},
        {"<relatorio versao=\"1\"><banda nome=\"x\" tipo=\"filho\" pai=\"y\"/></relatorio>", "banda \"y\""},
        {"<relatorio versao=\"1\"><banda nome=\"b\" tipo=\"sumario\"><texto "
         "nome=\"m\">[Ds.(]</texto></banda></relatorio>",
         "objeto \"m\""},
        {"texto qualquer", "inválido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.conteudo);
        const std::string arquivo = dir / "modelo.fr3";
        std::ofstream(arquivo) << c.conteudo;
        Report r;
        // FAIL leaves the test at once when nothing is thrown. An exception of another type is not
        // caught here and fails the test through gtest.
        try {
            r.loadFromFile(QString::fromStdString(arquivo));
            FAIL() << "sem erro";
        } catch (const ReportError &e) {
            // The message must name the file as well as the cause, since it may be all that is
            // seen of the error.
            const std::string msg = e.what();
            EXPECT_NE(msg.find(arquivo), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
        }
    }
    Report r;
    // A file that does not exist throws as well, and the report stays unloaded.
    EXPECT_THROW(r.loadFromFile(QString::fromStdString(dir / "falta.fr3")), ReportError);
    EXPECT_FALSE(r.isLoaded());
}

TEST(Report, ErrosAoPreparar) {
    struct Case {
        const char *corpo;
        const char *trecho;
    };
    // These templates load without error, as the names in them are checked only in prepare. The
    // message must name what was not found.
    const Case cases[] = {
        {R"(<banda nome="D" tipo="dados" dataset="Falta" altura="4"/>)", "dataset \"Falta\" da banda \"D\""},
        {R"(<banda nome="S" tipo="sumario" altura="4"><texto>[Itens.Nada]</texto></banda>)",
         "Campo \"Nada\" não existe no dataset \"Itens\""},
        {R"(<banda nome="S" tipo="sumario" altura="4"><texto>[Outro.Campo]</texto></banda>)",
         "Dataset \"Outro\" desconhecido"},
        {R"(<banda nome="S" tipo="sumario" altura="4"><texto>[semNome]</texto></banda>)",
         "Variável \"semNome\" desconhecida"},
    };
    // No rows are needed: the summary band prints, and its field names are looked up, even with an
    // empty dataset.
    DataSet itens("Itens");
    itens.addField("N", FieldType::Integer);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.corpo);
        Report r;
        r.loadFromText(
            QStringLiteral("<relatorio versao=\"1\">%1</relatorio>").arg(QString::fromUtf8(c.corpo)));
        r.setDataSets({&itens});
        try {
            r.prepare();
            FAIL() << "sem erro";
        } catch (const ReportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
        }
    }
}

TEST(Report, VariaveisSaoTextoLiteral) {
    // The outer quotes go and a doubled quote inside becomes one; text without quotes stays as it
    // is.
    EXPECT_EQ(Report::unquoteLiteral("'Maria d''Ajuda'").toStdString(), "Maria d'Ajuda");
    EXPECT_EQ(Report::unquoteLiteral("''").toStdString(), "");
    EXPECT_EQ(Report::unquoteLiteral("sem aspas").toStdString(), "sem aspas");
    Report r;
    r.loadFromText(R"(<relatorio versao="1"><banda nome="S" tipo="sumario" altura="4">
        <texto largura="100" altura="4" quebra="nao">A=[nome] B=[expr]</texto></banda></relatorio>)");
    // The literal form is unquoted first, while setVariable takes its text as given.
    r.setVariableLiteral("nome", "'O''Brien'");
    // The name is matched without regard to case: EXPR fills [expr]. The value keeps [Page] as
    // text instead of being evaluated again.
    r.setVariable("EXPR", "IIF(1 = 1, 'sim', 'nao') [Page]");
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.prepared().text().toStdString(), "A=O'Brien B=IIF(1 = 1, 'sim', 'nao') [Page]\n");
}

TEST(Report, LinhasEntreTagsDeNegritoSaemEmNegritoSemAsTags) {
    Report r;
    r.loadFromText(R"(<relatorio versao="1"><banda nome="S" tipo="sumario" altura="auto">
        <texto largura="100" altura="auto" quebra="nao" html="sim">[linhas]</texto>
        <texto y="30" largura="100" altura="4" quebra="nao">[sem]</texto></banda></relatorio>)");
    // Four lines: one wrapped whole, one with tags in the middle, one with another tag, and an
    // empty bold one.
    r.setVariable("linhas", "<b>Total</b>\nDINHEIRO <b>x</b>\n<i>y</i>\n<b></b>");
    r.setVariable("sem", "<b>literal</b>");
    ASSERT_TRUE(r.prepare());
    // Only a line wrapped whole in <b> is bold; other markup, and texts without html="sim", print as they
    // stand.
    EXPECT_EQ(r.prepared().text().toStdString(), "Total\nDINHEIRO <b>x</b>\n<i>y</i>\n\n<b>literal</b>\n");
    // One flag per printed line, in item order; items other than texts are passed over.
    std::vector<bool> negritos;
    for (const auto &item : r.prepared().pages().at(0).items)
        if (const auto *t = std::get_if<TextItem>(&item))
            for (const auto &l : t->lines)
                negritos.push_back(l.bold);
    // Four lines from the first text and one from the second; the empty line still counts as bold.
    EXPECT_EQ(negritos, (std::vector<bool>{true, false, false, true, false}));
}

TEST(Report, ImpressoraEmArquivoComDuasCopias) {
    TempDir dir;
    Cupom c;
    ASSERT_TRUE(c.report.prepare());
    PrintOptions opt;
    // The receipt is one page, so two copies must give a PDF of two pages.
    opt.copies = 2;
    // Printing into a file needs no real printer and lets the result be read back.
    opt.outputFile = QString::fromStdString(dir / "impressora.pdf");
    opt.documentName = "Cupom";
    opt.showProgress = true;
    ASSERT_TRUE(c.report.print(opt));
    EXPECT_EQ(zv::test::PdfPaginas(dir / "impressora.pdf"), 2);
    const std::string texto = zv::test::PdfTexto(dir / "impressora.pdf");
    // Row 30 is the last row of the receipt, so finding it twice shows that the second copy has
    // its content too.
    const size_t primeira = texto.find("Produto 30");
    ASSERT_NE(primeira, std::string::npos);
    EXPECT_NE(texto.find("Produto 30", primeira + 1), std::string::npos);

    PrintOptions desconhecida;
    // An unknown name must raise an error that quotes it, not send the job to another printer.
    desconhecida.printer = "impressora-que-nao-existe";
    try {
        c.report.print(desconhecida);
        FAIL() << "sem erro";
    } catch (const ReportError &e) {
        EXPECT_NE(std::string(e.what()).find("Impressora \"impressora-que-nao-existe\" não encontrada"),
                  std::string::npos);
    }
}

TEST(Report, LogoQueNaoEImagemNaoImprimeNada) {
    Cupom c;
    // A logo setting that names a missing file reaches the dataset as the bytes of its text.
    c.parametros.setValue(0, "Logo", QByteArray("C:\\Zorvanatec\\logo.png"));
    // Bytes that do not decode as an image leave the picture out, and prepare still succeeds.
    ASSERT_TRUE(c.report.prepare());
    int figuras = 0;
    for (const auto &item : c.report.prepared().pages()[0].items)
        figuras += std::holds_alternative<PictureItem>(item);
    EXPECT_EQ(figuras, 2); // the hook's picture and the QR code
}

TEST(Report, CodigoDeBarrasNoPdf) {
    TempDir dir;
    Report r;
    // One code takes its text from a variable, the other has it in the template, with letters and
    // signs beside digits.
    r.loadFromText(
        R"(<relatorio versao="1"><pagina largura="80" altura="auto" margem-superior="2" margem-inferior="2"/>
        <banda nome="S" tipo="sumario" altura="auto">
          <codigo-barras nome="Chave" x="2" y="0" largura="76" altura="12">[chave]</codigo-barras>
          <codigo-barras nome="Texto" x="10" y="16" largura="50" altura="10">CFe-123/b</codigo-barras>
        </banda></relatorio>)");
    r.setVariable("chave", "3526011234567800019959000000000001123456");
    ASSERT_TRUE(r.prepare());
    const std::string pdf = dir / "barras.pdf";
    r.exportPdf(QString::fromStdString(pdf), {});
    const std::string lidos = zv::test::PdfQrCodes(pdf, dir.path());
    EXPECT_NE(lidos.find("3526011234567800019959000000000001123456"), std::string::npos) << lidos;
    EXPECT_NE(lidos.find("CFe-123/b"), std::string::npos) << lidos;

    // The barcode cannot hold ç and ã; prepare throws instead of leaving the code out or changing
    // its text.
    r.setVariable("chave", "ação");
    EXPECT_THROW(r.prepare(), ReportError);
}

TEST(Report, FiguraDeArquivoAoLadoDoModelo) {
    TempDir dir;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::green);
    ASSERT_TRUE(logo.save(QString::fromStdString(dir / "logo.png")));
    std::ofstream(dir / "modelo.fr3") << R"(<relatorio versao="1"><pagina largura="80" altura="auto"/>
        <banda nome="T" tipo="titulo" altura="12"><imagem nome="ImgLogo" x="0" y="0" largura="40" altura="10" arquivo="logo.png"/></banda>
        </relatorio>)";
    Report r;
    // The picture is named without a folder and looked up beside the template, which is why the
    // template is loaded from a file and not from text.
    r.loadFromFile(QString::fromStdString(dir / "modelo.fr3"));
    ASSERT_TRUE(r.prepare());
    const auto &itens = r.prepared().pages()[0].items;
    ASSERT_EQ(itens.size(), 1u);
    const auto *figura = std::get_if<PictureItem>(&itens[0]);
    ASSERT_NE(figura, nullptr);
    EXPECT_EQ(figura->image.size(), QSize(20, 10));
    // An image of 20 x 10 pixels is twice as wide as it is high: the 10 mm height of the box sets
    // the size and gives 20 mm of width, not 40.
    EXPECT_DOUBLE_EQ(figura->rect.width(), 20); // kept in proportion inside 40 x 10 mm
}

TEST(Report, TotaisECabecalhoRepetidoEmCadaPagina) {
    Report r;
    r.loadFromText(
        R"(<relatorio versao="1"><pagina largura="100" altura="50" margem-superior="5" margem-inferior="5"/>
      <banda nome="Cab" tipo="cabecalho" dados="D" altura="5" repetir="sim"><texto largura="90" altura="5">DATA VALOR</texto></banda>
      <banda nome="D" tipo="dados" dataset="Vendas" altura="5"><texto largura="90" altura="5" formato=",0.00">[Vendas.V]</texto></banda>
      <banda nome="S" tipo="sumario" altura="5"><texto largura="90" altura="5" quebra="nao">Total: [FormatFloat(',0.00', SUM(Vendas.V))] em [COUNT(Vendas)] vendas</texto></banda>
    </relatorio>)");
    DataSet vendas("Vendas");
    vendas.addField("V", FieldType::Float);
    // Row 4 stays null. The others add up to (78 - 4) x 100.5 = 7437.
    for (int i = 1; i <= 12; ++i) {
        vendas.append();
        if (i != 4) // a null value counts as a row and adds nothing
            vendas.setValue("V", i * 100.5);
    }
    r.setDataSets({&vendas});
    ASSERT_TRUE(r.prepare());
    // The second page holds rows 8 to 12 under the repeated header, then the summary. Row 8 is 8 x
    // 100.5 = 804.
    ASSERT_EQ(r.prepared().count(), 2); // 40 mm a page: the header and 7 rows
    EXPECT_TRUE(r.prepared().pages()[1].text().startsWith("DATA VALOR\n804,00\n"));
    // SUM skips the null while COUNT takes in its row; both run over the whole dataset, not only
    // the rows of the last page.
    EXPECT_TRUE(r.prepared().pages()[1].text().endsWith("Total: 7.437,00 em 12 vendas\n"));
}
