/*
 * Keeps the two item-layout switches exclusive and builds the text of a payment line from the
 * parts asked for.
 */
#include "printing/FscNFeDANFCEClass.h"

#include "fiscal/base/conversores.h"
#include "fiscal/nfe/Total.h"

namespace zv::printing {

void TFscNFeDANFCEClass::ImprimeEmUmaLinha(bool valor) {
    if (valor == FImprimeEmUmaLinha)
        return;
    FImprimeEmUmaLinha = valor;
    // The other flag is cleared only when this one is turned on, so both may be off but not both
    // on.
    if (valor)
        FImprimeEmDuasLinhas = false;
}

void TFscNFeDANFCEClass::ImprimeEmDuasLinhas(bool valor) {
    if (valor == FImprimeEmDuasLinhas)
        return;
    FImprimeEmDuasLinhas = valor;
    if (valor)
        FImprimeEmUmaLinha = false;
}

std::string TFscNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::TpagCollectionItem &aPagto) const {
    std::string bandeira, autorizacao;
    const bool cartao = aPagto.tPag == base::fpCartaoCredito || aPagto.tPag == base::fpCartaoDebito;
    // Otherwise, as for cash, brand and authorisation stay empty. The parts are joined below in a
    // fixed order: kind, brand, authorisation.
    if (cartao && (aPagto.tpIntegra == base::tiPagIntegrado || !aPagto.cAut.empty())) {
        bandeira = base::BandeiraCartaoParaDescricao(aPagto.tBand);
        autorizacao = "- Aut: " + aPagto.cAut;
    }
    std::string r;
    if (DescricaoPagamentos.contains(icaTipo))
        r += base::FormaPagamentoParaDescricao(aPagto.tPag, aPagto.xPag) + " ";
    if (DescricaoPagamentos.contains(icaBandeira))
        r += bandeira + " ";
    if (DescricaoPagamentos.contains(icaAutorizacao))
        r += autorizacao;
    return r;
}

} // namespace zv::printing
