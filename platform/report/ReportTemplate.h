#pragma once

#include "platform/report/Expression.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zv::platform::report {

enum class ObjectKind { Band, Text, Picture, QrCode, Barcode, Line, Rectangle };

enum class BandType {
    Title,      // "titulo": once, at the start
    PageHeader, // "cabecalho-pagina": top of every page
    PageFooter, // "rodape-pagina": bottom of every page (after the content on a roll)
    MasterData, // "dados": once per row of its dataset
    Header,     // "cabecalho": before the rows of the data band named in `dados`
    Footer,     // "rodape": after the rows of the data band named in `dados`
    Child,      // "filho": right after the band named in `pai`, each time that band prints
    Summary     // "sumario": once, at the end
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class PictureFit { Proportional, Stretch, Center };

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 8; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Frame lines of a text or picture.
struct Frame {
    bool left = false, right = false, top = false, bottom = false;
    double width = 0.2; // mm
    bool any() const { return left || right || top || bottom; }
};

// A band or an object of a template. The before-print hook sees each one just before it prints and may
// hide or show it, give a picture its image or a text its content. Such changes stay on the object for
// the rest of the preparation; a `visivel` condition is evaluated anew before every print of the object,
// before the hook.
class ReportObject {
public:
    ReportObject(ObjectKind kind, QString name) : kind_(kind), name_(std::move(name)) {}

    ObjectKind kind() const { return kind_; }
    const QString &name() const { return name_; }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Pictures and QR codes: an image from code, in place of the picture's data field or file. `crisp`
    // draws it pixel for pixel without smoothing (module pictures such as QR codes); the first form keeps
    // the template's setting ("nitida").
    void setImage(const QImage &image) { image_ = image; }
    void setImage(const QImage &image, bool crisp) {
        image_ = image;
        crisp_ = crisp;
    }
    const QImage &image() const { return image_; }
    bool crisp() const { return crisp_; }

    // Texts and QR codes: a content from code, printed as it stands (never read as an expression).
    void setText(const QString &texto);

    // Geometry in mm, relative to the band (bands: only the height).
    double x = 0, y = 0, width = 0, height = 0;
    bool autoHeight = false; // "auto": the height of the content
    bool stretch = false;    // grows with its content, never below `height`

    // Text objects.
    TextTemplate content;
    std::optional<QString> fixedText; // set by setText
    QString format;                   // display mask of the values
    FontSpec font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    // A line wrapped whole in "<b>" and "</b>" prints bold without the tags; no other markup is read.
    bool boldTags = false;
    double padding = 0; // mm between the frame and the text
    Frame frame;

    // Pictures: the image from a dataset field (blob bytes), from a file, or set from code.
    QString dataField; // "Dataset.Field"
    QString file;
    PictureFit fit = PictureFit::Proportional;
    // QR codes and barcodes: `content` (or setText) is encoded; QR codes, error correction level L with
    // `qrBorder` modules. Barcodes are Code 128 unless `barcodeType` is "ean13" (12 digits and the check
    // digit).
    int qrBorder = 1;
    QString barcodeType;

    // Lines and rectangles.
    double lineWidth = 0.2;

    // Bands.
    BandType bandType = BandType::MasterData;
    QString dataset;              // data bands
    QString parent;               // child bands
    QString dataBand;             // headers and footers of a data band
    bool repeatOnNewPage = false; // headers: printed again at the top of each new page of their rows
    std::vector<std::unique_ptr<ReportObject>> objects;

    std::optional<Expression> visibleIf;

private:
    ObjectKind kind_;
    QString name_;
    bool visible_ = true;
    QImage image_;
    bool crisp_ = false;
};

struct PageSpec {
    double width = 210;  // mm
    double height = 297; // mm; 0 = endless roll, as tall as its content
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    FontSpec font;
};

// A template in our own XML format (kept under the ".fr3" names the program uses):
//   <relatorio versao="1">
//     <pagina largura="80" altura="auto" margem-esquerda="2" ... fonte="DejaVu Sans" tamanho="8"/>
//     <banda nome="..." tipo="titulo|cabecalho-pagina|rodape-pagina|dados|cabecalho|rodape|filho|sumario"
//            altura="6|auto" dataset="..." pai="..." dados="..." repetir="sim" visivel="expression">
//       <texto nome=".." x=".." y=".." largura=".." altura="..|auto" cresce="sim" alinhamento="esquerda|
//              centro|direita" vertical="topo|meio|base" quebra="sim|nao" formato="mask" fonte=".."
//              tamanho=".." negrito="sim" italico="sim" sublinhado="sim" cor="#rrggbb" recuo=".."
//              moldura="todas|esquerda,direita,topo,base" espessura=".." visivel=".." html="sim"
//              >Text [Ds.Campo]</texto>
//       <imagem nome=".." x y largura altura campo="Ds.Campo" arquivo=".." ajuste="proporcional|esticar|
//               centro" nitida="sim"/>
//       <codigo-qr nome=".." x y largura altura borda="1">[Ds.Campo]</codigo-qr>
//       <codigo-barras nome=".." x y largura altura>[Ds.Campo]</codigo-barras>   (Code 128)
//       <linha x y largura altura espessura/>   <retangulo x y largura altura espessura/>
//     </banda>
//   </relatorio>
// Measures are millimetres. Texts hold literal text with "[expression]" parts (see Expression.h: fields
// "Dataset.Campo", report variables, Page, TotalPages, Line, Date, Time, a few functions); `formato` is
// a display mask for the numbers and dates they give (Formato.h). Bands print in this order: the title,
// the page header, each data band in template order (its header, one print per row followed by its
// child bands, its footer), the summary; page footers close every page (on a roll, after the content).
// A fixed page breaks before a band that does not fit. Loading never runs code.
class ReportTemplate {
public:
    // `origem` names the file in error messages.
    static std::unique_ptr<ReportTemplate> parse(const QString &xml, const QString &origem);
    // Bytes of a file: the XML declaration's encoding holds (UTF-8 when none).
    static std::unique_ptr<ReportTemplate> parse(const QByteArray &xml, const QString &origem);

    PageSpec page;
    std::vector<std::unique_ptr<ReportObject>> bands; // in template order

    ReportObject *findObject(const QString &name) const;
};

} // namespace zv::platform::report
