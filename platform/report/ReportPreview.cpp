/*
 * Shows a prepared report in a window, rendering one page at a time into a picture inside a scroll
 * area. The page buttons all end in setPage and the zoom buttons in setZoom; both then call
 * mostrar, which redraws from the shared atual_ and zoom_. The fit slots turn the page's
 * millimetres and the viewport's pixels into a zoom. Printing and PDF export use the prepared
 * pages, not the picture, and show a ReportError as a warning box.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/EnterBotoes.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::platform::report {

namespace {
// Pixels per inch at zoom 1.0. Millimetres go through inches to reach pixels: a 210 mm page is 210
// / 25.4 * 96, about 794 pixels wide.
constexpr double kDpiTela = 96.0;
}

// `pages` is kept by reference and must outlive the window; `options` is copied, so the caller's
// may go away.
ReportPreview::ReportPreview(const PreparedReport &pages, const PreviewOptions &options, QWidget *parent)
    : QDialog(parent), pages_(pages), options_(std::make_unique<PreviewOptions>(options)) {
    setObjectName("ReportPreview");
    setWindowTitle(options.caption);
    Qt::WindowFlags flags =
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (options.minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (options.maximizeButton)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);

    auto *barra = new QHBoxLayout;
    // Buttons join the bar as they are created, so the order of the calls below is their order on
    // screen; the page label is added between "<" and ">" for the same reason.
    auto botao = [&](const char *nome, const QString &texto, auto slot) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        // The arrows and the zoom signs take their own width, not a worded button's: the whole bar then
        // fits a 1024-pixel screen.
        if (texto.size() <= 2)
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(texto) + 28);
        connect(b, &QPushButton::clicked, this, slot);
        barra->addWidget(b);
        return b;
    };
    botao("btnImprimir", tr("Imprimir"), &ReportPreview::printPages);
    botao("btnPdf", tr("Salvar PDF"), &ReportPreview::exportPdf);
    botao("btnPrimeira", "|<", &ReportPreview::firstPage);
    botao("btnAnterior", "<", &ReportPreview::previousPage);
    rotulo_ = new QLabel(this);
    rotulo_->setObjectName("lbPagina");
    barra->addWidget(rotulo_);
    botao("btnProxima", ">", &ReportPreview::nextPage);
    botao("btnUltima", ">|", &ReportPreview::lastPage);
    botao("btnZoomMenos", "-", &ReportPreview::zoomOut);
    botao("btnZoomMais", "+", &ReportPreview::zoomIn);
    botao("btnLarguraPagina", tr("Largura"), &ReportPreview::fitPageWidth);
    botao("btnPaginaInteira", tr("Página inteira"), &ReportPreview::fitWholePage);
    barra->addStretch();
    auto *fechar = new QPushButton(tr("Fechar"), this);
    fechar->setObjectName("btnFechar");
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    barra->addWidget(fechar);

    imagem_ = new QLabel;
    imagem_->setObjectName("imgPagina");
    imagem_->setAlignment(Qt::AlignCenter);
    area_ = new QScrollArea(this);
    area_->setObjectName("areaPagina");
    area_->setWidget(imagem_);
    // The label keeps the size mostrar gives it, so a page larger than the viewport gets scroll
    // bars instead of being squeezed.
    area_->setWidgetResizable(false);
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(area_, 1);
    QSize tamanho(800, 900);
    if (const QScreen *tela = screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size());
    resize(tamanho);
    // Enter presses the button the keyboard is on, not "Fechar", the dialog's default.
    ui::EnterPressionaBotoes(this);
    // Draws at zoom 1.0 for now: the viewport has its real size only once the window is laid out,
    // so fitting waits for showEvent.
    mostrar();
}

ReportPreview::~ReportPreview() = default;

// Applies the starting zoom on each show event, replacing a zoom chosen before it. ManyPages is
// shown as one whole page, since the window holds a single picture.
void ReportPreview::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    switch (options_->zoom) {
    case PreviewOptions::Zoom::WholePage:
    case PreviewOptions::Zoom::ManyPages:
        fitWholePage();
        break;
    case PreviewOptions::Zoom::PageWidth:
        fitPageWidth();
        break;
    case PreviewOptions::Zoom::Default:
        break;
    }
}

QSize ReportPreview::pageImageSize() const {
    return imagem_->pixmap().size();
}

void ReportPreview::mostrar() {
    const int n = pages_.count();
    if (n == 0) {
        imagem_->setPixmap(QPixmap());
        imagem_->resize(0, 0);
        rotulo_->setText(tr("Nenhuma página"));
        return;
    }
    // The count is read anew on each call, so the index is brought back into range before it is
    // used on the page list.
    atual_ = std::clamp(atual_, 0, n - 1);
    // Zoom changes the rendering resolution instead of scaling a finished picture: 1.25 renders at
    // 120 dpi, so text stays sharp.
    const QImage img = pages_.pages()[static_cast<size_t>(atual_)].render(kDpiTela * zoom_);
    imagem_->setPixmap(QPixmap::fromImage(img));
    imagem_->resize(img.size());
    rotulo_->setText(tr("Página %1 de %2").arg(atual_ + 1).arg(n));
}

void ReportPreview::firstPage() {
    setPage(0);
}
void ReportPreview::previousPage() {
    setPage(atual_ - 1);
}
void ReportPreview::nextPage() {
    setPage(atual_ + 1);
}
void ReportPreview::lastPage() {
    setPage(pageCount() - 1);
}

void ReportPreview::setPage(int index) {
    // Stepping past either end stays on the end page. With no pages the inner max keeps the upper
    // bound at 0, since clamp needs it not to be below the lower one.
    const int novo = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (novo == atual_ && !imagem_->pixmap().isNull())
        return;
    atual_ = novo;
    mostrar();
}

void ReportPreview::setZoom(double zoom) {
    // The limits give 9.6 to 768 dpi. A step in from 7.0 stops at 8.0 instead of 8.75, so the next
    // step out gives 6.4, not 7.0.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    mostrar();
}

void ReportPreview::zoomIn() {
    setZoom(zoom_ * 1.25);
}
void ReportPreview::zoomOut() {
    setZoom(zoom_ / 1.25);
}

void ReportPreview::fitPageWidth() {
    if (pageCount() == 0)
        return;
    const auto &pg = pages_.pages()[static_cast<size_t>(atual_)];
    const double larguraPx = pg.width / 25.4 * kDpiTela;
    // Four pixels are kept free so that the page does not touch the edge. An 80 mm page is about
    // 302 pixels wide; with 600 usable pixels the zoom becomes about 1.98.
    const int util = area_->viewport()->width() - 4;
    if (larguraPx > 0 && util > 0)
        setZoom(util / larguraPx);
}

void ReportPreview::fitWholePage() {
    if (pageCount() == 0)
        return;
    const auto &pg = pages_.pages()[static_cast<size_t>(atual_)];
    const double w = pg.width / 25.4 * kDpiTela, h = pg.height() / 25.4 * kDpiTela;
    const QSize util = area_->viewport()->size() - QSize(4, 4);
    // The smaller ratio is the one at which both sides fit: A4 (794 x 1123 pixels) in 780 x 840
    // gives 0.98 and 0.75, so 0.75 is used.
    if (w > 0 && h > 0 && util.isValid())
        setZoom(std::min(util.width() / w, util.height() / h));
}

void ReportPreview::printPages() {
    try {
        // The PDF replaces printing only when a folder for it is set and no printer is found; with
        // no folder, print is called regardless.
        if (!options_->pdfFolderWithoutPrinter.isEmpty() && noPrinter(options_->print)) {
            const QString arquivo =
                keepAsPdf(pages_, options_->pdf, options_->pdfFolderWithoutPrinter, options_->pdfBaseName);
            QMessageBox::information(
                this, windowTitle(),
                tr("Sem impressora. O relatório \"%1\" foi gravado em PDF:\n%2").arg(windowTitle(), arquivo));
            return;
        }
        pages_.print(options_->print);
    } catch (const ReportError &e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

void ReportPreview::exportPdf() {
    const QString arquivo =
        QFileDialog::getSaveFileName(this, tr("Salvar PDF"), QString(), tr("Arquivos PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    try {
        pages_.exportPdf(arquivo, options_->pdf);
    } catch (const ReportError &e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

} // namespace zv::platform::report
