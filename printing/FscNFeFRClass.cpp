/*
 * Turns notes into pages and sends them to a preview, a printer or a PDF file. Each output method
 * first calls PrepareReport, which loads the template, fills the datasets for a note and lets the
 * engine lay it out; during that, AntesDeImprimir is called back to hide bands and paint the QR
 * code. The callback depends on NFe and on datasets already filled for that same note. NFe stays
 * set after preparation, and the PDF's default name is taken from it.
 */
#include "printing/FscNFeFRClass.h"

#include "fiscal/base/texto.h"
#include "fiscal/nfe/NFe.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEClass.h"
#include "printing/QRCodeBitmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zv::printing {

namespace rpt = platform::report;

namespace {

QString Q(const std::string &s) {
    return QString::fromStdString(s);
}

} // namespace

TFscNFeFRClass::TFscNFeFRClass(TFscNFeDANFCEClass *AOwner) : FDANFEClassOwner(AOwner) {
    if (!AOwner)
        throw EFscNFeException("AOwner deve ser do tipo TFscDFeDANFeReport");
    FfrxReport = std::make_unique<rpt::Report>();
    // The callback holds this object's address, so the object must stay where it is while the
    // report lives; copying is deleted in the class.
    FfrxReport->onBeforePrint([this](rpt::ReportObject &o) { AntesDeImprimir(o); });
    CriarDataSets();
}

TFscNFeFRClass::~TFscNFeFRClass() = default;

// The template is a file when its name ends in ".fr3" (any case), else the template text itself.
void TFscNFeFRClass::CarregarTemplate() {
    if (base::Aparar(FastFile).empty())
        throw EFscNFeDANFEFR("Caminho do arquivo de impressão do DANFE não assinalado.");
    const QString f = Q(FastFile);
    if (f.size() < 4 || f.right(4).toUpper() != ".FR3") {
        FfrxReport->loadFromText(f);
        return;
    }
    // The mapped path is used for the check and the load, while the error message shows the name
    // as it was configured.
    const QString arquivo = Q(platform::os::NormalizarCaminho(FastFile));
    if (!QFileInfo(arquivo).isFile())
        throw EFscNFeDANFEFR("Caminho do arquivo de impressão do DANFE \"" + FastFile + "\" inválido.");
    FfrxReport->loadFromFile(arquivo);
}

bool TFscNFeFRClass::PrepareReport(const nfe::TNFe *ANFE) {
    SetDataSetsToFrxReport();
    CarregarTemplate();
    bool preparado = false;
    if (ANFE) {
        NFe = ANFE;
        // The QR text is kept per note, so this must be reset whenever NFe changes; otherwise the
        // next note would carry the previous note's code.
        FQrCodeFeito = false;
        CarregaDadosNFe();
        preparado = FfrxReport->prepare(false);
    } else {
        if (!DANFEClassOwner().FscNFe())
            throw EFscNFeDANFEFR("Propriedade FscNFe não assinalada.");
        // Pages of an earlier run are dropped first, so an empty list or missing services leave
        // nothing prepared and the result false.
        FfrxReport->prepared().clear();
        ServicosNFe *servicos = ServicosAtuais();
        const auto notas = servicos ? servicos->NotasFiscais() : std::vector<const nfe::TNFe *>();
        bool primeira = true;
        for (const nfe::TNFe *nota : notas) {
            NFe = nota;
            FQrCodeFeito = false;
            CarregaDadosNFe();
            // The first note passes false and the later ones true, so that the pages of the whole
            // list gather in one prepared report.
            preparado = FfrxReport->prepare(!primeira);
            primeira = false;
        }
    }
    if (NFe) {
        const TFscNFeDANFCEClass &dono = DANFEClassOwner();
        // The order is top, bottom, left, right. The margins go to the prepared pages, so this has
        // to follow the calls to prepare.
        FfrxReport->prepared().setMargins(dono.MargemSuperior, dono.MargemInferior, dono.MargemEsquerda,
                                          dono.MargemDireita);
    }
    return preparado;
}

ServicosNFe *TFscNFeFRClass::ServicosAtuais() {
    // Services set from outside win. Otherwise those of the linked component are made once and
    // made again only when the link changes, which destroys the old ones; do not keep the returned
    // pointer across a change of link.
    if (Servicos)
        return Servicos;
    DanfeHost *host = DANFEClassOwner().FscNFe();
    if (host != FComponenteServicos) {
        FServicosComponente = ServicosDoComponente(host);
        FComponenteServicos = host;
    }
    return FServicosComponente.get();
}

std::string TFscNFeFRClass::TextoQRCode() {
    // A separate flag marks the work as done because the text may be empty: an empty result is
    // remembered too, and the component is not asked again for each QR object.
    if (FQrCodeFeito)
        return FQrCodeNota;
    const nfe::TNFe &n = *NFe;
    // Trimming only decides whether the note has a text of its own; the text itself is used
    // untrimmed. The component's URL is the fallback.
    FQrCodeNota = base::Aparar(n.infNFeSupl.qrCode).empty() ? std::string() : n.infNFeSupl.qrCode;
    if (FQrCodeNota.empty())
        if (ServicosNFe *servicos = ServicosAtuais())
            FQrCodeNota = servicos->GetURLQRCode(n);
    FQrCodeFeito = true;
    return FQrCodeNota;
}

