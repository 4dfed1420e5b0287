#pragma once

#include <string>
#include <string_view>

// The fiscal printers' answers in words: return codes, status bits, Daruma's extended errors and the
// fields of Epson's status answer.
namespace zv::printing::ecf {

// Text of a Bematech (brand 1) or CONVECF (brand 3) return code; empty when the code has none.
std::string_view TextoRetorno(int marca, int codigo);

// The status bytes' texts, highest bit first, each preceded by a blank; empty when no bit has one.
std::string TextoST1(int st1);
std::string TextoST2(int st2);

// Text of a Daruma extended error code ("00" to "999" as the printer writes it); empty when unlisted.
std::string TextoErroDaruma(std::string_view codigo);

// Texts of Epson's status fields, by value; empty where the value adds nothing.
std::string_view TextoErroParametroEpson(int valor);
std::string_view TextoErroPortaEpson(int valor);
std::string TextoEstadoImpressoraEpson(int palavra);
std::string TextoEstadoFiscalEpson(int palavra);
// Text of an Epson result code; empty when the code is not a known one.
std::string TextoResultadoEpson(int codigo);

} // namespace zv::printing::ecf
