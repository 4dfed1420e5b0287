#pragma once

#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/NFeWebService.h"

#include <cstdint>
#include <string>

namespace zv::dfe {

// Asks the authority whether its authorisation service is in operation (cStat 107). Its average
// processing time also sets the wait of the next receipt polling, within the till's limit.
class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TFscNFe &AOwner);

    void Clear() override;
    const char *NomeClasse() const override { return "TNFeStatusServico"; }

    base::TpcnTipoAmbiente tpAmb() const { return FCabecalho.tpAmb; }
    base::TDateTime dhRecbto() const { return FdhRecbto; }
    int32_t TMed() const { return FTMed; }
    base::TDateTime dhRetorno() const { return FdhRetorno; }
    const std::string &xObs() const { return FxObs; }

    // The longest wait, in milliseconds, that a reply's average time may set before a receipt query:
    // [NFCe] AguardarConsultaRetMaximo of zorvana.ini, in seconds (default 10).
    static uint32_t AguardarConsultaRetMaximo();
    // Host of the shared authority whose clock the dhRecbto correction is for.
    static constexpr const char *kHostSVRS = "svrs.rs.gov.br";

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro(const std::exception &E) override;

private:
    base::TDateTime FdhRecbto = 0;
    int32_t FTMed = 0;
    base::TDateTime FdhRetorno = 0;
    std::string FxObs;
};

} // namespace zv::dfe
