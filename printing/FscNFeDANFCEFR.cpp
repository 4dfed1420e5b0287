/*
 * Passes print calls to the data class it owns and copies back the name of the PDF.
 */
#include "printing/FscNFeDANFCEFR.h"

namespace zv::printing {

TFscNFeDANFCEFR::TFscNFeDANFCEFR() : FdmDanfe(std::make_unique<TFscNFeFRClass>(this)) {}

TFscNFeDANFCEFR::~TFscNFeDANFCEFR() = default;

void TFscNFeDANFCEFR::ImprimirDANFE(const nfe::TNFe *NFE) {
    FdmDanfe->ImprimirDANFE(NFE);
}

void TFscNFeDANFCEFR::ImprimirDANFEResumido(const nfe::TNFe *NFE) {
    FdmDanfe->ImprimirDANFEResumido(NFE);
}

void TFscNFeDANFCEFR::ImprimirDANFEPDF(const nfe::TNFe *NFE) {
    try {
        FdmDanfe->ImprimirDANFEPDF(NFE);
    } catch (...) {
        // The data class clears its name before it starts, so a failed run does not leave the
        // previous PDF's name here.
        ArquivoPDF(FdmDanfe->ArquivoPDF());
        throw;
    }
    ArquivoPDF(FdmDanfe->ArquivoPDF());
}

} // namespace zv::printing
