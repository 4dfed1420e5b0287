#pragma once

// The document a sale closes with (NFC-e, SAT CF-e or the non-fiscal receipt), as the finishing of the
// sale sees it. Each kind of document is one implementation of EmissorDocumento; the finishing asks the
// one of the branch it chose and refuses the sale (recording nothing) when that branch has none.

#include "fiscal/base/Currency.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zv::sale {

struct AjustesEmissao;
struct Cupom;
class PortaEmissao;

enum class TipoDocumento { NFCe, SAT, Comprovante };

// The document's name for the operator's messages ("NFC-e", "CF-e", "Comprovante").
inline const char *NomeDocumento(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::NFCe:
        return "NFC-e";
    case TipoDocumento::SAT:
        return "CF-e";
    case TipoDocumento::Comprovante:
        break;
    }
    return "Comprovante";
}

// What issuing the document left. The finishing records the sale with these values (CUPOM's
// NFCE_NUM, CHAVE_NFCE, NFCE_PROTOCOLO, CHAVE_NFCE_OFF, OFFLINE) and keeps them with the open coupon,
// so that a confirmation repeated after a printer failure reuses this document instead of issuing a
// second one.
struct DocumentoEmitido {
    bool sucesso = false;       // the document exists (written, authorised or issued offline)
    bool autorizada = false;    // NFCeAutorizada: authorised by the tax authority
    bool contingencia = false;  // NFCeContingencia: contingency NFC-e, or the receipt (never sent)
    bool erroGeracao = false;   // ErroGeracaoNFCe: building the document failed
    int numero = 0;             // the NFC-e number used, or the CF-e's nCFe; 0 for a receipt
    std::string caminho;        // the file actually written: "CP<COO>.xml", the note's XML, the CF-e file
    std::string chave;          // the 44-digit access key (NFC-e)
    std::string protocolo;      // nProt of an authorised note
    std::string erro{};         // why it failed, in words for the operator and the log
    bool definitivo = false;    // the failure is final for this sale (a denied note): no retry in contingency
    std::string mensagemNota{}; // the order module's failure text, when the document gives its own
    // Notices for the operator about an issued document (text, title), shown only once the document is
    // bound to the coupon: a stop while one is on screen must not leave the document without its coupon.
    std::vector<std::pair<std::string, std::string>> avisos{};
    bool certificadoVencido = false; // no NFC-e could be signed: the store's certificate has expired

    bool operator==(const DocumentoEmitido &) const = default;
};

// How the finishing wants the issued document printed (DANFC-e or receipt template, SAT receipt).
struct ImpressaoDocumento {
    std::string modelo;     // template file (".fr3" under the program folder's "Report")
    std::string impressora; // PortaImpressora
    std::string logo;       // CAMINHO_LOGO when that file exists, else empty
    int copias = 1;         // DanfeCopias
    bool preview = false;   // NFCE_MOSTRAPREVIEW_DANFE = 0
    bool resumido = false;  // NFCE_TIPO_DANFE <> 1
    std::string pastaPdf;   // NFCE_PASTA_PDF when NFCE_GERAR_PDF = 0, else empty (no PDF)
    base::Currency troco;   // vTroco of the DANFC-e
};

class EmissorDocumento {
public:
    virtual ~EmissorDocumento() = default;

    virtual TipoDocumento Tipo() const = 0;

    // Issues the document of the confirmed coupon (its number set) with its items, amounts and payments,
    // under the settings the confirmation read; what it shows or asks goes through the port. An expected
    // failure returns `sucesso` false with `erro`; an unexpected one may throw (std::exception): either way
    // the finishing stops and records nothing.
    virtual DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &ajustes,
                                    PortaEmissao &porta) = 0;

    // Prints the document just issued. Throws on error.
    virtual void Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) = 0;

    // Emitir may be called with the finishing's reading transaction still open on the local connection
    // and goes on with it, committing it before anything leaves the till. Otherwise the finishing commits
    // it first.
    virtual bool ContinuaLeitura() const { return false; }
};

// The implementations the program has, at most one per kind. The sale screen registers them when it is
// created; a kind without one makes the finishing refuse that branch.
class EmissoresDocumento {
public:
    void Registrar(std::unique_ptr<EmissorDocumento> emissor) {
        if (emissor)
            emissores_[static_cast<size_t>(emissor->Tipo())] = std::move(emissor);
    }
    EmissorDocumento *Para(TipoDocumento tipo) const { return emissores_[static_cast<size_t>(tipo)].get(); }

private:
    std::array<std::unique_ptr<EmissorDocumento>, 3> emissores_;
};

} // namespace zv::sale
