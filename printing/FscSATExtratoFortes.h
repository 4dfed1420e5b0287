#pragma once

// The SAT receipt laid out on a continuous roll through the report layer: the full and short sale
// receipts and the cancellation receipt, printed, previewed or exported to PDF or HTML.

#include "platform/report/PreparedReport.h"
#include "printing/FscSATExtratoReportClass.h"

#include <QFont>
#include <QString>

#include <string>

namespace zv::printing {

class TFscSATExtratoFortes : public TFscSATExtratoReportClass {
public:
    std::string ClassName() const override { return "TFscSATExtratoFortes"; }

    // A file-backed printer: when set, printing writes the pages (with their copies) to this PDF file
    // instead of a print queue.
    std::string ArquivoImpressao;

    // The pages of the last receipt laid out, and its title ("CFe-" or "CFeCan-" + the grouped key).
    const platform::report::PreparedReport &Paginas() const { return FPaginas; }
    const std::string &Titulo() const { return FTitulo; }

protected:
    void Imprimir() override;

private:
    void Montar();
    void Saida();

    platform::report::PreparedReport FPaginas;
    std::string FTitulo;
};

// Shrinks the font one point at a time until `texto` fits `largura` (mm) or the size reaches
// `TamanhoMinimo` (at least 1); returns the font with its final size.
QFont DiminuirFonteSeNecessario(const QString &texto, QFont fonte, double largura, int TamanhoMinimo);

} // namespace zv::printing