// Switches bands on and off and paints the QR code, for each band and object just before it prints.
// Names the template lacks are simply not met.
void TFscNFeFRClass::AntesDeImprimir(rpt::ReportObject &obj) {
    if (!NFe)
        return;
    const QString &nome = obj.name();
    const bool temLogo = !DataSet("Parametros")->value(0, "Imagem").toString().isEmpty();
    if (NFe->Ide.modelo == 55 && DANFEClassOwner().TipoDANFE() == base::tiSimplificado) {
        if (nome == "PageHeader1")
            obj.setVisible(temLogo);
        else if (nome == "ImgLogo")
            obj.setVisible(temLogo);
    } else if (NFe->Ide.modelo == 65) {
        if (nome == "ReportTitle1" || nome == "ImgLogo")
            obj.setVisible(temLogo);
        // Matching by prefix lets a template hold several QR objects, for example "ImgQrCode1" and
        // "ImgQrCode2", which share the one cached text.
        if (nome.startsWith("ImgQrCode")) {
            QImage qr;
            DesenharQRCodeBitmap(TextoQRCode(), qr, qrUTF8NoBOM);
            obj.setImage(qr, true);
        }
    }
    // These rules apply to both models. The tax band shows only for a total above zero, and the
    // contingency bands only when the emission type is not the normal one.
    if (nome == "Memo25")
        obj.setVisible(!DataSet("Parametros")->value(0, "Contingencia_Valor").toString().isEmpty());
    else if (nome == "ValorTributos")
        obj.setVisible(DataSet("CalculoImposto")->value(0, "VTotTrib").toDouble() > 0);
    else if (nome == "ChildContingenciaCabecalho" || nome == "ChildContingenciaIdentificacao")
        obj.setVisible(NFe->Ide.tpEmis != base::teNormal);
}

void TFscNFeFRClass::ImprimirDANFE(const nfe::TNFe *ANFE) {
    if (!PrepareReport(ANFE))
        return;
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::PrintOptions opcoes;
    opcoes.printer = Q(dono.Impressora);
    opcoes.copies = dono.NumCopias();
    opcoes.showDialog = dono.MostraSetup;
    opcoes.showProgress = dono.MostraStatus && !ThreadSafe;
    opcoes.documentName = Q(dono.NomeDocumento());
    opcoes.outputFile = Q(ArquivoImpressao);
    if (dono.MostraPreview) {
        rpt::PreviewOptions p;
        // The cast needs TfrxZoomMode to list its values in the same order as the engine's Zoom;
        // reordering either one would silently select another zoom.
        p.zoom = static_cast<rpt::PreviewOptions::Zoom>(ZoomModePadrao);
        p.minimizeButton = BorderIcon.contains(biMinimize);
        p.maximizeButton = BorderIcon.contains(biMaximize);
        // The preview carries the same print options, so printer, copies and document name also
        // reach a print started from there.
        p.print = opcoes;
        p.pdf.title = p.pdf.subject = p.pdf.keywords = QStringLiteral("Nota Fiscal Eletrônica");
        p.pdf.author = p.pdf.creator = Q(dono.Sistema);
        FfrxReport->preview(p);
    } else {
        FfrxReport->print(opcoes);
    }
}

void TFscNFeFRClass::ImprimirDANFEResumido(const nfe::TNFe *ANFE) {
    ImprimirDANFE(ANFE);
}

void TFscNFeFRClass::ImprimirDANFEPDF(const nfe::TNFe *ANFE) {
    // Cleared before anything can fail, and set again only after the export returns, so a name
    // here means the export finished.
    FArquivoPDF.clear();
    if (!PrepareReport(ANFE))
        return;
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::PdfOptions opcoes;
    opcoes.title = opcoes.subject = opcoes.keywords = QStringLiteral("Nota Fiscal Eletrônica");
    opcoes.author = opcoes.creator = Q(dono.Sistema);
    opcoes.resolution = OtimizaImpressaoPdf ? 1200 : 300;
    std::string nome = base::Aparar(dono.NomeDocumento());
    // An ID of "NFe123" gives "123-nfe.pdf". When a whole list was prepared, NFe is its last note,
    // so the single file takes that note's digits.
    if (nome.empty())
        nome = base::ExtrairDigitos(NFe->infNFe.ID) + "-nfe.pdf";
    std::string pasta = dono.PathPDF();
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    // Creates missing parent folders as well, and also succeeds when the folder already exists.
    if (!QDir().mkpath(Q(pasta)))
        throw EFscNFeDANFEFR("Não foi possível criar a pasta \"" + pasta + "\".");
    FfrxReport->exportPdf(Q(pasta + nome), opcoes);
    FArquivoPDF = pasta + nome;
}

} // namespace zv::printing
