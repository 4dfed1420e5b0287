#pragma once

#include "printing/FscDFeReport.h"

#include "fiscal/base/Currency.h"
#include "fiscal/base/enumerados.h"

#include <iosfwd>
#include <stdexcept>
#include <string>

namespace zv::nfe {
class TNFe;
}

namespace zv::printing {

// Exception of the NF-e component family, raised by the DANFE reports.
class EFscNFeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };

class TFscDFeDANFeReport;

// The side of the NF-e component that the DANFE link needs; the NF-e component implements it so that
// the link holds both ways.
class DanfeHost {
public:
    virtual TFscDFeDANFeReport *DANFE() const = 0;
    virtual void SetDANFE(TFscDFeDANFeReport *danfe) = 0;

protected:
    ~DanfeHost() = default;
};

// The DANFE report base: the link to the NF-e component, the print operations that the component and
// its note list call (this class provides none: each raises "<operation> não implementado em:
// <class>"), and the text helpers that turn parts of a note into what a DANFE prints.
class TFscDFeDANFeReport : public TFscDFeReport {
public:
    TFscDFeDANFeReport() = default;
    ~TFscDFeDANFeReport() override;

    std::string ClassName() const override { return "TFscDFeDANFeReport"; }

    // The NF-e component served. Setting it unlinks the previous component (its DANFE is cleared) and
    // makes the new one point back to this report.
    DanfeHost *FscNFe() const { return FFscNFe; }
    void FscNFe(DanfeHost *valor);
    // Called by a component that goes away, so that no link dangles.
    void RemoverFscNFe(DanfeHost *componente);

    base::TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void TipoDANFE(base::TpcnTipoImpressao valor);

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = true;
    TpcnTributos ImprimeTributos = trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;

    std::string Protocolo; // number, optionally "-" and the receipt date and time
    bool Cancelada = false;
    base::Currency vTribFed;
    base::Currency vTribEst;
    base::Currency vTribMun;
    std::string FonteTributos;
    std::string ChaveTributos;

    // Print operations; NFE nullptr means every note of the linked component's list.
    virtual void ImprimirDANFE(const nfe::TNFe *NFE = nullptr);
    // Prints the note marked as cancelled; `Cancelada` is cleared again also when printing fails.
    virtual void ImprimirDANFECancelado(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirDANFEResumido(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirDANFEPDF(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirDANFEPDF(std::ostream &AStream, const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::ostream &AStream, const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirEVENTO(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirEVENTOPDF(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirEVENTOPDF(std::ostream &AStream, const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirINUTILIZACAO(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const nfe::TNFe *NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::ostream &AStream, const nfe::TNFe *NFE = nullptr);

    // Text helpers (item positions `i` count from 0).
    virtual std::string SeparadorDetalhamentos() const;
    virtual std::string ManterCodigo(const std::string &scEAN, const std::string &scProd) const;
    virtual std::string ManterNomeImpresso(const std::string &sXNome, const std::string &sXFant) const;
    virtual std::string ManterUnidades(const std::string &sUCom, const std::string &sUTrib) const;
    virtual std::string ManterQuantidades(double dQCom, double dQTrib) const;
    virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib) const;
    virtual std::string ManterInfAdFisco(const nfe::TNFe &ANFe) const;
    virtual std::string TrataDocumento(const std::string &sCNPJCPF) const;
    virtual std::string ManterinfAdProd(const nfe::TNFe &ANFe, int i) const;
    std::string ManterXProd(const nfe::TNFe &ANFe, int i) const;
    virtual std::string ManterInfCompl(const nfe::TNFe &ANFe) const;
    virtual std::string ManterInfContr(const nfe::TNFe &ANFe) const;
    virtual std::string ManterObsFisco(const nfe::TNFe &ANFe) const;
    virtual std::string ManterProcreferenciado(const nfe::TNFe &ANFe) const;
    virtual std::string ManterVprod(double dVProd, double dvDesc) const;
    virtual std::string ManterCst(base::TpcnCRT dCRT, base::TpcnCSOSNIcms dCSOSN,
                                  base::TpcnCSTIcms dCST) const;
    virtual std::string ManterdvTotTrib(double dvTotTrib) const;

protected:
    [[noreturn]] void NaoImplementado(const char *operacao) const;

private:
    DanfeHost *FFscNFe = nullptr;
    base::TpcnTipoImpressao FTipoDANFE = base::tiRetrato;
};

} // namespace zv::printing
