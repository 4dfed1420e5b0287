/*
 * Puts finished report pages onto images, PDF files, HTML files and printers. Pages hold
 * positioned items in millimetres, and PreparedPage::paint turns them into units of 1/720 inch
 * scaled to the device's resolution; render, exportPdf and print all go through it, so they share
 * one geometry. exportHtml writes the same items as positioned elements instead. Paper sizes come
 * from layoutDaPagina with zero margins, because paint shifts the items by the page's margins
 * itself. Exporting or printing without pages raises ReportError.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/ReportError.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zv::platform::report {

namespace {

// Millimetres to 1/720 inch: 25.4 mm give 720 units, so one typographic point is 10 units.
constexpr double kUnidadesPorMm = 720.0 / 25.4;

QRectF emUnidades(const QRectF &mm) {
    return {mm.x() * kUnidadesPorMm, mm.y() * kUnidadesPorMm, mm.width() * kUnidadesPorMm,
            mm.height() * kUnidadesPorMm};
}
QPointF emUnidades(const QPointF &mm) {
    return mm * kUnidadesPorMm;
}

// A module picture is drawn as whole multiples of its pixels, without smoothing, so that scanners read
// sharp modules on paper, in PDF viewers and in the preview.
void pintarNitida(QPainter &p, const PictureItem &img, double dpi) {
    // Above 600 dpi the picture is still built for 600, which bounds its size in memory; the
    // painter enlarges it.
    const double alvoDpi = std::min(dpi, 600.0);
    const double wPix = img.rect.width() / 25.4 * alvoDpi;
    const double hPix = img.rect.height() / 25.4 * alvoDpi;
    const double razao = img.keepAspect ? std::min(wPix / img.image.width(), hPix / img.image.height())
                                        : wPix / img.image.width();
    // Rounded down to a whole factor, and never below 1. A 29-pixel picture in 20 mm at 600 dpi
    // has 472 dots, ratio 16.3, so each pixel becomes 16 dots and the picture 464 dots or 19.6 mm
    // wide, centred in its place.
    const int fator = std::max(1, static_cast<int>(std::floor(razao)));
    // Without keepAspect only the width goes in whole steps; the height is stretched to fill the
    // place.
    const int alturaPix = img.keepAspect ? img.image.height() * fator : std::max(1, static_cast<int>(hPix));
    const QImage grande =
        img.image.scaled(img.image.width() * fator, alturaPix, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    double wMm = grande.width() / alvoDpi * 25.4;
    double hMm = img.keepAspect ? grande.height() / alvoDpi * 25.4 : img.rect.height();
    if (wMm > img.rect.width() || hMm > img.rect.height()) { // larger than its place: shrink to fit
        const double k = std::min(img.rect.width() / wMm, img.rect.height() / hMm);
        wMm *= k;
        hMm *= k;
    }
    const QRectF alvo(img.rect.center().x() - wMm / 2, img.rect.center().y() - hMm / 2, wMm, hMm);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(emUnidades(alvo), grande);
}

// Page sizes reach PDF files and print queues in whole points: the width is rounded, the height rounded
// up so that a roll page never cuts its last line.
QPageLayout layoutDaPagina(const PreparedPage &pg) {
    const int w = static_cast<int>(std::lround(pg.width / 25.4 * 72));
    // The small allowance keeps a height of exactly 72 points from becoming 73 through a
    // floating-point remainder.
    const int h = static_cast<int>(std::ceil(pg.height() / 25.4 * 72 - 1e-6));
    // A landscape size is given as portrait plus orientation, whatever QPageSize does with it.
    if (w > h)
        return QPageLayout(QPageSize(QSize(h, w), QString(), QPageSize::ExactMatch), QPageLayout::Landscape,
                           QMarginsF(0, 0, 0, 0));
    return QPageLayout(QPageSize(QSize(w, h), QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// Author, subject and keywords reach the PDF through this packet alone; exportPdf hands just the
// title and creator to the writer as well. The values stand as element text, so each one must be
// escaped, or a "&" in a title would make the XML unreadable.
QByteArray xmp(const PdfOptions &o) {
    auto esc = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray x;
    x += "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + esc(o.title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
    x += "<dc:creator><rdf:Seq><rdf:li>" + esc(o.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    x += "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" + esc(o.subject) +
         "</rdf:li></rdf:Alt></dc:description>\n";
    x += "<pdf:Keywords>" + esc(o.keywords) + "</pdf:Keywords>\n";
    x += "<pdf:Producer>" + esc(o.creator) + "</pdf:Producer>\n";
    x += "<xmp:CreatorTool>" + esc(o.creator) + "</xmp:CreatorTool>\n";
    x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return x;
}

} // namespace

// largura is in millimetres and is converted to the 1/720 inch units paint draws with, so the
// font's size must be in those units too. An empty text gives one empty line, and empty paragraphs
// stay as empty lines.
std::vector<QString> LinhasDoTexto(const QString &texto, const QFont &font, double largura, bool quebrar) {
    QString t = texto;
    // The pair goes first; otherwise a Windows line end would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    std::vector<QString> linhas;
    for (const QString &par : t.split('\n')) {
        if (!quebrar || par.isEmpty()) {
            linhas.push_back(par);
            continue;
        }
        QTextLayout layout(par, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine linha = layout.createLine();
            if (!linha.isValid())
                break;
            // The width must be set before the text range is read, since it decides where the line
            // ends. A negative width counts as 0.
            linha.setLineWidth(std::max(0.0, largura) * kUnidadesPorMm);
            QString s = par.mid(linha.textStart(), linha.textLength());
            while (s.endsWith(' '))
                s.chop(1);
            linhas.push_back(s);
        }
        layout.endLayout();
    }
    return linhas;
}

void PreparedPage::paint(QPainter &p, double dpi) const {
    p.save();
    // After this scale one unit is 1/720 inch at any resolution, and after the shift (0, 0) is the
    // corner inside the margins, from which the items' positions are measured.
    p.scale(dpi / 720.0, dpi / 720.0);
    p.translate(marginLeft * kUnidadesPorMm, marginTop * kUnidadesPorMm);
    // Items are drawn in list order, so a later one covers an earlier one.
    for (const PageItem &item : items) {
        if (const auto *t = std::get_if<TextItem>(&item)) {
            p.save();
            // The extra 0.2 mm spares strokes that reach slightly over the edge; the restore below
            // lifts the clip before the next item.
            p.setClipRect(emUnidades(t->rect.adjusted(-0.2, -0.2, 0.2, 0.2)));
            p.setFont(t->font);
            p.setPen(t->color);
            for (const auto &linha : t->lines) {
                if (linha.bold) {
                    QFont negrito = t->font;
                    negrito.setBold(true);
                    p.setFont(negrito);
                }
                p.drawText(emUnidades(linha.baseline), linha.text);
                if (linha.bold)
                    p.setFont(t->font);
            }
            p.restore();
        } else if (const auto *l = std::get_if<LineItem>(&item)) {
            QPen pen(Qt::black, l->width * kUnidadesPorMm);
            pen.setCapStyle(Qt::SquareCap);
            p.setPen(pen);
            p.drawLine(emUnidades(l->from), emUnidades(l->to));
        } else if (const auto *img = std::get_if<PictureItem>(&item)) {
            if (img->image.isNull() || img->rect.isEmpty())
                continue;
            if (img->crisp) {
                pintarNitida(p, *img, dpi);
            } else {
                // Set again for each smooth picture, because pintarNitida switches the hint off on
                // the same painter.
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(emUnidades(img->rect), img->image);
            }
        }
    }
    p.restore();
}

QImage PreparedPage::render(double dpi) const {
    // Rounded up so the last partial pixel is kept: 210 mm at 96 dpi is 793.7 and gives 794.
    const int w = std::max(1, static_cast<int>(std::ceil(width / 25.4 * dpi)));
    const int h = std::max(1, static_cast<int>(std::ceil(height() / 25.4 * dpi)));
    QImage img(w, h, QImage::Format_RGB32);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    // A new QImage has undefined contents, so the paper colour has to be laid first.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, dpi);
    return img;
}

QString PreparedPage::text() const {
    struct Pedaco {
        double y, x;
        QString t;
    };
    std::vector<Pedaco> pedacos;
    for (const PageItem &item : items)
        if (const auto *t = std::get_if<TextItem>(&item))
            for (const auto &l : t->lines)
                pedacos.push_back({l.baseline.y(), l.baseline.x(), l.text});
    // Baselines up to 0.01 mm apart count as one row, read from left to right; pieces at the same
    // place keep the order of the items.
    std::stable_sort(pedacos.begin(), pedacos.end(), [](const Pedaco &a, const Pedaco &b) {
        if (std::fabs(a.y - b.y) > 0.01)
            return a.y < b.y;
        return a.x < b.x;
    });
    QString r;
    for (const auto &p : pedacos)
        r += p.t + '\n';
    return r;
}

// Zero or a negative value leaves that margin as it was. The items need no change, because their
// positions count from the margin corner and paint and exportHtml add the margins.
void PreparedReport::setMargins(double top, double bottom, double left, double right) {
    for (auto &pg : pages_) {
        if (top > 0)
            pg.marginTop = top;
        if (bottom > 0)
            pg.marginBottom = bottom;
        if (left > 0)
            pg.marginLeft = left;
        if (right > 0)
            pg.marginRight = right;
    }
}

QString PreparedReport::text() const {
    QString r;
    for (const auto &pg : pages_)
        r += pg.text();
    return r;
}

void PreparedReport::exportPdf(const QString &path, const PdfOptions &o) const {
    if (pages_.empty())
        throw ReportError("Nenhuma página preparada para gerar o PDF.");
    QPdfWriter w(path);
    // paint must be given this same resolution below, or the pages would come out at the wrong
    // scale.
    w.setResolution(o.resolution);
    w.setTitle(o.title);
    w.setCreator(o.creator);
    w.setDocumentXmpMetadata(xmp(o));
    w.setPageLayout(layoutDaPagina(pages_.front()));
    QPainter p;
    if (!p.begin(&w))
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".").arg(path).toStdString());
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (i > 0) {
            // The layout takes effect with the next newPage, so it is set first; otherwise the new
            // page would keep the size of the one before it.
            w.setPageLayout(layoutDaPagina(pages_[i]));
            w.newPage();
        }
        pages_[i].paint(p, o.resolution);
    }
    if (!p.end())
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".").arg(path).toStdString());
}

namespace {

QString mm(double v) {
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// Style for an item's rectangle measured from the page's corner, hence the margins added to x and
// y.
QString caixa(const QRectF &r, double esquerda, double topo) {
    return QStringLiteral("position:absolute;left:%1;top:%2;width:%3;height:%4;")
        .arg(mm(r.x() + esquerda), mm(r.y() + topo), mm(r.width()), mm(r.height()));
}

} // namespace

void PreparedReport::exportHtml(const QString &path, const QString &title) const {
    if (pages_.empty())
        throw ReportError("Nenhuma página preparada para gerar o HTML.");
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
         title.toHtmlEscaped() + QStringLiteral("</title></head>\n<body style=\"background:#ccc\">\n");
    for (const PreparedPage &pg : pages_) {
        h += QStringLiteral("<div class=\"pagina\" style=\"position:relative;background:#fff;margin:4mm auto;"
                            "width:%1;height:%2;\">\n")
                 .arg(mm(pg.width), mm(pg.height()));
        for (const PageItem &item : pg.items) {
            if (const auto *t = std::get_if<TextItem>(&item)) {
                // The font's size is kept in 1/720 inch.
                const double pt = t->font.pixelSize() / 10.0;
                h += QStringLiteral("<div style=\"%1font-family:'%2';font-size:%3pt;%4%5color:%6;"
                                    "white-space:pre;overflow:visible\">")
                         .arg(caixa(t->rect, pg.marginLeft, pg.marginTop), t->font.family(),
                              QString::number(pt, 'f', 1),
                              t->font.bold() ? QStringLiteral("font-weight:bold;") : QString(),
                              t->font.italic() ? QStringLiteral("font-style:italic;") : QString(),
                              t->color.name());
                for (const auto &l : t->lines) {
                    // HTML places a box by its top, not its baseline, so the box is raised by
                    // 0.8em, an approximate ascent. A baseline 4 mm below the rectangle's top
                    // gives "calc(4.00mm - 0.8em)".
                    h += QStringLiteral("<div style=\"position:absolute;left:%1;top:%2\">")
                             .arg(mm(l.baseline.x() - t->rect.x()),
                                  QStringLiteral("calc(%1 - 0.8em)").arg(mm(l.baseline.y() - t->rect.y())));
                    h += l.text.toHtmlEscaped() + QStringLiteral("</div>");
                }
                h += QStringLiteral("</div>\n");
            } else if (const auto *img = std::get_if<PictureItem>(&item)) {
                if (img->image.isNull())
                    continue;
                // The picture goes into the page as base64 PNG data, so the HTML stands in one
                // file.
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                img->image.save(&buf, "PNG");
                h += QStringLiteral("<img alt=\"\" style=\"%1%2\" src=\"data:image/png;base64,%3\">\n")
                         .arg(caixa(img->rect, pg.marginLeft, pg.marginTop),
                              img->crisp ? QStringLiteral("image-rendering:pixelated;") : QString(),
                              QString::fromLatin1(png.toBase64()));
            } else if (const auto *l = std::get_if<LineItem>(&item)) {
                const QRectF r = QRectF(l->from, l->to).normalized();
                h += QStringLiteral("<div style=\"%1border-top:%2 solid #000\"></div>\n")
                         .arg(caixa(QRectF(r.x(), r.y(), std::max(r.width(), l->width), 0), pg.marginLeft,
                                    pg.marginTop),
                              mm(l->width));
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    // Opened only after the whole text is built, so an existing file is not truncated before there
    // is something to write.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(h.toUtf8()) < 0)
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo HTML \"%1\".").arg(path).toStdString());
}

// An output file wins over a named printer, and that over the default one. Returns false only when
// the dialog is not accepted; failures raise ReportError.
bool PreparedReport::print(const PrintOptions &o) const {
    if (pages_.empty())
        throw ReportError("Nenhuma página preparada para imprimir.");
    QPrinter printer(QPrinter::HighResolution);
    if (!o.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(o.outputFile);
    } else if (!o.printer.isEmpty()) {
        if (QPrinterInfo::printerInfo(o.printer).isNull())
            throw ReportError(
                QStringLiteral("Impressora \"%1\" não encontrada.").arg(o.printer).toStdString());
        printer.setPrinterName(o.printer);
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        throw ReportError("Nenhuma impressora padrão configurada.");
    }
    printer.setDocName(o.documentName);
    // Full page puts the origin at the paper's corner; paint adds the margins, which would
    // otherwise count on top of the printer's own.
    printer.setFullPage(true);
    printer.setPageLayout(layoutDaPagina(pages_.front()));
    printer.setCopyCount(std::max(1, o.copies));
    if (o.showDialog) {
        QPrintDialog dlg(&printer);
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    // Queues that cannot make copies themselves (a PDF file among them) get the pages repeated.
    const int vezes = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter p;
    if (!p.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".")
                              .arg(printer.printerName())
                              .toStdString());
    const double dpi = printer.resolution();
    // Copies made here come as whole sets: two copies of 3 pages print 1, 2, 3, 1, 2, 3 and total
    // 6.
    const int total = vezes * count();
    std::unique_ptr<QProgressDialog> progresso;
    // A widget needs a QApplication; a program without one prints with no progress window.
    if (o.showProgress && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The null button text leaves out the cancel button.
        progresso = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo..."), QString(), 0, total);
        progresso->setWindowTitle(o.documentName.isEmpty() ? QStringLiteral("Impressão") : o.documentName);
        progresso->setMinimumDuration(0);
    }
    int feitas = 0;
    for (int c = 0; c < vezes; ++c)
        for (const auto &pg : pages_) {
            // The painter's begin already opened the first page.
            if (feitas > 0) {
                printer.setPageLayout(layoutDaPagina(pg));
                printer.newPage();
            }
            if (progresso) {
                progresso->setLabelText(
                    QStringLiteral("Imprimindo página %1 de %2").arg(feitas + 1).arg(total));
                progresso->setValue(feitas);
                // Lets the window repaint while keeping clicks and keys out, so the user cannot
                // start something else in the middle of the job.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            pg.paint(p, dpi);
            ++feitas;
        }
    if (!p.end())
        throw ReportError(
            QStringLiteral("Falha ao imprimir em \"%1\".").arg(printer.printerName()).toStdString());
    return true;
}

} // namespace zv::platform::report
