#pragma once

// The parties of a note: issuer, tax-office issue, recipient, pick-up and delivery places and the
// persons allowed to obtain the XML.

#include "fiscal/nfe/Tipos.h"

#include <cstdint>
#include <string>

namespace zv::nfe {

// The fields of an address. The note sets the issuer's and the recipient's country to Brazil.
struct TEndereco {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int32_t cMun = 0;
    std::string xMun;
    std::string UF;
    int32_t CEP = 0;
    int32_t cPais = 0;
    std::string xPais;
    std::string fone;
};
struct TenderEmit : TEndereco {};
struct TenderDest : TEndereco {};

struct TEmit {
    std::string CNPJCPF;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    base::TpcnCRT CRT = base::TpcnCRT::crtRegimeNormal;
};

struct TAvulsa {
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi = 0;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag = 0;
};

struct TDest {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    base::TpcnindIEDest indIEDest{};
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
};

// Pick-up and delivery places: an address with the party's document, name, e-mail and state registration;
// their country has no default.
struct TLocal : TEndereco {
    std::string CNPJCPF;
    std::string xNome;
    std::string Email;
    std::string IE;
};
struct TRetirada : TLocal {};
struct TEntrega : TLocal {};

struct TautXMLCollectionItem {
    std::string CNPJCPF;
};
class TautXMLCollection : public TFscCollection<TautXMLCollectionItem> {};

} // namespace zv::nfe
