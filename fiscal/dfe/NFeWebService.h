#pragma once

#include "fiscal/dfe/DFeSSLTipos.h"
#include "fiscal/dfe/DFeWebService.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <string>

namespace zv::dfe {

class TConfiguracoesNFe;
class TFscNFe;

// The NF-e layer of the web-service calls: addresses from the NF-e component's service table, progress
// in the component's Status, no SOAP header for layout 4.00, and what a call changed restored at its end.
class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TFscNFe &AOwner);

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeWebService"; }

    nfe::TStatusFscNFe Status() const { return FPStatus; }
    nfe::TLayOut Layout() const { return FPLayout; }

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void EnviarDados() override;
    void FinalizarServico() override;
    std::string GerarVersaoDadosSoap() override;

    TConfiguracoesNFe &ConfiguracoesNFe() const;

    TFscNFe &FPFscNFe;
    nfe::TStatusFscNFe FPStatus = nfe::stIdle;
    nfe::TLayOut FPLayout = nfe::LayNfeStatusServico;
    TSSLType FOldSSLType = LT_all;
    std::string FOldHeaderElement;
};

} // namespace zv::dfe
