#pragma once

#include "fiscal/base/enumerados.h"
#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "printing/FscDFeDANFeReport.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::nfe {
class TNFe;
}

namespace zv::printing {

class TFscNFeDANFCEClass;

// Failures of the DANFC-e's preparation (template path, missing NF-e component).
class EFscNFeDANFEFR : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Report-engine options kept by the DANFC-e. The layer has one way of laying out pages: print modes
// other than pmDefault and PrintOnSheet are accepted and print as pmDefault.
enum TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;

// What the DANFC-e reads from its NF-e component: the notes of its list, in order, and the addresses and
// keys the component builds from its settings.
class ServicosNFe {
public:
    virtual ~ServicosNFe() = default;
    virtual std::vector<const nfe::TNFe *> NotasFiscais() const = 0;
    // The QR-code text of a note that carries none.
    virtual std::string GetURLQRCode(const nfe::TNFe &ANFe) = 0;
    virtual std::string GetURLConsultaNFCe(int CUF, base::TpcnTipoAmbiente TipoAmbiente, double Versao) = 0;
    virtual std::string GerarChaveContingencia(const nfe::TNFe &FNFe) = 0;
};

// The services of the linked NF-e component (nullptr for a component that offers none).
std::unique_ptr<ServicosNFe> ServicosDoComponente(DanfeHost *host);

// A town name as the DANFC-e prints it: plain capitals, accents removed, only blanks, apostrophes,
// hyphens, digits and letters kept.
std::string NomeMunicipioDANFCe(const std::string &nome);

// The data side of the DANFC-e: the eighteen datasets its templates read, filled from a note and from
// the owning report's settings, and the report that loads the template, prepares the pages (painting
// the QR code), previews, prints or writes them as PDF.
class TFscNFeFRClass {
public:
    // Raises EFscNFeException when there is no owner.
    explicit TFscNFeFRClass(TFscNFeDANFCEClass *AOwner);
    ~TFscNFeFRClass();
    TFscNFeFRClass(const TFscNFeFRClass &) = delete;
    TFscNFeFRClass &operator=(const TFscNFeFRClass &) = delete;

    TFscNFeDANFCEClass &DANFEClassOwner() const { return *FDANFEClassOwner; }
    // The note being loaded; not owned.
    const nfe::TNFe *NFe = nullptr;

    platform::report::Report &frxReport() { return *FfrxReport; }

    // Template: a file path ending in ".fr3" (any case), or the template text itself.
    std::string FastFile;
    TfrxPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
    bool ExibeCaptionButton = false;
    TfrxZoomMode ZoomModePadrao = zmDefault;
    TBorderIcons BorderIcon{biSystemMenu, biMinimize, biMaximize};
    bool IncorporarFontesPdf = true;     // Qt always embeds the subsets of the fonts used
    bool IncorporarBackgroundPdf = true; // pages have no background of their own: nothing to leave out
    bool OtimizaImpressaoPdf = true;     // print resolution (1200 dpi) rather than screen (300 dpi)
    bool ThreadSafe = false;             // silent: no progress window
    // A file-backed printer: when set, printing writes the pages (with their copies) to this PDF file
    // instead of a print queue.
    std::string ArquivoImpressao;

    // The NF-e component's services; nullptr takes those of the component linked to the owner (FscNFe).
    ServicosNFe *Servicos = nullptr;

    // A dataset by its name (without regard to case); nullptr when there is none.
    platform::report::DataSet *DataSet(const std::string &nome) const;
    // The datasets in the order the report sees them.
    void SetDataSetsToFrxReport();
    // Fills every dataset from NFe and the owner's settings.
    void CarregaDadosNFe();

    // Loads the template, copies the options and prepares the pages of ANFE, or of every note of the
    // owner's NF-e component when ANFE is nullptr. True when pages were prepared.
    bool PrepareReport(const nfe::TNFe *ANFE = nullptr);
    // Prepares, then previews (owner's MostraPreview) or prints at once.
    void ImprimirDANFE(const nfe::TNFe *ANFE = nullptr);
    void ImprimirDANFEResumido(const nfe::TNFe *ANFE = nullptr);
    // Prepares and writes the PDF; ArquivoPDF holds its full name, empty when nothing was prepared.
    void ImprimirDANFEPDF(const nfe::TNFe *ANFE = nullptr);
    const std::string &ArquivoPDF() const { return FArquivoPDF; }

private:
    void CriarDataSets();
    void CarregarTemplate();
    void AntesDeImprimir(platform::report::ReportObject &obj);
    std::string TextoQRCode();
    // Servicos, or those of the linked component; nullptr when there are none.
    ServicosNFe *ServicosAtuais();

    void CarregaParametros();
    void CarregaIdentificacao();
    void CarregaEmitente();
    void CarregaDestinatario();
    void CarregaDadosProdutos();
    void CarregaCalculoImposto();
    void CarregaTransportador();
    void CarregaVeiculo();
    void CarregaVolumes();
    void CarregaDuplicatas();
    void CarregaISSQN();
    void CarregaLocalRetirada();
    void CarregaLocalEntrega();
    void CarregaFatura();
    void CarregaPagamento();
    void CarregaInformacoesAdicionais();

    TFscNFeDANFCEClass *FDANFEClassOwner;
    std::unique_ptr<platform::report::Report> FfrxReport;
    std::vector<std::unique_ptr<platform::report::DataSet>> FDataSets; // in the report's order
    std::unique_ptr<ServicosNFe> FServicosComponente;
    DanfeHost *FComponenteServicos = nullptr; // the component FServicosComponente was made for
    std::string FArquivoPDF;
    std::string FQrCodeNota; // the QR text of the note being prepared, made once per note
    bool FQrCodeFeito = false;
};

} // namespace zv::printing
