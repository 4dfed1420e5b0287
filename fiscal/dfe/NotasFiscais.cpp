/*
 * Keeps the list of notes of one NF-e component and fills it by cutting a text into single
 * documents. Loading from a file reads the bytes and hands them to the string loader, which adds a
 * note per piece and lets the note parse it. Signing and validating go through the list in order,
 * while printing goes to the DANFE object the component holds at that moment.
 */
#include "fiscal/dfe/NotasFiscais.h"

#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/FscNFe.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zv::dfe {

// Runs in the constructor's initializer list because the reference must be bound there; a null
// AOwner fails the cast too and raises.
TFscNFe &TNotasFiscais::donoNFe(base::TFscComponent *AOwner) {
    auto *fsc = dynamic_cast<TFscNFe *>(AOwner);
    if (!fsc)
        throw EFscNFeException("AOwner deve ser do tipo TFscNFe");
    return *fsc;
}

TNotasFiscais::TNotasFiscais(base::TFscComponent *AOwner) : FFscNFe(donoNFe(AOwner)) {}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe &TNotasFiscais::Configuracoes() const {
    return FFscNFe.Configuracoes();
}

// The list holds pointers, so the returned reference survives later additions and ends only with
// Clear or the list itself.
NotaFiscal &TNotasFiscais::Add() {
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal &TNotasFiscais::Items(int Index) const {
    // The negative test must come before the cast, since -1 as size_t would be a huge index.
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("Índice da lista de notas fora dos limites (" + std::to_string(Index) + ")");
    return *FItens[static_cast<size_t>(Index)];
}

// An exception from one note ends the loop: the notes before it stay signed, those after it are
// not reached.
void TNotasFiscais::Assinar() {
    for (auto &nota : FItens)
        nota->Assinar();
}

void TNotasFiscais::Validar() {
    for (auto &nota : FItens)
        nota->Validar();
}

DanfeNFe &TNotasFiscais::danfe() const {
    DanfeNFe *danfe = FFscNFe.DANFE();
    if (!danfe)
        throw EFscNFeException("Componente DANFE não associado.");
    return *danfe;
}

void TNotasFiscais::Imprimir() {
    danfe().ImprimirDANFE(nullptr);
}

void TNotasFiscais::ImprimirResumido() {
    danfe().ImprimirDANFEResumido(nullptr);
}

void TNotasFiscais::ImprimirPDF() {
    danfe().ImprimirDANFEPDF(nullptr);
}

bool TNotasFiscais::LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe) {
    std::ifstream in(CaminhoArquivo, std::ios::binary);
    if (!in)
        throw EFscNFeException("Arquivo não encontrado: " + CaminhoArquivo);
    const std::string conteudo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Count before loading, so that only the notes this call appends receive the path.
    const int antes = Count();
    const bool lido = LoadFromString(conteudo, AGerarNFe);
    if (lido)
        for (int i = antes; i < Count(); ++i)
            Items(i).SetNomeArq(CaminhoArquivo);
    return lido;
}

bool TNotasFiscais::LoadFromString(const std::string &AXMLString, bool AGerarNFe) {
    // The text stays UTF-8 while it is split, so no character is lost on the way to the reader.
    std::string resto = base::ConverterXMLParaNativo(AXMLString);
    static constexpr std::string_view kFimNFe = "</NFe>";
    size_t fimNFe;
    while ((fimNFe = resto.find(kFimNFe)) != std::string::npos) {
        size_t fimProc = resto.find("</nfeProc>");
        if (fimProc == std::string::npos)
            fimProc = resto.find("</procNFe>");
        // A wrapper closed only after the next note belongs to that note, not to this bare one.
        const size_t proximaNFe = resto.find(kFimNFe, fimNFe + kFimNFe.size());
        // In <NFe>a</NFe><nfeProc><NFe>b</NFe></nfeProc> the first </NFe> is at 6, the next at 27
        // and the wrapper's end at 33; 33 > 27, so the first piece is cut at 12. With no further
        // note proximaNFe is npos, which no position exceeds.
        if (fimProc != std::string::npos && (fimProc < fimNFe || fimProc > proximaNFe))
            fimProc = std::string::npos;
        // Each piece ends with its closing tag; the next document starts after it.
        const size_t corte = fimProc != std::string::npos ? fimProc + 10 : fimNFe + kFimNFe.size();
        const std::string parte = resto.substr(0, corte);
        resto = base::Aparar(std::string_view(resto).substr(corte));

        NotaFiscal &nota = Add();
        nota.LerXML(parte);
        if (AGerarNFe)
            nota.GerarXML();
    }
    return Count() > 0;
}

} // namespace zv::dfe
