/*
 * Runs the receipt's print path from end to end: a note is saved as XML, the emitter is given only
 * its path, and the resulting PDFs are inspected. The danfe object is shared with the emitter, so
 * the output file is set on it before printing and the exported PDF's path is read from it
 * afterwards.
 */
#include "sale/screen/ImpressaoDANFCe.h"

#include "printing/FscNFeDANFCEFR.h"
#include "sale/Comprovante.h"

#include "TempDir.h"
#include "app/BancoTeste.h"
#include "fiscal/base/Currency.h"
#include "platform/report/PdfTools.h"
#include "printing/NotaDanfe.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fstream>

using namespace zv::sale;
using zv::test::TempDir;

// The receipt of a cash sale on a receipt-only till: its document file printed through the receipt
// template, with the copies asked, and written as PDF in the PDF folder.
TEST(ImpressaoDANFCe, ComprovantePeloModeloDoRecibo) {
    TempDir tmp;
    auto nota = zv::test::NotaAutorizada(3);
    // Drops the authorisation and the supplement, the group that carries an NFC-e's QR code, in
    // keeping with the empty QR result expected below.
    nota->procNFe = {};
    nota->infNFeSupl = {};
    const std::string arquivo = tmp.path() + "/CP123.xml";
    {
        // The inner scope closes the stream, so the XML is flushed to disk before printing needs
        // it.
        std::ofstream f(arquivo, std::ios::binary);
        f << XmlNFCeNaoAssinado(*nota);
    }
    auto danfe = std::make_shared<zv::printing::TFscNFeDANFCEFR>();
    const std::string impressora = tmp.path() + "/impressora.pdf";
    danfe->Dados().ArquivoImpressao = impressora;
    zv::test::BancoTeste b({"-firebird"}, false);
    EmissorComprovante emissor(*b.contexto, ImpressaoComprovanteDANFCe(danfe));

    DocumentoEmitido doc;
    doc.sucesso = doc.contingencia = true;
    doc.caminho = arquivo;
    ImpressaoDocumento o;
    o.modelo = std::string(ZV_RESOURCES_DIR) + "/Report/DANFeComprovante.fr3";
    o.copias = 2;
    o.troco = zv::base::Currency::FromRaw(45000);
    o.pastaPdf = tmp.path() + "/pdf";
    emissor.Imprimir(doc, o);

    // One page a copy: copias = 2 gives two pages.
    EXPECT_EQ(zv::test::PdfPaginas(impressora), 2);
    const std::string texto = zv::test::PdfTexto(impressora);
    for (const char *parte : {"COMPROVANTE DE VENDA", "NÃO É DOCUMENTO FISCAL", "PRODUTO DE TESTE 0003",
                              "Dinheiro", "Troco R$", "5,00", "Comprovante nº 000.000.123"})
        EXPECT_NE(texto.find(parte), std::string::npos) << parte;
    EXPECT_EQ(zv::test::PdfQrCodes(impressora, tmp.path()), "");
    // rfind from position 0 returns 0 only when the path starts with the PDF folder.
    EXPECT_EQ(danfe->ArquivoPDF().rfind(tmp.path() + "/pdf/", 0), 0u) << danfe->ArquivoPDF();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(danfe->ArquivoPDF())));

    // This file was never written, so printing must throw.
    doc.caminho = tmp.path() + "/CP999.xml";
    EXPECT_THROW(emissor.Imprimir(doc, o), std::runtime_error);
}
