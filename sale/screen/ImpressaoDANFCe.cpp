#include "sale/screen/ImpressaoDANFCe.h"

#include "fiscal/base/Currency.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"
#include "fiscal/nfe/NFeR.h"
#include "printing/FscNFeDANFCEFR.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::sale {

namespace {

// The reader takes the note without its namespace declaration.
std::string LerDocumento(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f)
        throw std::runtime_error("Arquivo XML não encontrado\r" + caminho);
    std::stringstream ss;
    ss << f.rdbuf();
    return base::SubstituirTextoRapido(ss.str(), " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
}

} // namespace

void ImprimirComprovanteDANFCe(printing::TFscNFeDANFCEFR &danfe, const DocumentoEmitido &documento,
                               const ImpressaoDocumento &opcoes) {
    nfe::TNFe nota;
    nfe::TNFeR leitor(nota);
    leitor.Leitor.Arquivo = LerDocumento(documento.caminho);
    leitor.LerXml();
    nota.Ide.tpEmis = base::teOffLine; // never sent: printed as issued offline

    danfe.Impressora.clear(); // the system's current printer
    danfe.MostraPreview = opcoes.preview;
    danfe.NumCopias(opcoes.copias);
    danfe.FastFile(opcoes.modelo);
    danfe.Logo = opcoes.logo;
    danfe.vTroco = base::Currency::FromDouble(opcoes.troco);
    if (opcoes.resumido)
        danfe.ImprimirDANFEResumido(&nota);
    else
        danfe.ImprimirDANFE(&nota);
    if (!opcoes.pastaPdf.empty()) {
        danfe.PathPDF(opcoes.pastaPdf);
        danfe.ImprimirDANFEPDF(&nota);
    }
}

EmissorComprovante::Impressao ImpressaoComprovanteDANFCe(std::shared_ptr<printing::TFscNFeDANFCEFR> danfe) {
    return [danfe](const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
        ImprimirComprovanteDANFCe(*danfe, documento, opcoes);
    };
}

void ImprimirNFCeDANFCe(dfe::TFscNFe &nfce, const DocumentoEmitido &, const ImpressaoDocumento &opcoes) {
    auto *danfe = dynamic_cast<printing::TFscNFeDANFCEFR *>(nfce.DANFE());
    if (!danfe)
        throw std::runtime_error("Componente DANFC-e não associado.");
    danfe->Impressora.clear(); // the system's current printer, as for the receipt
    danfe->vTribFed = base::Currency();
    danfe->FastFile(opcoes.modelo);
    danfe->Logo = opcoes.logo;
    danfe->ImprimeItens = true;
    danfe->vTroco = base::Currency::FromDouble(opcoes.troco);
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
