#pragma once

#include "fiscal/dfe/DFeSSLTipos.h"

#include <string>
#include <string_view>

// Small text and XML routines of the certificate and signing layer.
// TODO: replace each by the fiscal base's routine of the same name once it lands there.
namespace zv::dfe::util {

// Error text of a CNPJ / CPF, empty when valid.
std::string ValidarDocumentoCNPJ(std::string_view documento);
std::string ValidarDocumentoCPF(std::string_view documento);

bool XMLDeclaradoUTF8(std::string_view xml);
std::string ObterDeclaracaoXML(std::string_view xml);
std::string RemoverDeclaracaoXML(std::string_view xml);
// The value of the first `atributo` ("Id" when empty) after "<" + elemento.
std::string ExtrairURI(std::string_view xml, std::string_view elemento, std::string_view atributo);
// The empty XML-DSig element on one line.
std::string MontarModeloAssinatura(std::string_view uri, bool comCertificado, std::string_view atributos,
                                   TSSLDgst digest);

} // namespace zv::dfe::util
