#pragma once

#include "fiscal/dfe/CabecalhoRetorno.h"
#include "fiscal/dfe/DFeSSLTipos.h"
#include "fiscal/dfe/DFeWebService.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <string>

namespace zv::dfe {

class NotaFiscal;
class TConfiguracoesNFe;
class TFscNFe;
struct TProtDFeCollectionItem;

// The NF-e layer of the web-service calls: addresses from the NF-e component's service table, progress
// in the component's Status, no SOAP header for layout 4.00, and what a call changed restored at its end.
class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TFscNFe &AOwner);

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeWebService"; }

    nfe::TStatusFscNFe Status() const { return FPStatus; }
    nfe::TLayOut Layout() const { return FPLayout; }

    // The head of the last reply; before one, the till's state.
    const std::string &versao() const { return FCabecalho.versao; }
    const std::string &verAplic() const { return FCabecalho.verAplic; }
    int32_t cStat() const { return FCabecalho.cStat; }
    const std::string &xMotivo() const { return FCabecalho.xMotivo; }
    int32_t cUF() const { return FCabecalho.cUF; }

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void EnviarDados() override;
    void FinalizarServico() override;
    std::string GerarVersaoDadosSoap() override;
    // Puts back the transport's SSL type and the header name that the call changed.
    void RestaurarTransporte();
    // Brings an authority's protocol into a note: digest check, procNFe, and for a processed note the
    // nfeProc with the protocol element as it came, saved over the note's file. ApenasProcessados stops
    // after procNFe for a status that is not processed (receipt replies).
    void AplicarProtocolo(NotaFiscal &Nota, const TProtDFeCollectionItem &Prot, bool ApenasProcessados);
    // Rewrites the note file: over its own file when it exists, then under its computed name if that differs.
    void RegravarNota(NotaFiscal &Nota);

    TConfiguracoesNFe &ConfiguracoesNFe() const;

    TFscNFe &FPFscNFe;
    nfe::TStatusFscNFe FPStatus = nfe::stIdle;
    nfe::TLayOut FPLayout = nfe::LayNfeStatusServico;
    TSSLType FOldSSLType = LT_all;
    std::string FOldHeaderElement;
    TCabecalhoRetorno FCabecalho;
};

} // namespace zv::dfe
