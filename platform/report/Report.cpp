/*
 * Turns a template, its datasets and its variables into pages of positioned texts, pictures and
 * lines, in mm. Report keeps these inputs and the finished pages; prepare() needs a loaded
 * template and runs two Motor passes over it. In a pass, imprimirBanda has montarBanda lay a band
 * out at height 0, decides whether it still fits, then shifts it to the cursor y_. Motor also
 * answers the expressions of those bands, so the current row and page must be set before a band is
 * laid out. Visibility is written into the template's own objects, which both passes share.
 */
#include "platform/report/Report.h"

#include "platform/os/Paths.h"
#include "platform/report/Code128.h"
#include "platform/report/Ean13.h"
#include "platform/report/Formato.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>

#include <qrencode.h>

#include <algorithm>
#include <cmath>

namespace zv::platform::report {

namespace {

// Millimetres in one font unit: a line height of 120 units is 120 * 25.4 / 720 = 4.23 mm.
constexpr double kMmPorUnidade = 25.4 / 720.0;

// Ten units make one point, so a size of 8.5 becomes 85 pixels; Qt does not accept a pixel size of
// 0, hence the lower bound of 1. Hinting is off so that glyph widths are not rounded to a pixel
// grid and lines measured here keep their width at other resolutions.
QFont fonteDe(const FontSpec &f) {
    QFont font(f.family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 10)))); // units of 1/720 inch
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct TextoMedido {
    std::vector<TextItem::Line> lines; // relative to the object's top-left corner
    double altura = 0;                 // mm, padding included
};

// Splits the text into lines and puts the baseline of line i at padding + i * line height +
// ascent. Bold lines keep the line height of the regular font, so the spacing stays even. With a
// padding of 1 and three lines of 4 mm, altura is 2 * 1 + 3 * 4 = 14.
TextoMedido medir(const QString &texto, const ReportObject &o, const QFont &font) {
    TextoMedido m;
    const QFontMetricsF fm(font);
    const double alturaLinha = fm.height() * kMmPorUnidade;
    const double ascendente = fm.ascent() * kMmPorUnidade;
    std::vector<QString> linhas = LinhasDoTexto(texto, font, o.width - 2 * o.padding, o.wordWrap);
    // An empty text counts as no line at all, so its height is the padding alone.
    if (texto.isEmpty())
        linhas.clear();
    std::vector<bool> negritos(linhas.size(), false);
    if (o.boldTags)
        for (size_t i = 0; i < linhas.size(); ++i)
            if (linhas[i].startsWith(QStringLiteral("<b>")) && linhas[i].endsWith(QStringLiteral("</b>")) &&
                linhas[i].size() >= 7) {
                // The two tags take 3 + 4 = 7 characters: with TOTAL between them the line has 12,
                // and mid(3, 5) leaves TOTAL. They go before the width is measured, or they would
                // shift centred and right-aligned lines.
                linhas[i] = linhas[i].mid(3, linhas[i].size() - 7);
                negritos[i] = true;
            }
    QFont fonteNegrito = font;
    fonteNegrito.setBold(true);
    const QFontMetricsF fmNegrito(fonteNegrito);
    for (size_t i = 0; i < linhas.size(); ++i) {
        // Measured in the font the line prints in, as bold changes the width. With an object width
        // of 50, a padding of 1 and a line of 20, livre is 48, so x is 1 + 14 = 15 when centred
        // and 1 + 28 = 29 at the right.
        const double w = (negritos[i] ? fmNegrito : fm).horizontalAdvance(linhas[i]) * kMmPorUnidade;
        const double livre = o.width - 2 * o.padding;
        double x = o.padding;
        if (o.hAlign == HAlign::Center)
            x += (livre - w) / 2;
        else if (o.hAlign == HAlign::Right)
            x += livre - w;
        m.lines.push_back({linhas[i],
                           QPointF(x, o.padding + static_cast<double>(i) * alturaLinha + ascendente),
                           negritos[i]});
    }
    m.altura = 2 * o.padding + static_cast<double>(linhas.size()) * alturaLinha;
    return m;
}

