#pragma once

// The NF-e / NFC-e document as a tree of plain records named after the layout's groups and tags.
// The root owns every group; groups are filled in place and never replaced.

#include "fiscal/nfe/Det.h"
#include "fiscal/nfe/Ide.h"
#include "fiscal/nfe/Partes.h"
#include "fiscal/nfe/ProcNFe.h"
#include "fiscal/nfe/Signature.h"
#include "fiscal/nfe/Tipos.h"
#include "fiscal/nfe/Total.h"

#include <string>
#include <string_view>

namespace zv::nfe {

// The first item's description of an NFC-e issued in homologation, in place of the product's name.
inline constexpr std::string_view kXProdHomologacaoNFCe =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class TInfNFe {
public:
    // "NFe" followed by the 44-digit access key.
    std::string ID;

    // The layout version; a stored 0 or negative value reads as 2.0.
    double Versao() const { return FVersao > 0 ? FVersao : 2.0; }
    void Versao(double valor) { FVersao = valor; }
    // The version as the XML attribute: versao="4.00".
    std::string VersaoStr() const;

private:
    double FVersao = 0;
};

class TNFe {
public:
    TNFe();
    TNFe(const TNFe &) = delete;
    TNFe &operator=(const TNFe &) = delete;

    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TCobr Cobr;
    TpagCollection pag;
    TTransp Transp;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;
};

} // namespace zv::nfe
