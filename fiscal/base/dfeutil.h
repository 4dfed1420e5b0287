#pragma once

#include "fiscal/base/FscDFeException.h"
#include "fiscal/base/datahora.h"

#include <cstdint>
#include <string>
#include <string_view>

// Routines the NF-e/NFC-e, CF-e and DANFE layers share: the access key, presentation of numbers and
// keys, a few identifiers of the NF-e layout, the empty XML signature element and the technician's hash.
namespace zv::base {

// Digest kinds of the certificate layer (same members and order as its own).
enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

// The 44-digit access key. A Codigo of 0 or -1 draws a fresh numeric code. Throws EFscDFeException when
// a part does not fit its field (a key must never silently lose digits of the document number).
std::string GerarChaveAcesso(int CodigoUF, TDateTime DataEmissao, std::string_view CNPJ, int Serie,
                             int64_t Numero, int TipoEmissao, int Codigo, int Modelo = 55);
// A random numeric code, 0..99999998, accepted for the document number.
int GerarCodigoNumerico(int64_t Numero);
std::string FormatarChaveAcesso(std::string_view Chave);
std::string FormatarNumeroDocumento(std::string_view Numero);
bool ValidarRegistroExportacao(std::string_view nRE);
bool ValidarDrawback(std::string_view nDraw);
bool ValidarRECOPI(std::string_view nRECOPI);
bool ValidarNVE(std::string_view NVE);
bool XMLAssinado(std::string_view XML);
std::string MontarModeloAssinatura(std::string_view URI, bool ComCertificado, std::string_view AtributoId,
                                   TSSLDgst Digest);
// Throws EFscDFeException "Não encontrei inicio do URI: aspas inicial" / "...: aspas final".
std::string ExtrairURI(std::string_view XML, std::string_view Elemento, std::string_view AtributoId = "Id");
std::string ExtrairElementoDFe(std::string_view XML, std::string_view Elemento, std::string_view Namespace);
// True when ExtrairElementoDFe(XML, Elemento, ...) would give XML itself back (a text already the element,
// after an optional declaration), so that it can be used as it stands.
bool ElementoDFeInteiro(std::string_view XML, std::string_view Elemento);
// SHA-1 of CSRT + key, in Base64 (28 characters).
std::string CalcularHashCSRT(std::string_view CSRT, std::string_view Chave);

} // namespace zv::base