// An empty text gives a null image, which montarBanda leaves out. The encoder's result must be
// released with QRcode_free once its modules are copied.
QImage qrDe(const QString &texto, int borda) {
    const QByteArray bytes = texto.toUtf8();
    if (bytes.isEmpty())
        return {};
    // Version 0 lets the library choose the smallest symbol that holds the bytes, so the module
    // count n grows with the text.
    QRcode *qr =
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_L);
    if (!qr)
        throw ReportError(
            QStringLiteral("Não foi possível gerar o QR Code de \"%1\".").arg(texto).toStdString());
    const int n = qr->width;
    // One pixel per module plus the light border: 21 modules with a border of 4 give 29 by 29
    // pixels. The low bit of each data byte tells whether the module is dark.
    QImage img(n + 2 * borda, n + 2 * borda, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (qr->data[y * n + x] & 1)
                img.setPixel(x + borda, y + borda, qRgb(0, 0, 0));
    QRcode_free(qr);
    return img;
}

// Returns the part of the place the picture takes, centred in it. Proportional scales up or down
// to the largest size that fits; Center keeps the picture's own size and only shrinks one that is
// too large.
QRectF ajustar(const QRectF &lugar, const QImage &img, PictureFit fit) {
    if (fit == PictureFit::Stretch || img.isNull())
        return lugar;
    QSizeF tam = img.size();
    // Dots per metre / 1000 is dots per mm: 400 pixels at 4000 dots per metre are 100 mm wide.
    if (fit == PictureFit::Center)
        tam = QSizeF(img.width() / (img.dotsPerMeterX() / 1000.0),
                     img.height() / (img.dotsPerMeterY() / 1000.0));
    if (fit == PictureFit::Proportional || tam.width() > lugar.width() || tam.height() > lugar.height())
        tam.scale(lugar.size(), Qt::KeepAspectRatio);
    return {lugar.center().x() - tam.width() / 2, lugar.center().y() - tam.height() / 2, tam.width(),
            tam.height()};
}

// One pass of the layout.
class Motor : public ExpressionContext {
public:
    // Template, datasets, variables and hook are kept by reference and must outlive the pass. The
    // clock is read once, so Date and Time are the same on all pages of a pass.
    Motor(const ReportTemplate &t, const std::vector<DataSet *> &ds, const std::map<QString, QString> &vars,
          const std::function<void(ReportObject &)> &hook, int totalPaginas)
        : t_(t), dataSets_(ds), vars_(vars), hook_(hook), totalPaginas_(totalPaginas),
          agora_(QDateTime::currentDateTime()) {}

