#pragma once

// What the CF-e and its cancellation share: the emission date-time, the identification and issuer groups
// both carry, and the document's life as a text (generated, parsed, loaded and saved as it stands).

#include "fiscal/base/Gerador.h"
#include "fiscal/base/datahora.h"

#include <string>
#include <vector>

namespace zv::sat {

// Local date and time as days since 1899-12-30, the time of day being the fraction; 0 means none.
using base::TDateTime;

// Date part and time part of a date-time.
TDateTime ParteData(TDateTime Valor);
TDateTime ParteHora(TDateTime Valor);

// dEmi and hEmi are two views of one emission date-time: setting one keeps the other.
class TDataHoraEmissao {
public:
    TDateTime dEmi() const { return ParteData(FDataHora); }
    void dEmi(TDateTime Valor) { FDataHora = ParteData(Valor) + ParteHora(FDataHora); }
    TDateTime hEmi() const { return ParteHora(FDataHora); }
    void hEmi(TDateTime Valor) { FDataHora = ParteData(FDataHora) + ParteHora(Valor); }

protected:
    TDateTime FDataHora = 0;
};

// The identification group of a CF-e and of its cancellation.
class TIdeCFe : public TDataHoraEmissao {
public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    // CNPJ of the software house.
    std::string CNPJ;
    // Signature of the commercial application.
    std::string signAC;
    std::string assinaturaQRCODE;
    // Till number.
    int numeroCaixa = 0;

    // What changes from one coupon to the next.
    void ClearSessao();
};

// The street part of an address, as the issuer's and the delivery place's carry it.
class TEnderecoCFe {
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
};

class TenderEmit : public TEnderecoCFe {
public:
    int CEP = 0;

    void Clear() { *this = TenderEmit(); }
};

// The issuer as both documents carry it.
class TEmitCFe {
public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;

    void Clear() { *this = TEmitCFe(); }
};

// A document the SAT equipment signs, as a text: the text of record is the XML last generated or parsed,
// byte for byte, else the complete XML generated now.
class TDocumentoCFe {
public:
    TDocumentoCFe(const TDocumentoCFe &) = delete;
    TDocumentoCFe &operator=(const TDocumentoCFe &) = delete;
    virtual ~TDocumentoCFe() = default;

    // File last loaded or saved.
    std::string NomeArquivo;

    std::string AsXMLString();
    void AsXMLString(const std::string &AValue) { SetXMLString(AValue); }
    const std::string &XMLOriginal() const { return FXMLOriginal; }

    // Writer options copied into every generation.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;

    // The application's data (ApenasTagsAplicacao) or the complete document, kept in XMLOriginal. The
    // writer's alerts never stop it; they stay in AlertasGeracao for the log.
    std::string GerarXML(bool ApenasTagsAplicacao = false);
    const std::vector<std::string> &AlertasGeracao() const { return FAlertas; }
    // Parses the text into this document and keeps it, unchanged, as XMLOriginal.
    void SetXMLString(const std::string &AValue);
    bool LoadFromFile(const std::string &AFileName);
    // Writes AsXMLString as it stands: a signed document read back is saved with the bytes received.
    bool SaveToFile(const std::string &AFileName);

protected:
    TDocumentoCFe() = default;

    // The document's own writer: the text, with its alerts in Alertas.
    virtual std::string Escrever(bool ApenasTagsAplicacao, std::vector<std::string> &Alertas) = 0;
    // The document's own reader, on the text in the program's encoding.
    virtual void Ler(const std::string &Texto) = 0;
    // The writer options above into a field writer.
    void CopiarOpcoes(base::TGerador &Gerador) const;
    // Forgets the text of record and its file.
    void LimparTexto();

private:
    std::string FXMLOriginal;
    std::vector<std::string> FAlertas;
};

} // namespace zv::sat
