/*
 * Common ground for DANFE printing: a two-way link with the host component, print operations whose
 * bodies here only throw, and helpers that turn a note's data into the text a layout prints. The
 * host and the report each point at the other, so the setter, the destructor and RemoverFscNFe
 * keep both ends in step. The text helpers read the note and the report's option fields and return
 * new strings, changing neither.
 */
#include "printing/FscDFeDANFeReport.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/mascaras.h"
#include "fiscal/base/texto.h"
#include "fiscal/nfe/NFe.h"

namespace zv::printing {

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string trocarTodos(std::string texto, const std::string &de, const std::string &para) {
    for (size_t pos = 0; (pos = texto.find(de, pos)) != std::string::npos; pos += para.size())
        texto.replace(pos, de.size(), para);
    return texto;
}

// Two entries A/1 and B/2 give "A: 1;B: 2; ". The closing "; " lets more text follow directly;
// with no entries the result stays empty, without a stray separator.
template <class Colecao> std::string juntarObservacoes(const Colecao &obs) {
    std::string r;
    for (size_t i = 0; i < obs.Count(); ++i) {
        if (i > 0)
            r += ";";
        r += obs[i].xCampo + ": " + obs[i].xTexto;
    }
    return r.empty() ? r : r + "; ";
}

} // namespace

// The host is told to let go only if it still points here; a report that has since taken this
// one's place stays linked.
TFscDFeDANFeReport::~TFscDFeDANFeReport() {
    if (FFscNFe && FFscNFe->DANFE() == this)
        FFscNFe->SetDANFE(nullptr);
}

void TFscDFeDANFeReport::FscNFe(DanfeHost *valor) {
    if (valor == FFscNFe)
        return;
    // The field changes before either host is called, so a call back into this setter with the
    // same host returns at the first test. Null just detaches.
    DanfeHost *antigo = FFscNFe;
    FFscNFe = valor;
    if (antigo && antigo->DANFE())
        antigo->SetDANFE(nullptr);
    if (valor && valor->DANFE() != this)
        valor->SetDANFE(this);
}

// Forgets the host without calling it, unlike FscNFe(nullptr); other components are ignored.
void TFscDFeDANFeReport::RemoverFscNFe(DanfeHost *componente) {
    if (componente && componente == FFscNFe)
        FFscNFe = nullptr;
}

void TFscDFeDANFeReport::TipoDANFE(base::TpcnTipoImpressao valor) {
    FTipoDANFE = valor;
}

void TFscDFeDANFeReport::NaoImplementado(const char *operacao) const {
    throw EFscNFeException(std::string(operacao) + " não implementado em: " + ClassName());
}

void TFscDFeDANFeReport::ImprimirDANFE(const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFE");
}

