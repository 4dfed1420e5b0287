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

class TInfCFe {
public:
    // Layout version.
    double versao = 0;
    // Key of this cancellation: its 44 digits once read back.
    std::string ID;
    // "CFe" followed by the key of the cancelled CF-e.
    std::string chCanc;
    // Two views of one date-time, as in the CF-e.
    TDateTime dEmi() const { return ParteData(FDataHora); }
    void dEmi(TDateTime Valor) { FDataHora = ParteData(Valor) + ParteHora(FDataHora); }
    TDateTime hEmi() const { return ParteHora(FDataHora); }
    void hEmi(TDateTime Valor) { FDataHora = ParteData(FDataHora) + ParteHora(Valor); }

    void Clear() { *this = TInfCFe(); }

private:
    TDateTime FDataHora = 0;
};

class Tide {
public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    TDateTime dEmi() const { return ParteData(FDataHora); }
    void dEmi(TDateTime Valor) { FDataHora = ParteData(Valor) + ParteHora(FDataHora); }
    TDateTime hEmi() const { return ParteHora(FDataHora); }
    void hEmi(TDateTime Valor) { FDataHora = ParteData(FDataHora) + ParteHora(Valor); }
    int cDV = 0;
    std::string CNPJ;
    std::string signAC;
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;

    void Clear() { *this = Tide(); }
    void ClearSessao();

private:
    TDateTime FDataHora = 0;
};

class TEmit {
public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;

    void Clear() { *this = TEmit(); }
};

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

class TCFeCanc {
public:
    TCFeCanc();
    TCFeCanc(const TCFeCanc &) = delete;
    TCFeCanc &operator=(const TCFeCanc &) = delete;
    ~TCFeCanc();

    std::string NomeArquivo;
    // XMLOriginal when there is one, else the complete XML generated now.
    std::string AsXMLString();
    void AsXMLString(const std::string &AValue) { SetXMLString(AValue); }
    const std::string &XMLOriginal() const { return FXMLOriginal; }

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TTotal Total;
    TInfAdic InfAdic;
    nfe::TSignature signature;

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;

    void Clear();
    void ClearSessao();

    // The cancellation data (ApenasTagsAplicacao) or the complete document, UTF-8 with its declaration;
    // kept in XMLOriginal.
    std::string GerarXML(bool ApenasTagsAplicacao = false);
    // Alerts of the last generation (they never stop it).
    const std::vector<std::string> &AlertasGeracao() const { return FAlertas; }
    void SetXMLString(const std::string &AValue);
    bool LoadFromFile(const std::string &AFileName);
    bool SaveToFile(const std::string &AFileName);

private:
    std::string FXMLOriginal;
    std::vector<std::string> FAlertas;
};

using TLoteCFeCancCollection = TColecaoCFe<TCFeCanc>;

} // namespace zv::sat::canc

namespace zv::sat {
using canc::TCFeCanc;
using canc::TLoteCFeCancCollection;
} // namespace zv::sat