    std::vector<PreparedPage> run() {
        // Room kept for the page footers: their nominal height, or their objects' when taller.
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::PageFooter) {
                // Taken from the template's nominal sizes before any hook or visibility condition
                // runs, so a footer hidden later still keeps its room. A footer of height 8 with
                // an object at y 6 and height 5 reserves 11.
                double h = b->height;
                for (const auto &o : b->objects)
                    h = std::max(h, o->y + o->height);
                reservaRodape_ += h;
            }
        novaPagina();
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::Title)
                imprimirBanda(*b);
        // Page headers normally follow the title. If the title bands already ran onto a second
        // page, novaPagina has printed the headers there and they must not print again.
        if (!cabecalhoImpresso_)
            imprimirCabecalhos();
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::MasterData)
                imprimirDados(*b);
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::Summary)
                imprimirBanda(*b);
        fecharPagina();
        // Moves the pages out, so a Motor serves for a single run.
        return std::move(paginas_);
    }

    // An empty dataset name means a variable. Those set by the caller are looked up first and so
    // hide built-in names such as Page. An unknown name raises ReportError instead of printing
    // blank.
    QVariant value(const QString &dataset, const QString &nome) const override {
        if (dataset.isEmpty()) {
            const auto it = vars_.find(nome.toUpper());
            if (it != vars_.end())
                return it->second;
            const QString n = nome.toUpper();
            // The current page is already in paginas_ when its bands are laid out, so its size is
            // the page number, starting at 1.
            if (n == "PAGE")
                return static_cast<qlonglong>(paginas_.size());
            if (n == "TOTALPAGES")
                return static_cast<qlonglong>(totalPaginas_);
            if (n == "LINE")
                return static_cast<qlonglong>(linha_);
            if (n == "DATE")
                return QDateTime(agora_.date(), QTime(0, 0));
            if (n == "TIME")
                return agora_.time().toString("hh:mm:ss");
            throw ReportError(QStringLiteral("Variável \"%1\" desconhecida.").arg(nome).toStdString());
        }
        const DataSet *ds = acharDataset(dataset);
        if (!ds)
            throw ReportError(QStringLiteral("Dataset \"%1\" desconhecido.").arg(dataset).toStdString());
        const int col = ds->fieldIndex(nome);
        if (col < 0)
            throw ReportError(QStringLiteral("Campo \"%1\" não existe no dataset \"%2\".")
                                  .arg(nome, dataset)
                                  .toStdString());
        // Comes after the field check, so a wrong field name is reported even when the dataset has
        // no rows.
        if (ds->rowCount() == 0)
            return {};
        // Before its data band starts, a dataset reads as row 0; afterwards it stays on the last
        // row, which is what Footer and Summary bands see.
        const auto it = linhas_.find(ds);
        const int row = it == linhas_.end() ? 0 : it->second;
        return ds->value(row, col);
    }

    // Reads all rows without moving the current row, so an expression over a whole column can be
    // used in the middle of a data band.
    std::vector<QVariant> column(const QString &dataset, const QString &nome) const override {
        const DataSet *ds = exigirDataset(dataset);
        const int col = ds->fieldIndex(nome);
        if (col < 0)
            throw ReportError(QStringLiteral("Campo \"%1\" não existe no dataset \"%2\".")
                                  .arg(nome, dataset)
                                  .toStdString());
        std::vector<QVariant> r;
        for (int i = 0; i < ds->rowCount(); ++i)
            r.push_back(ds->value(i, col));
        return r;
    }

    int rowCount(const QString &dataset) const override { return exigirDataset(dataset)->rowCount(); }

