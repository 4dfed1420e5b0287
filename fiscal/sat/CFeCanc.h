#pragma once

// The cancellation CF-e of a sale the SAT equipment already signed: the cancellation data the till
// sends with CancelarUltimaVenda, and the signed cancellation the equipment returns. Its XML is written
// by TCFeCancW and read by TCFeCancR.

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"
#include "fiscal/nfe/Signature.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/Colecao.h"

#include <string>
#include <vector>

namespace zv::sat::canc {

using base::Currency;
using base::TDateTime;

class TInfCFe : public TDataHoraEmissao {
public:
    // Layout version.
    double versao = 0;
    // Key of this cancellation: its 44 digits once read back.
    std::string ID;
    // "CFe" followed by the key of the cancelled CF-e.
    std::string chCanc;

    void Clear() { *this = TInfCFe(); }
};

class Tide : public TIdeCFe {
public:
    void Clear() { *this = Tide(); }
};

using TEmit = TEmitCFe;

class TDest {
public:
    std::string CNPJCPF;

    void Clear() { *this = TDest(); }
};

class TTotal {
public:
    Currency vCFe;

    void Clear() { *this = TTotal(); }
};

class TInfAdic {
public:
    TobsFiscoCollection obsFisco;

    void Clear() { obsFisco.Clear(); }
};

class TCFeCanc : public TDocumentoCFe {
public:
    TCFeCanc();
    ~TCFeCanc() override;

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TTotal Total;
    TInfAdic InfAdic;
    nfe::TSignature signature;

    void Clear();
    void ClearSessao();

protected:
    // Kept in UTF-8, the encoding its declaration names; the text goes out as it stands.
    std::string Escrever(bool ApenasTagsAplicacao, std::vector<std::string> &Alertas) override;
    void Ler(const std::string &Texto) override;
};

using TLoteCFeCancCollection = TColecaoCFe<TCFeCanc>;

} // namespace zv::sat::canc

namespace zv::sat {
using canc::TCFeCanc;
using canc::TLoteCFeCancCollection;
} // namespace zv::sat
