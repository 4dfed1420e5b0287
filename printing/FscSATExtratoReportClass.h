#pragma once

// The SAT receipt for report engines: the receipt's options with the printed documents' settings
// (printer, copies, preview, margins, PDF folder, logo, footer texts), the roll's width and the logo's
// placement.

#include "fiscal/sat/FscSATExtratoClass.h"
#include "printing/FscDFeReport.h"

namespace zv::printing {

class TFscSATExtratoReportClass : public sat::TFscSATExtratoClass, public TFscDFeReport {
public:
    TFscSATExtratoReportClass() {
        MargemInferior = 4.0;
        MargemSuperior = 2.0;
        MargemEsquerda = 2.0;
        MargemDireita = 2.0;
        // A continuous roll: the report is as tall as its content.
        FormularioContinuo = true;
    }

    std::string ClassName() const override { return "TFscSATExtratoReportClass"; }

    // Screen pixels (96 per inch): the roll's width and the blank space after the receipt.
    int LarguraBobina = 302;
    int EspacoFinal = 0;
    int LogoWidth = 77;
    int LogoHeigth = 50;
    bool LogoStretch = false;
    bool LogoAutoSize = true;
    bool LogoCenter = true;
    bool LogoVisible = true;

    // The paper width in whole millimetres for a width in screen pixels (250 -> 66, 302 -> 80).
    static int LarguraPapelMm(int pixels);
};

} // namespace zv::printing
