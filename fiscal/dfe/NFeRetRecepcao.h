#pragma once

#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/NFeRecepcao.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

class TNotasFiscais;
class TRetConsReciDFe;

// Queries a batch receipt (consReciNFe) until the batch is processed or the attempts run out, and
// applies the protocols of the final reply to the notes.
class TNFeRetRecepcao : public TNFeServicoLote {
public:
    TNFeRetRecepcao(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeRetRecepcao() override;

    // Waits AguardarConsultaRet, then queries at most Tentativas + 1 times while the batch is in
    // processing (105), the interval apart. The waits go through the holder's sleeper.
    bool Executar() override;
    void Clear() override;
    const char *NomeClasse() const override { return "TNFeRetRecepcao"; }

    std::string Recibo() const;
    void SetRecibo(const std::string &valor) { FRecibo = valor; }
    const std::string &Protocolo() const { return FProtocolo; }
    const std::string &ChaveNFe() const { return FChaveNFe; }
    int32_t cMsg() const { return FcMsg; }
    const std::string &xMsg() const { return FxMsg; }
    TRetConsReciDFe &NFeRetorno() const { return *FNFeRetorno; }

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void FinalizarServico() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    bool AplicarProtocolos();

    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
    std::string FRecibo;
    std::string FProtocolo;
    std::string FChaveNFe;
    int32_t FcMsg = 0;
    std::string FxMsg;
};

} // namespace zv::dfe