private:
    const DataSet *exigirDataset(const QString &nome) const {
        const DataSet *ds = acharDataset(nome);
        if (!ds)
            throw ReportError(QStringLiteral("Dataset \"%1\" desconhecido.").arg(nome).toStdString());
        return ds;
    }

    // Ignores case and skips null entries; when two datasets share a name, the first one added
    // wins.
    const DataSet *acharDataset(const QString &nome) const {
        for (const DataSet *d : dataSets_)
            if (d && d->name().compare(nome, Qt::CaseInsensitive) == 0)
                return d;
        return nullptr;
    }

    // The condition is evaluated first and the hook runs after it, so the hook has the last word.
    // The hook is called even for an object the condition has just hidden, and what it changes
    // stays on the object for later rows and for the second pass.
    bool visivel(ReportObject &o) {
        if (o.visibleIf)
            o.setVisible(ValorVerdadeiro(o.visibleIf->evaluate(*this)));
        if (hook_)
            hook_(o);
        return o.isVisible();
    }

    // Height open to flowing bands: a 297 mm page with margins of 10 and 10 and a footer reserve
    // of 8 leaves 269. It has no meaning for a roll, so test rolo() first.
    double disponivel() const {
        return t_.page.height - t_.page.marginTop - t_.page.marginBottom - reservaRodape_;
    }
    // A template page height of 0 or less means an endless roll, which has one page and no breaks.
    bool rolo() const { return t_.page.height <= 0; }

    // Starts a page with the cursor at the top. From the second page on it prints the page headers
    // and then the repeating headers of the current data band, without allowing breaks, as a break
    // here would call this method again.
    void novaPagina() {
        PreparedPage pg;
        pg.width = t_.page.width;
        pg.fixedHeight = t_.page.height;
        pg.endless = rolo();
        pg.marginLeft = t_.page.marginLeft;
        pg.marginRight = t_.page.marginRight;
        pg.marginTop = t_.page.marginTop;
        pg.marginBottom = t_.page.marginBottom;
        paginas_.push_back(std::move(pg));
        y_ = 0;
        conteudo_ = false;
        if (paginas_.size() > 1) { // the first page gets its header after the title
            imprimirCabecalhos();
            for (ReportObject *c : cabecalhosRepetidos_)
                imprimirBanda(*c, true);
        }
    }

    void imprimirCabecalhos() {
        cabecalhoImpresso_ = true;
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::PageHeader)
                imprimirBanda(*b, true);
    }

    // Ends the current page with its footers. On a roll they follow the content at the cursor. No
    // band printed here may add a page, as pg refers into paginas_.
    void fecharPagina() {
        PreparedPage &pg = paginas_.back();
        if (rolo()) {
            for (const auto &b : t_.bands)
                if (b->bandType == BandType::PageFooter)
                    imprimirBanda(*b, true);
            pg.contentHeight = y_;
            return;
        }
        // The footer goes to the bottom of the page.
        std::vector<PageItem> itens;
        // The footers are stacked from 0 to learn their total height, then moved down as one
        // block. On a 297 mm page with margins of 10 and 10 and footers of 8, the block starts at
        // 297 - 20 - 8 = 269.
        double altura = 0;
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::PageFooter)
                if (visivel(*b))
                    altura += montarBanda(*b, altura, itens);
        const double topo = t_.page.height - t_.page.marginTop - t_.page.marginBottom - altura;
        deslocar(itens, topo);
        for (auto &i : itens)
            pg.items.push_back(std::move(i));
        pg.contentHeight = topo + altura;
    }

    // Rectangles, text baselines and line ends are all page positions and have to move together; a
    // new kind of PageItem needs its own branch here.
    static void deslocar(std::vector<PageItem> &itens, double dy) {
        for (auto &item : itens) {
            if (auto *t = std::get_if<TextItem>(&item)) {
                t->rect.translate(0, dy);
                for (auto &l : t->lines)
                    l.baseline.ry() += dy;
            } else if (auto *p = std::get_if<PictureItem>(&item)) {
                p->rect.translate(0, dy);
            } else if (auto *l = std::get_if<LineItem>(&item)) {
                l->from.ry() += dy;
                l->to.ry() += dy;
            }
        }
    }

    // Prints the band once per row, with its Header bands before and its Footer bands after.
    // Without rows none of them print, but a dataset that was not supplied is an error.
    void imprimirDados(ReportObject &banda) {
        const DataSet *ds = acharDataset(banda.dataset);
        if (!ds)
            throw ReportError(QStringLiteral("O relatório não recebeu o dataset \"%1\" da banda \"%2\".")
                                  .arg(banda.dataset, banda.name())
                                  .toStdString());
        if (ds->rowCount() == 0)
            return;
        // Set before the headers print, so that their fields read the first row even if an earlier
        // data band left this dataset on its last one.
        linhas_[ds] = 0;
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::Header &&
                b->dataBand.compare(banda.name(), Qt::CaseInsensitive) == 0) {
                // Registered for repetition only after printing: if the header itself causes a
                // page break, novaPagina would otherwise print it once and this call again.
                imprimirBanda(*b);
                if (b->repeatOnNewPage)
                    cabecalhosRepetidos_.push_back(b.get());
            }
        for (int r = 0; r < ds->rowCount(); ++r) {
            linhas_[ds] = r;
            linha_ = r + 1;
            imprimirBanda(banda);
        }
        // Cleared before the Footer bands, so a footer that moves to a new page does not bring the
        // column headers with it.
        cabecalhosRepetidos_.clear();
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::Footer &&
                b->dataBand.compare(banda.name(), Qt::CaseInsensitive) == 0)
                imprimirBanda(*b);
    }

    // Prints a band and then its child bands at the cursor, starting a new page when it does not fit.
    void imprimirBanda(ReportObject &banda, bool semQuebra = false) {
        if (!visivel(banda))
            return;
        std::vector<PageItem> itens;
        const double altura = montarBanda(banda, 0, itens);
        // Breaks only when the page already holds flowing content. A band taller than a whole page
        // therefore stays on the fresh page instead of breaking again. The small tolerance keeps
        // rounding in the summed heights from pushing out a band that fits exactly, such as 265 +
        // 4 in 269.
        if (!semQuebra && !rolo() && conteudo_ && y_ + altura > disponivel() + 1e-9) {
            fecharPagina();
            novaPagina();
        }
        deslocar(itens, y_);
        // Fetched after the possible break, because novaPagina appends to paginas_ and the current
        // page is then another one.
        auto &pg = paginas_.back();
        for (auto &i : itens)
            pg.items.push_back(std::move(i));
        y_ += altura;
        // Headers printed without breaks do not count as content, so a page holding only headers
        // is still treated as empty.
        if (!semQuebra)
            conteudo_ = true;
        // Child bands test the page room on their own, so a child may land on the page after its
        // parent. A hidden parent returns above and takes its children with it.
        for (const auto &b : t_.bands)
            if (b->bandType == BandType::Child && b->parent.compare(banda.name(), Qt::CaseInsensitive) == 0)
                imprimirBanda(*b, semQuebra);
    }

    // Lays out the band's objects at `topo` (mm) into `itens`; returns the band's height.
    double montarBanda(ReportObject &banda, double topo, std::vector<PageItem> &itens) {
        // An object between measuring and placing: alturaNova is its height after fitting the
        // text, desloc how far grown objects above push it down.
        struct Colocado {
            ReportObject *o;
            double alturaNova;
            double desloc = 0;
            TextoMedido texto;
            QImage imagem;
            QFont fonte;
        };
        std::vector<Colocado> colocados;
        for (const auto &obj : banda.objects) {
            ReportObject &o = *obj;
            if (!visivel(o))
                continue;
            Colocado c{&o, o.height, 0, {}, {}, {}};
            switch (o.kind()) {
            case ObjectKind::Text: {
                c.fonte = fonteDe(o.font);
                const QString s = o.fixedText ? *o.fixedText : o.content.render(*this, o.format);
                c.texto = medir(s, o, c.fonte);
                // autoHeight follows the text both ways, while stretch only grows: for a height of
                // 5 and a text of 3, the first gives 3 and the second keeps 5.
                if (o.autoHeight)
                    c.alturaNova = c.texto.altura;
                else if (o.stretch)
                    c.alturaNova = std::max(o.height, c.texto.altura);
                break;
            }
            case ObjectKind::Picture:
                c.imagem = imagemDe(o);
                break;
            case ObjectKind::Barcode:
                if (!o.image().isNull()) {
                    c.imagem = o.image();
                } else {
                    const QString texto = o.fixedText ? *o.fixedText : o.content.render(*this, o.format);
                    c.imagem =
                        o.barcodeType == QLatin1String("ean13") ? Ean13Image(texto) : Code128Image(texto);
                }
                break;
            case ObjectKind::QrCode:
                c.imagem =
                    o.image().isNull()
                        ? qrDe(o.fixedText ? *o.fixedText : o.content.render(*this, o.format), o.qrBorder)
                        : o.image();
                break;
            default:
                break;
            }
            colocados.push_back(std::move(c));
        }
        // The loop below reads the final shift of objects earlier in the list, so the list must
        // run from top to bottom. Being stable, the sort keeps template order among objects at the
        // same y.
        std::stable_sort(colocados.begin(), colocados.end(),
                         [](const Colocado &a, const Colocado &b) { return a.o->y < b.o->y; });
        // An object that grew pushes down the objects below it that share its columns.
        for (size_t i = 0; i < colocados.size(); ++i) {
            Colocado &b = colocados[i];
            for (size_t j = 0; j < i; ++j) {
                const Colocado &a = colocados[j];
                const bool acima = a.o->y + a.o->height <= b.o->y + 1e-9;
                const bool cruza = a.o->x < b.o->x + b.o->width && b.o->x < a.o->x + a.o->width;
                // Takes the largest push, not the sum. If A (y 0, height 5) grows to 12, B below
                // it at y 6 moves by 7; if B grows by 3, C below B moves by 7 + 3 = 10. The shift
                // starts at 0, so a text that shrank pulls nothing up.
                if (acima && cruza)
                    b.desloc = std::max(b.desloc, a.desloc + (a.alturaNova - a.o->height));
            }
        }
        // The nominal height is a minimum that objects reaching lower extend; with autoHeight only
        // the visible objects count, and a band without any has height 0. The result is relative
        // to the band and leaves topo out.
        double altura = banda.autoHeight ? 0 : banda.height;
        for (Colocado &c : colocados) {
            const ReportObject &o = *c.o;
            const QRectF r(o.x, topo + o.y + c.desloc, o.width, c.alturaNova);
            altura = std::max(altura, o.y + c.desloc + c.alturaNova);
            switch (o.kind()) {
            case ObjectKind::Text: {
                TextItem t;
                t.rect = r;
                t.font = c.fonte;
                t.color = o.color;
                double dy = 0;
                if (o.vAlign == VAlign::Middle)
                    dy = (r.height() - c.texto.altura) / 2;
                else if (o.vAlign == VAlign::Bottom)
                    dy = r.height() - c.texto.altura;
                // The lines were measured from the object's corner and now get its place on the
                // page. A text taller than its box would have a negative dy; clamping it to 0
                // starts the text at the top edge.
                for (auto &l : c.texto.lines)
                    t.lines.push_back(
                        {l.text, l.baseline + QPointF(r.x(), r.y() + std::max(0.0, dy)), l.bold});
                itens.push_back(std::move(t));
                moldura(o.frame, r, itens);
                break;
            }
            case ObjectKind::Picture:
            case ObjectKind::QrCode:
            case ObjectKind::Barcode:
                if (!c.imagem.isNull()) {
                    const bool barras = o.kind() == ObjectKind::Barcode;
                    const bool nitida = o.crisp() || o.kind() == ObjectKind::QrCode || barras;
                    // A barcode fills its whole place, as its bars may be stretched in height. A
                    // QR code or other crisp picture ignores the template's fit and keeps its
                    // proportions, so its modules stay square.
                    const QRectF lugar =
                        barras ? r : ajustar(r, c.imagem, nitida ? PictureFit::Proportional : o.fit);
                    itens.push_back(PictureItem{lugar, c.imagem, nitida, !barras});
                }
                moldura(o.frame, r, itens);
                break;
            case ObjectKind::Line:
                // Runs from the top-left to the bottom-right corner, so a height of 0 gives a
                // horizontal line and a width of 0 a vertical one.
                itens.push_back(
                    LineItem{r.topLeft(), QPointF(r.x() + o.width, r.y() + o.height), o.lineWidth});
                break;
            case ObjectKind::Rectangle: {
                Frame f;
                f.left = f.right = f.top = f.bottom = true;
                f.width = o.lineWidth;
                moldura(f, r, itens);
                break;
            }
            case ObjectKind::Band:
                break;
            }
        }
        return altura;
    }

    static void moldura(const Frame &f, const QRectF &r, std::vector<PageItem> &itens) {
        if (f.top)
            itens.push_back(LineItem{r.topLeft(), r.topRight(), f.width});
        if (f.bottom)
            itens.push_back(LineItem{r.bottomLeft(), r.bottomRight(), f.width});
        if (f.left)
            itens.push_back(LineItem{r.topLeft(), r.bottomLeft(), f.width});
        if (f.right)
            itens.push_back(LineItem{r.topRight(), r.bottomRight(), f.width});
    }

    // Sources in order of precedence: an image set on the object, the data field, then the file. A
    // data field that yields no picture does not fall back to the file.
    QImage imagemDe(const ReportObject &o) const {
        if (!o.image().isNull())
            return o.image();
        if (!o.dataField.isEmpty()) {
            const int ponto = o.dataField.indexOf('.');
            // Splits at the first dot: "empresa.logo" reads field logo of dataset empresa. Without
            // a dot, ponto is -1, mid(0) is the whole text and it is looked up as a variable.
            const QVariant v =
                value(ponto < 0 ? QString() : o.dataField.left(ponto), o.dataField.mid(ponto + 1));
            if (v.metaType().id() == QMetaType::QImage)
                return v.value<QImage>();
            // Bytes that are no picture (a logo path kept as text, say) print nothing.
            return QImage::fromData(v.toByteArray());
        }
        if (!o.file.isEmpty())
            return QImage(o.file);
        return {};
    }

    const ReportTemplate &t_;
    const std::vector<DataSet *> &dataSets_;
    const std::map<QString, QString> &vars_;
    const std::function<void(ReportObject &)> &hook_;
    int totalPaginas_;
    QDateTime agora_;
    std::vector<PreparedPage> paginas_;
    // Current row of each dataset whose data band has started; value() reads row 0 for the others.
    std::map<const DataSet *, int> linhas_;
    int linha_ = 0;
    double y_ = 0;
    double reservaRodape_ = 0;
    // Whether the current page holds a band printed with breaks allowed; imprimirBanda does not
    // break a page without one.
    bool conteudo_ = false;
    bool cabecalhoImpresso_ = false;
    std::vector<ReportObject *> cabecalhosRepetidos_; // headers of the data band being printed
};

} // namespace

