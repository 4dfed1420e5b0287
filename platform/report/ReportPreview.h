#pragma once

#include "platform/report/PreparedReport.h"

#include <QDialog>

class QLabel;
class QScrollArea;

namespace zv::platform::report {

struct PreviewOptions;

// The preview window: one page at a time with navigation, zoom, print and PDF export; no editing.
// Controls carry object names so that tests and keyboard shortcuts can reach them: "btnPrimeira",
// "btnAnterior", "btnProxima", "btnUltima", "btnZoomMais", "btnZoomMenos", "btnLarguraPagina",
// "btnPaginaInteira", "btnImprimir", "btnPdf", and the label "lbPagina" ("Página 1 de 3").
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const PreparedReport &pages, const PreviewOptions &options, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const { return atual_; } // 0-based
    int pageCount() const { return pages_.count(); }
    double zoom() const { return zoom_; } // 1.0 = actual size on a 96 dpi screen
    QSize pageImageSize() const;          // size of the page picture shown

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void setPage(int index);
    void zoomIn();
    void zoomOut();
    void setZoom(double zoom);
    void fitPageWidth();
    void fitWholePage();
    void printPages();
    void exportPdf();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void mostrar();

    const PreparedReport &pages_;
    std::unique_ptr<PreviewOptions> options_;
    int atual_ = 0;
    double zoom_ = 1.0;
    QScrollArea *area_ = nullptr;
    QLabel *imagem_ = nullptr;
    QLabel *rotulo_ = nullptr;
};

} // namespace zv::platform::report
