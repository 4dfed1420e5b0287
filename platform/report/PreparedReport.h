#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

class QPainter;

namespace zv::platform::report {

// Items of a prepared page, in mm from the top-left corner of the page's content area (inside the
// margins). Text lines are laid out once, at preparation, so every output shows the same lines.
struct TextItem {
    struct Line {
        QString text;
        QPointF baseline;  // mm
        bool bold = false; // a bold line of a text with "<b>" lines
    };
    QRectF rect;
    QFont font; // pixel size in units of 1/720 inch
    QColor color;
    std::vector<Line> lines;
};

struct PictureItem {
    QRectF rect;
    QImage image;
    bool crisp = false;     // pixel for pixel, no smoothing (QR codes, barcodes)
    bool keepAspect = true; // false: a crisp picture fills the height of its place (barcodes)
};

struct LineItem {
    QPointF from, to;
    double width = 0.2;
};

using PageItem = std::variant<TextItem, PictureItem, LineItem>;

// The lines a text takes in a column `largura` mm wide in `font` (pixel size in 1/720 inch): one per
// line break and, with `quebrar`, each paragraph wrapped at word boundaries (inside a word longer than
// the column), trailing spaces dropped.
std::vector<QString> LinhasDoTexto(const QString &texto, const QFont &font, double largura,
                                   bool quebrar = true);

// One page of a prepared report. An endless roll page (`endless`) is exactly as tall as its content
// plus the top and bottom margins.
class PreparedPage {
public:
    double width = 0;       // mm
    double fixedHeight = 0; // mm; ignored for endless pages
    bool endless = false;
    double contentHeight = 0; // mm used by the bands
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    std::vector<PageItem> items;

    double height() const { return endless ? marginTop + contentHeight + marginBottom : fixedHeight; }

    // Paints the page on a device of `dpi` dots per inch, the page's top-left corner at the painter's
    // origin.
    void paint(QPainter &painter, double dpi) const;
    // The page as a picture at `dpi`, white background.
    QImage render(double dpi) const;
    // Every text of the page, line by line, top to bottom (for searching and tests).
    QString text() const;
};

struct PdfOptions {
    QString title;
    QString author;
    QString creator;
    QString subject;
    QString keywords;
    int resolution = 1200; // dots per inch of the PDF's coordinate space
};

struct PrintOptions {
    QString printer; // empty: the system's default printer
    int copies = 1;
    bool showDialog = false; // the print dialog before printing
    QString outputFile;      // a file-backed printer: the pages go to this PDF file instead of a queue
    QString documentName;
    bool showProgress = false; // a progress window while the pages go out (needs a QApplication)
};

// The pages a preparation produced. Pages can be added by later preparations (several notes in one
// output) and their margins changed afterwards.
class PreparedReport {
public:
    std::vector<PreparedPage> &pages() { return pages_; }
    const std::vector<PreparedPage> &pages() const { return pages_; }
    int count() const { return static_cast<int>(pages_.size()); }
    bool isEmpty() const { return pages_.empty(); }
    void clear() { pages_.clear(); }

    // Sets each margin (mm) of every page whose value is above 0; 0 or less keeps the template's.
    void setMargins(double top, double bottom, double left, double right);

    // Raises ReportError when the file cannot be written or there is nothing to write.
    void exportPdf(const QString &path, const PdfOptions &options) const;
    // The pages as one HTML document: each page a box of its size in mm, its texts and pictures placed
    // where they print (pictures inline as PNG). Raises ReportError when the file cannot be written or
    // there is nothing to write.
    void exportHtml(const QString &path, const QString &title) const;
    // Prints every page (custom page sizes for roll printers). Returns false when the user cancels the
    // dialog; raises ReportError for an unknown printer or a failed print.
    bool print(const PrintOptions &options) const;

    QString text() const;

private:
    std::vector<PreparedPage> pages_;
};

} // namespace zv::platform::report
