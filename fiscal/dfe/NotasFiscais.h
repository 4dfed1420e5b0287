#pragma once

#include "fiscal/base/FscComponent.h"
#include "fiscal/dfe/DanfeHost.h"
#include "fiscal/dfe/NotaFiscal.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

class TConfiguracoesNFe;
class TFscNFe;

// The notes of the NF-e component, in the order they were added or loaded.
class TNotasFiscais {
public:
    // AOwner must be the NF-e component.
    explicit TNotasFiscais(base::TFscComponent *AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TFscNFe &FscNFe() const { return FFscNFe; }
    TConfiguracoesNFe &Configuracoes() const;

    NotaFiscal &Add();
    // Raises std::out_of_range for an index outside the list.
    NotaFiscal &Items(int Index) const;
    NotaFiscal &operator[](int Index) const { return Items(Index); }
    int Count() const { return static_cast<int>(FItens.size()); }
    void Clear() { FItens.clear(); }

    void Assinar();
    void Validar();
    void Imprimir();
    void ImprimirResumido();
    void ImprimirPDF();

    // Every note of a file or a text (bare NFe or nfeProc documents one after the other); true when the
    // list then holds a note. A missing file raises.
    bool LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromString(const std::string &AXMLString, bool AGerarNFe = false);

private:
    static TFscNFe &donoNFe(base::TFscComponent *AOwner);
    DanfeNFe &danfe() const;

    TFscNFe &FFscNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

} // namespace zv::dfe
