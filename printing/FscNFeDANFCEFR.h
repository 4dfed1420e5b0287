#pragma once

#include "printing/FscNFeDANFCEClass.h"
#include "printing/FscNFeFRClass.h"

#include <memory>
#include <string>

namespace zv::printing {

// The DANFC-e report component: the NFC-e report settings with the report-engine options of its data
// class, printing, previewing and writing PDFs of a note or of every note of the linked NF-e component.
// The same component prints the non-fiscal receipt: callers switch its template (FastFile).
class TFscNFeDANFCEFR : public TFscNFeDANFCEClass {
public:
    TFscNFeDANFCEFR();
    ~TFscNFeDANFCEFR() override;

    std::string ClassName() const override { return "TFscNFeDANFCEFR"; }

    TFscNFeFRClass &Dados() const { return *FdmDanfe; }

    const std::string &FastFile() const { return FdmDanfe->FastFile; }
    void FastFile(const std::string &valor) { FdmDanfe->FastFile = valor; }
    TfrxPrintMode PrintMode() const { return FdmDanfe->PrintMode; }
    void PrintMode(TfrxPrintMode valor) { FdmDanfe->PrintMode = valor; }
    int PrintOnSheet() const { return FdmDanfe->PrintOnSheet; }
    void PrintOnSheet(int valor) { FdmDanfe->PrintOnSheet = valor; }
    const TBorderIcons &BorderIcon() const { return FdmDanfe->BorderIcon; }
    void BorderIcon(const TBorderIcons &valor) { FdmDanfe->BorderIcon = valor; }
    bool ExibeCaptionButton() const { return FdmDanfe->ExibeCaptionButton; }
    void ExibeCaptionButton(bool valor) { FdmDanfe->ExibeCaptionButton = valor; }
    TfrxZoomMode ZoomModePadrao() const { return FdmDanfe->ZoomModePadrao; }
    void ZoomModePadrao(TfrxZoomMode valor) { FdmDanfe->ZoomModePadrao = valor; }
    bool IncorporarBackgroundPdf() const { return FdmDanfe->IncorporarBackgroundPdf; }
    void IncorporarBackgroundPdf(bool valor) { FdmDanfe->IncorporarBackgroundPdf = valor; }
    bool IncorporarFontesPdf() const { return FdmDanfe->IncorporarFontesPdf; }
    void IncorporarFontesPdf(bool valor) { FdmDanfe->IncorporarFontesPdf = valor; }
    bool OtimizaImpressaoPdf() const { return FdmDanfe->OtimizaImpressaoPdf; }
    void OtimizaImpressaoPdf(bool valor) { FdmDanfe->OtimizaImpressaoPdf = valor; }
    bool ThreadSafe() const { return FdmDanfe->ThreadSafe; }
    void ThreadSafe(bool valor) { FdmDanfe->ThreadSafe = valor; }

    // NFE nullptr: every note of the linked NF-e component's list.
    void ImprimirDANFE(const nfe::TNFe *NFE = nullptr) override;
    void ImprimirDANFEResumido(const nfe::TNFe *NFE = nullptr) override;
    // ArquivoPDF afterwards holds the PDF written, empty when nothing was prepared.
    void ImprimirDANFEPDF(const nfe::TNFe *NFE = nullptr) override;
    using TFscNFeDANFCEClass::ImprimirDANFEPDF;

private:
    std::unique_ptr<TFscNFeFRClass> FdmDanfe;
};

} // namespace zv::printing
