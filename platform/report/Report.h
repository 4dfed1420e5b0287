#pragma once

#include "platform/report/DataSet.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace zv::platform::report {

struct PreviewOptions {
    QString caption = QStringLiteral("Visualização de impressão");
    enum class Zoom { Default, WholePage, PageWidth, ManyPages } zoom = Zoom::Default;
    bool minimizeButton = true;
    bool maximizeButton = true;
    PrintOptions print; // used by the preview's print button
    PdfOptions pdf;     // used by the preview's PDF button
    // Where the print button keeps the pages as a PDF (named `pdfBaseName` and the moment) when there is
    // no printer, telling where; empty: it says there is no printer.
    QString pdfFolderWithoutPrinter;
    QString pdfBaseName = QStringLiteral("Relatorio");
};

// A report: a template, the datasets and variables it reads, a before-print hook, and the pages it
// prepares. Typical use:
//   Report r;
//   r.loadFromFile(caminho);
//   r.setDataSets({&itens, &parametros});
//   r.setVariable("operador", nome);
//   r.onBeforePrint([](ReportObject& o) { if (o.name() == "ImgLogo") o.setVisible(temLogo); });
//   if (r.prepare()) r.exportPdf(arquivo, {});
class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Raises ReportError naming the file when it is missing, unreadable, in the old designer's format or
    // not a valid template.
    void loadFromFile(const QString &path);
    // The template text itself; `origem` names it in error messages.
    void loadFromText(const QString &xml, const QString &origem = QStringLiteral("(texto)"));
    bool isLoaded() const { return static_cast<bool>(template_); }
    const QString &fileName() const { return fileName_; }

    // A band or object of the loaded template by name (case-insensitive); nullptr when absent.
    ReportObject *findObject(const QString &name) const;

    // The datasets the report may read, not owned; they must outlive the preparation.
    void setDataSets(std::vector<DataSet *> dataSets) { dataSets_ = std::move(dataSets); }
    void addDataSet(DataSet *ds) { dataSets_.push_back(ds); }
    void clearDataSets() { dataSets_.clear(); }

    // Report variables are plain text: what they hold is printed as it stands, never evaluated.
    void setVariable(const QString &name, const QString &value);
    // The same from a quoted literal of the old expression language ("'Maria d''Ajuda'"): one pair of
    // single quotes is removed and doubled quotes inside become one.
    void setVariableLiteral(const QString &name, const QString &literal);
    static QString unquoteLiteral(const QString &literal);
    void clearVariables() { variables_.clear(); }

    // Called for every band and object just before it prints (in both passes).
    void onBeforePrint(std::function<void(ReportObject &)> hook) { hook_ = std::move(hook); }

    // Lays the report out in two passes (the second knows TotalPages). With `append` the new pages go
    // after the pages prepared before; otherwise those are discarded. True when pages were produced.
    bool prepare(bool append = false);
    PreparedReport &prepared() { return prepared_; }
    const PreparedReport &prepared() const { return prepared_; }

    void exportPdf(const QString &path, const PdfOptions &options) const {
        prepared_.exportPdf(path, options);
    }
    bool print(const PrintOptions &options) const { return prepared_.print(options); }
    // Shows the prepared pages in a modal preview window.
    void preview(const PreviewOptions &options, QWidget *parent = nullptr) const;

private:
    void resolverArquivos(const QString &pastaDoModelo);

    std::unique_ptr<ReportTemplate> template_;
    QString fileName_;
    std::vector<DataSet *> dataSets_;
    std::map<QString, QString> variables_; // keys upper-cased
    std::function<void(ReportObject &)> hook_;
    PreparedReport prepared_;
};

} // namespace zv::platform::report