Report::Report() = default;
Report::~Report() = default;

void Report::loadFromFile(const QString &path) {
    QFile f(path);
    if (!QFileInfo::exists(path))
        throw ReportError(
            QStringLiteral("Arquivo de relatório \"%1\" não encontrado.").arg(path).toStdString());
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Não foi possível ler o arquivo de relatório \"%1\".").arg(path).toStdString());
    // An error raised while parsing leaves the previous template and file name in place, since
    // both are replaced only afterwards.
    template_ = ReportTemplate::parse(f.readAll(), path);
    fileName_ = path;
    resolverArquivos(QFileInfo(path).absolutePath());
}

void Report::loadFromText(const QString &xml, const QString &origem) {
    template_ = ReportTemplate::parse(xml, origem);
    fileName_.clear();
    resolverArquivos(QString());
}

// Picture files named in a template may be Windows paths; relative ones sit next to the template.
void Report::resolverArquivos(const QString &pastaDoModelo) {
    // Done once at loading. A template loaded from text has no folder, so its relative paths stay
    // relative.
    for (const auto &b : template_->bands)
        for (const auto &o : b->objects) {
            if (o->file.isEmpty())
                continue;
            const QString f = QString::fromStdString(platform::os::NormalizarCaminho(o->file.toStdString()));
            o->file =
                QFileInfo(f).isRelative() && !pastaDoModelo.isEmpty() ? QDir(pastaDoModelo).filePath(f) : f;
        }
}