// The flag is what tells ImprimirDANFE that the note is cancelled, as the argument is the same. It
// is cleared on failure as well, or the next ordinary print would still see it set.
void TFscDFeDANFeReport::ImprimirDANFECancelado(const nfe::TNFe *NFE) {
    Cancelada = true;
    try {
        ImprimirDANFE(NFE);
    } catch (...) {
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TFscDFeDANFeReport::ImprimirDANFEResumido(const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFEResumido");
}
void TFscDFeDANFeReport::ImprimirDANFEPDF(const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFEPDF");
}
void TFscDFeDANFeReport::ImprimirDANFEPDF(std::ostream &, const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFEPDF");
}
void TFscDFeDANFeReport::ImprimirDANFEResumidoPDF(const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TFscDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream &, const nfe::TNFe *) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TFscDFeDANFeReport::ImprimirEVENTO(const nfe::TNFe *) {
    NaoImplementado("ImprimirEVENTO");
}
void TFscDFeDANFeReport::ImprimirEVENTOPDF(const nfe::TNFe *) {
    NaoImplementado("ImprimirEVENTOPDF");
}
void TFscDFeDANFeReport::ImprimirEVENTOPDF(std::ostream &, const nfe::TNFe *) {
    NaoImplementado("ImprimirEVENTOPDF");
}
void TFscDFeDANFeReport::ImprimirINUTILIZACAO(const nfe::TNFe *) {
    NaoImplementado("ImprimirINUTILIZACAO");
}
void TFscDFeDANFeReport::ImprimirINUTILIZACAOPDF(const nfe::TNFe *) {
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}
void TFscDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream &, const nfe::TNFe *) {
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}

std::string TFscDFeDANFeReport::SeparadorDetalhamentos() const {
    return QuebraLinhaEmDetalhamentos ? "\r\n" : " - ";
}

// "SEM GTIN" is what an NF-e carries for an item without a barcode, so it counts as no EAN and the
// product's own code is printed.
std::string TFscDFeDANFeReport::ManterCodigo(const std::string &scEAN, const std::string &scProd) const {
    const std::string ean = base::Aparar(scEAN);
    if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN")
        return ean;
    return base::Aparar(scProd);
}

std::string TFscDFeDANFeReport::ManterNomeImpresso(const std::string &sXNome,
                                                   const std::string &sXFant) const {
    return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// Commercial unit on the first line, taxable unit on the second, the same order as in
// ManterQuantidades and ManterValoresUnitarios.
std::string TFscDFeDANFeReport::ManterUnidades(const std::string &sUCom, const std::string &sUTrib) const {
    std::string r = base::Aparar(sUCom);
    const std::string trib = base::Aparar(sUTrib);
    if (!trib.empty())
        r += "\r\n" + trib;
    return r;
}

std::string TFscDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const {
    std::string r = FormatarQuantidade(dQCom, true);
    // Zero or less adds no second line.
    if (dQTrib > 0)
        r += "\r\n" + FormatarQuantidade(dQTrib, true);
    return r;
}

std::string TFscDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const {
    std::string r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        r += "\r\n" + FormatarValorUnitario(dVTrib);
    return r;
}

std::string TFscDFeDANFeReport::ManterInfAdFisco(const nfe::TNFe &ANFe) const {
    std::string r = ANFe.InfAdic.infAdFisco;
    // The separator is added only when complementary text exists to follow: "ABC" becomes "ABC; ",
    // while "ABC;" stays as it is. That text itself comes from ManterInfCompl.
    if (!r.empty() && !ANFe.InfAdic.infCpl.empty() && r.back() != ';')
        r += "; ";
    return r;
}

std::string TFscDFeDANFeReport::TrataDocumento(const std::string &sCNPJCPF) const {
    if (sCNPJCPF.empty())
        return {};
    // Length alone picks the label, so the number must come without punctuation: a punctuated CPF
    // is 14 characters long too.
    return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + base::FormatarDocumentoCPFouCNPJ(sCNPJCPF);
}

// The index counts from zero, and one out of range gives an empty text. The result starts with the
// separator so that ManterXProd can append it to the product name: "A;B" becomes " - A - B" when
// QuebraLinhaEmDetalhamentos is off.
std::string TFscDFeDANFeReport::ManterinfAdProd(const nfe::TNFe &ANFe, int i) const {
    if (ExibeInforAdicProduto != infDescricao || i < 0 || static_cast<size_t>(i) >= ANFe.Det.Count())
        return {};
    const std::string sep = SeparadorDetalhamentos();
    const std::string r = trocarTodos(base::Aparar(ANFe.Det[i].infAdProd), ";", sep);
    return r.empty() ? r : sep + r;
}

std::string TFscDFeDANFeReport::ManterXProd(const nfe::TNFe &ANFe, int i) const {
    if (i < 0 || static_cast<size_t>(i) >= ANFe.Det.Count())
        return {};
    return ANFe.Det[i].Prod.xProd + ManterinfAdProd(ANFe, i);
}

std::string TFscDFeDANFeReport::ManterInfCompl(const nfe::TNFe &ANFe) const {
    return ANFe.InfAdic.infCpl;
}

std::string TFscDFeDANFeReport::ManterInfContr(const nfe::TNFe &ANFe) const {
    return ImprimeInfContr ? juntarObservacoes(ANFe.InfAdic.obsCont) : std::string();
}

std::string TFscDFeDANFeReport::ManterObsFisco(const nfe::TNFe &ANFe) const {
    return juntarObservacoes(ANFe.InfAdic.obsFisco);
}

// Joined as in juntarObservacoes: ";" between entries and "; " after the last.
std::string TFscDFeDANFeReport::ManterProcreferenciado(const nfe::TNFe &ANFe) const {
    const auto &procs = ANFe.InfAdic.procRef;
    std::string r;
    for (size_t i = 0; i < procs.Count(); ++i) {
        if (i > 0)
            r += ";";
        r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + procs[i].nProc +
             " - ORIGEM: " + base::IndicadorProcessoParaDescricao(procs[i].indProc);
    }
    return r.empty() ? r : r + "; ";
}

// With ImprimeTotalLiquido on, 10 less a discount of 2 prints as 8; otherwise as 10.
std::string TFscDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const {
    return base::FormatarValorBr(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd, ",0.00");
}

std::string TFscDFeDANFeReport::ManterCst(base::TpcnCRT dCRT, base::TpcnCSOSNIcms dCSOSN,
                                          base::TpcnCSTIcms dCST) const {
    // Issuers under Simples Nacional classify ICMS by CSOSN, the others by CST, so just one of the
    // two codes is read.
    return dCRT == base::crtSimplesNacional ? base::CSOSNIcmsParaTexto(dCSOSN) : base::CSTIcmsParaTexto(dCST);
}

// With the option off the result is a formatted zero, not an empty text.
std::string TFscDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const {
    return base::FormatarValorBr(ExibeTotalTributosItem ? dvTotTrib : 0.0, ",0.00");
}

} // namespace zv::printing
