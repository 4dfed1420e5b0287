/*
 * Prints sale documents, or writes them as PDF, through a DANFC-e component. A receipt is read
 * back from its XML file into a local note and handed to the component, while an NFC-e is printed
 * from the list its own component already holds. The two DoPrograma functions return callbacks
 * that look the component up at the time of each call and choose between printing, PDF alone and a
 * mere log line. Options are set on the component before the print or PDF call that uses them, and
 * they stay set on it afterwards.
 */
#include "sale/screen/ImpressaoDANFCe.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmmodulo.h"
#include "fiscal/base/Currency.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"
#include "fiscal/nfe/NFeR.h"
#include "printing/FscNFeDANFCEFR.h"

#include <QPrinterInfo>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::sale {

namespace {

// The reader takes the note without its namespace declaration.
std::string LerDocumento(const std::string &caminho) {
    // Binary mode keeps the bytes as they are in the file, with no line-end translation.
    std::ifstream f(caminho, std::ios::binary);
    if (!f)
        throw std::runtime_error("Arquivo XML não encontrado\r" + caminho);
    std::stringstream ss;
    ss << f.rdbuf();
    return base::SubstituirTextoRapido(ss.str(), " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
}

// The receipt's document as the DANFC-e prints it: never sent, so as a note issued offline.
void LerComprovante(nfe::TNFe &nota, const DocumentoEmitido &documento) {
    nfe::TNFeR leitor(nota);
    // Arquivo is given the document's text here, not its path, and must be filled before LerXml.
    leitor.Leitor.Arquivo = LerDocumento(documento.caminho);
    leitor.LerXml();
    // Set after the read, so that the emission type found in the file does not replace it.
    nota.Ide.tpEmis = base::teOffLine;
}

} // namespace

void ImprimirComprovanteDANFCe(printing::TFscNFeDANFCEFR &danfe, const DocumentoEmitido &documento,
                               const ImpressaoDocumento &opcoes) {
    nfe::TNFe nota;
    // Read before the component is touched: a missing file raises here and leaves the component's
    // settings unchanged.
    LerComprovante(nota, documento);

    danfe.Impressora.clear(); // the system's current printer
    danfe.MostraPreview = opcoes.preview;
    danfe.NumCopias(opcoes.copias);
    danfe.FastFile(opcoes.modelo);
    danfe.Logo = opcoes.logo;
    danfe.vTroco = opcoes.troco;
    if (opcoes.resumido)
        danfe.ImprimirDANFEResumido(&nota);
    else
        danfe.ImprimirDANFE(&nota);
    // The PDF comes on top of the print. With an empty pastaPdf the function ends after printing;
    // with a folder the same note is rendered a second time, into that folder.
    if (!opcoes.pastaPdf.empty()) {
        danfe.PathPDF(opcoes.pastaPdf);
        danfe.ImprimirDANFEPDF(&nota);
    }
}

EmissorComprovante::Impressao ImpressaoComprovanteDANFCe(std::shared_ptr<printing::TFscNFeDANFCEFR> danfe) {
    // The shared pointer is captured by value, so the component lives as long as the returned
    // callback or a copy of it.
    return [danfe](const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
        ImprimirComprovanteDANFCe(*danfe, documento, opcoes);
    };
}

std::string GravarComprovanteDANFCePdf(printing::TFscNFeDANFCEFR &danfe, const DocumentoEmitido &documento,
                                       const ImpressaoDocumento &opcoes) {
    nfe::TNFe nota;
    LerComprovante(nota, documento);
    // Only what the PDF needs is set; printer, copies and preview keep the values they had.
    danfe.FastFile(opcoes.modelo);
    danfe.Logo = opcoes.logo;
    danfe.vTroco = opcoes.troco;
    danfe.PathPDF(opcoes.pastaPdf);
    danfe.ImprimirDANFEPDF(&nota);
    // Asked for after the PDF has been produced, as the name comes from the component and not from
    // the options.
    return danfe.ArquivoPDF();
}

bool DanfeTemImpressora(printing::TFscNFeDANFCEFR &danfe) {
    // Either one is enough: with a print file named, a till without a default printer still counts
    // as able to print.
    return !danfe.Dados().ArquivoImpressao.empty() || !QPrinterInfo::defaultPrinter().isNull();
}

namespace {

printing::TFscNFeDANFCEFR *DanfeDoModulo(app::TContexto &contexto) {
    // Gives nullptr both when there is no data module and when its component is of another type,
    // so callers need a single test.
    return contexto.frmmodulo ? dynamic_cast<printing::TFscNFeDANFCEFR *>(contexto.frmmodulo->FSCDANFENFCe())
                              : nullptr;
}

// A document the till cannot print is kept as a PDF all the same: in the PDF folder the till asks for,
// else in the program's own.
std::string PastaSemImpressora(const ImpressaoDocumento &opcoes) {
    return opcoes.pastaPdf.empty() ? app::PastaPDF() : opcoes.pastaPdf;
}

// Without a printer only the PDF is written, and the log says why nothing was printed.
void SemImpressora(app::TContexto &contexto, const DocumentoEmitido &documento, const char *motivo) {
    // The document is named by its key, or by its file path when the key is empty.
    contexto.logs.Log("Documento " + (documento.chave.empty() ? documento.caminho : documento.chave) +
                      " não impresso: " + motivo);
}

} // namespace

EmissorNFCe::Impressao ImpressaoNFCeDoPrograma(app::TContexto &contexto) {
    // The context is captured by reference and must outlive the returned callback.
    return
        [&contexto](dfe::TFscNFe &nfce, const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
            auto *danfe = dynamic_cast<printing::TFscNFeDANFCEFR *>(nfce.DANFE());
            if (!danfe) {
                // Without the component nothing can be rendered, not even a PDF. The log line and
                // a plain return let the sale go on, where ImprimirNFCeDANFCe would raise.
                SemImpressora(contexto, documento, "DANFC-e não associado.");
                return;
            }
            if (DanfeTemImpressora(*danfe)) {
                ImprimirNFCeDANFCe(nfce, documento, opcoes);
                return;
            }
            SemImpressora(contexto, documento, "nenhuma impressora padrão configurada.");
            danfe->FastFile(opcoes.modelo);
            danfe->vTroco = opcoes.troco;
            // Must precede ImprimirPDF, which takes no folder of its own. A given pastaPdf wins;
            // an empty one becomes app::PastaPDF().
            danfe->PathPDF(PastaSemImpressora(opcoes));
            nfce.NotasFiscais().ImprimirPDF();
        };
}

EmissorComprovante::Impressao ImpressaoComprovanteDoPrograma(app::TContexto &contexto) {
    return [&contexto](const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
        auto *danfe = DanfeDoModulo(contexto);
        if (!danfe) {
            SemImpressora(contexto, documento, "DANFC-e não associado.");
            return;
        }
        if (DanfeTemImpressora(*danfe)) {
            ImprimirComprovanteDANFCe(*danfe, documento, opcoes);
            return;
        }
        SemImpressora(contexto, documento, "nenhuma impressora padrão configurada.");
        // The options arrive const, so a copy carries the folder that replaces an empty pastaPdf.
        ImpressaoDocumento pdf = opcoes;
        pdf.pastaPdf = PastaSemImpressora(opcoes);
        GravarComprovanteDANFCePdf(*danfe, documento, pdf);
    };
}

// The document argument is unused: what gets printed is whatever nfce.NotasFiscais() holds, so the
// caller must have the note loaded there beforehand.
void ImprimirNFCeDANFCe(dfe::TFscNFe &nfce, const DocumentoEmitido &, const ImpressaoDocumento &opcoes) {
    auto *danfe = dynamic_cast<printing::TFscNFeDANFCEFR *>(nfce.DANFE());
    if (!danfe)
        throw std::runtime_error("Componente DANFC-e não associado.");
    danfe->Impressora.clear(); // the system's current printer, as for the receipt
    // Replaces whatever amount an earlier use left in the component with a default one.
    danfe->vTribFed = base::Currency();
    danfe->FastFile(opcoes.modelo);
    danfe->Logo = opcoes.logo;
    danfe->ImprimeItens = true;
    danfe->ViaConsumidor = true; // the sale's DANFC-e goes to the consumer
    danfe->vTroco = opcoes.troco;
    danfe->MostraPreview = opcoes.preview;
    danfe->NumCopias(opcoes.copias);
    auto &notas = nfce.NotasFiscais();
    if (opcoes.resumido)
        notas.ImprimirResumido();
    else
        notas.Imprimir();
    if (!opcoes.pastaPdf.empty()) {
        danfe->PathPDF(opcoes.pastaPdf);
        notas.ImprimirPDF();
    }
}

} // namespace zv::sale