// The pointer refers to the loaded template's own object: changes made through it show in the next
// prepare(), and it must not be kept across another load.
ReportObject *Report::findObject(const QString &name) const {
    return template_ ? template_->findObject(name) : nullptr;
}

// Upper-casing the key matches the lookup in Motor::value and makes names that differ only in case
// one variable.
void Report::setVariable(const QString &name, const QString &value) {
    variables_[name.toUpper()] = value;
}

void Report::setVariableLiteral(const QString &name, const QString &literal) {
    setVariable(name, unquoteLiteral(literal));
}

// A text without surrounding quotes comes back untouched, outer spaces included. The size check
// keeps a lone quote, which both starts and ends the text, from being taken for a pair.
QString Report::unquoteLiteral(const QString &literal) {
    const QString t = literal.trimmed();
    if (t.size() >= 2 && t.startsWith('\'') && t.endsWith('\''))
        return t.mid(1, t.size() - 2).replace("''", "'");
    return literal;
}

bool Report::prepare(bool append) {
    if (!template_)
        throw ReportError("Nenhum modelo de relatório carregado.");
    // Earlier pages are dropped before the layout, so an error during it leaves none. When
    // appending, they remain as they were, because new pages are added only after both passes
    // succeed.
    if (!append)
        prepared_.clear();
    // The first pass counts the pages so that the second can print TotalPages.
    const int total = static_cast<int>(Motor(*template_, dataSets_, variables_, hook_, 0).run().size());
    // The hook runs in both passes, so one that counts or accumulates does so twice. Page and
    // TotalPages cover only this preparation, not the pages it is appended to.
    auto paginas = Motor(*template_, dataSets_, variables_, hook_, total).run();
    for (auto &p : paginas)
        prepared_.pages().push_back(std::move(p));
    // Moving the elements out does not change the vector's size, so the test still tells whether
    // pages were laid out.
    return !paginas.empty();
}

// Shows what the last prepare() left and lays nothing out itself; exec() returns when the window
// closes.
void Report::preview(const PreviewOptions &options, QWidget *parent) const {
    ReportPreview janela(prepared_, options, parent);
    janela.exec();
}

} // namespace zv::platform::report
