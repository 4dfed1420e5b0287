#pragma once

#include <string>

#include "tef/FscTEFDTipos.h"
#include "tef/FscTEFResp.h"

namespace zv::tef {

// A response as the TEF component keeps it: which manager produced it and how it was registered.
class TFscTEFDResp : public TFscTEFResp {
public:
    TFscTEFDResp() = default;

    void Assign(const TFscTEFResp &Source) override;
    void ProcessarTipoInterno(const TFscTEFLinha &ALinha) override;
    void Clear() override;

    TFscTEFDTipo TipoGP = gpNenhum;

    const std::string &IndiceFPG_ECF() const { return indiceFPG_ECF_; }
    void SetIndiceFPG_ECF(const std::string &v); // also writes 899-002
    int OrdemPagamento() const { return ordemPagamento_; }
    void SetOrdemPagamento(int v); // also writes 899-003; 999 = cheque printed in a managerial report

protected:
    TFscTEFDResp(const TFscTEFDResp &) = default;
    TFscTEFDResp &operator=(const TFscTEFDResp &) = default;

private:
    std::string indiceFPG_ECF_;
    int ordemPagamento_ = 0;
};

// The response of the file-exchange managers, read from the standard field codes.
class TFscTEFDRespTXT : public TFscTEFDResp {
public:
    TFscTEFDRespTXT() = default;

    bool TransacaoAprovada() const override;
    void ConteudoToProperty() override;
    bool TrailerOk() const { return !Trailer.empty(); }
};

// The component's approved responses not yet finished.
class TFscTEFDRespostasPendentes : public TFscTEFRespostasPendentes {
public:
    double SaldoAPagar = 0;
    // SaldoAPagar minus what the responses not yet registered as payments cover, rounded to cents.
    double SaldoRestante() const;
};

} // namespace zv::tef
