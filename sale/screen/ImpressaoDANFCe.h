#pragma once

// The receipt document printed through the DANFC-e component: the finishing's options (template,
// copies, preview, logo, change, PDF folder) applied to the component, the document read back from its
// file and printed as a note issued offline.

#include "sale/EmissorComprovante.h"
#include "sale/EmissorNFCe.h"

#include <memory>
#include <string>

namespace zv::app {
class TContexto;
}
namespace zv::printing {
class TFscNFeDANFCEFR;
}

namespace zv::sale {

// Prints the receipt document `documento.caminho`. It goes to the system's current printer (the
// receipt printer's port is for the raw printer, not for reports), then, with a PDF folder, is written
// as PDF there. Raises std::runtime_error when the file is missing or unreadable and what the
// DANFC-e raises.
void ImprimirComprovanteDANFCe(printing::TFscNFeDANFCEFR &danfe, const DocumentoEmitido &documento,
                               const ImpressaoDocumento &opcoes);

// The receipt document `documento.caminho` written as a PDF alone into `opcoes.pastaPdf` (a till without
// a printer keeps it so); the file's full name.
std::string GravarComprovanteDANFCePdf(printing::TFscNFeDANFCEFR &danfe, const DocumentoEmitido &documento,
                                       const ImpressaoDocumento &opcoes);

// Whether the DANFC-e reaches a printer: its print file, or the system's default printer.
bool DanfeTemImpressora(printing::TFscNFeDANFCEFR &danfe);

// The printing of EmissorComprovante through a DANFC-e component it shares.
EmissorComprovante::Impressao ImpressaoComprovanteDANFCe(std::shared_ptr<printing::TFscNFeDANFCEFR> danfe);

// Prints the NFC-e held by the component's list through the DANFC-e linked to it (the data module's
// report): template, logo, change, copies and preview from the finishing, the full or the summarised
// DANFC-e, then the PDF in the PDF folder when one is given. Raises when no DANFC-e is linked and what the
// report raises.
void ImprimirNFCeDANFCe(dfe::TFscNFe &nfce, const DocumentoEmitido &documento,
                        const ImpressaoDocumento &opcoes);

// The documents of the sale printed through the DANFC-e linked to the data module's NF-e component. A till
// with no printer for reports (no default printer, no print file) still closes its sales: the printing is
// skipped with a line in the log, and the document kept as a PDF, in the PDF folder given or else in the
// program's PDF folder.
EmissorNFCe::Impressao ImpressaoNFCeDoPrograma(app::TContexto &contexto);
EmissorComprovante::Impressao ImpressaoComprovanteDoPrograma(app::TContexto &contexto);

} // namespace zv::sale
