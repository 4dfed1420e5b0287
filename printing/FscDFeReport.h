#pragma once

#include "fiscal/base/enumerados.h"

#include <string>

namespace zv::printing {

// Decimals of quantities and unit prices on printed documents: counts or masks.
class TCasasDecimais {
public:
    base::TDetFormato Formato = base::tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";

    int qCom() const { return FqCom; }
    void qCom(int valor); // kept within 0..4
    int vUnCom() const { return FvUnCom; }
    void vUnCom(int valor); // kept within 0..10

    std::string Name() const { return "CasasDecimais"; }

private:
    int FqCom = 2;
    int FvUnCom = 2;
};

// Placement of an expanded logo (kept for the templates; the DANFC-e does not read it).
struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
    std::string Name() const { return "ExpandeLogoMarcaConfig"; }
};

// What every printed fiscal document shares: printer and copies, preview and dialogs, margins, the PDF
// folder and name, logo and footer texts, and the formatting of quantities and unit prices.
class TFscDFeReport {
public:
    TFscDFeReport() = default;
    virtual ~TFscDFeReport() = default;
    TFscDFeReport(const TFscDFeReport &) = delete;
    TFscDFeReport &operator=(const TFscDFeReport &) = delete;

    virtual std::string ClassName() const { return "TFscDFeReport"; }

    std::string Impressora; // empty: the default printer
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    std::string Logo; // an image file name, or the image data itself
    std::string Sistema = kSistemaPadrao;
    std::string Usuario;
    std::string Fax;
    std::string Site;
    std::string Email;
    double MargemInferior = 8.0; // mm
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    bool FormularioContinuo = false;

    int NumCopias() const { return FNumCopias; }
    void NumCopias(int valor); // negative values are ignored

    // The PDF folder with a trailing "/": the stored one, or "pdf/" in the program folder when none.
    std::string PathPDF() const;
    // A value with a file extension is a file name: its folder goes here and its name to NomeDocumento.
    // Windows paths are accepted and mapped under the data root. Empty leaves the folder unchanged.
    void PathPDF(const std::string &valor);

    const std::string &NomeDocumento() const { return FNomeDocumento; }
    // A folder part goes to PathPDF; a name without extension gets ".pdf". Empty leaves it unchanged.
    void NomeDocumento(const std::string &valor);

    // Full name of the last PDF written.
    const std::string &ArquivoPDF() const { return FArquivoPDF; }

    // A whole quantity without forced decimals prints as a plain number ("3"); otherwise through the
    // mask of CasasDecimais ("3,00").
    virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true) const;
    virtual std::string FormatarValorUnitario(double dValor) const;

    static constexpr const char *kSistemaPadrao = "Zorvana PDV - Zorvanatec";

protected:
    void ArquivoPDF(const std::string &valor) { FArquivoPDF = valor; }

private:
    int FNumCopias = 1;
    std::string FPathPDF;
    std::string FNomeDocumento;
    std::string FArquivoPDF;
};

} // namespace zv::printing
