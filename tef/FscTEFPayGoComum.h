#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::tef {

class TFscTEFResp;
class TFscTEFPayGoTabelaRedes;

// Names under which the PayGo Web codes are logged and reported; a code missing from its table gives the
// table's prefix followed by the code in decimal ("PWINFO_5").
std::string NomePWRET(int16_t Codigo);
std::string NomePWINFO(uint16_t Codigo);
std::string NomePWOPER(uint8_t Codigo);
std::string NomePWCNF(uint32_t Codigo);
std::string NomePWDAT(uint8_t Codigo);
std::string NomePWVAL(uint8_t Codigo);
std::string NomePWTYP(uint8_t Codigo);
std::string NomePWDPIN(uint16_t Codigo);
// True when the information code has a name of its own (the codes read back after a transaction).
bool PWINFOConhecido(uint16_t Codigo);

// The till's currency (0 real, 1 dollar, 2 euro) as its ISO 4217 number and back; other values pass
// unchanged (back from the interface: the code's low byte).
int MoedaParaCodigoISO(int Moeda);
int CodigoISOParaMoeda(int CodigoISO);

// Splits "name=value" at the first "="; false, with both emptied, when there is no "=" or no name.
bool SepararChaveValor(std::string_view Linha, std::string &Nome, std::string &Valor);

// The first six digits of a card number (its BIN): the leading run of digits, cut to six. A number stored
// masked ("123456******1234") gives the same BIN as the whole number; one masked from the start none.
std::string BINDoCartao(std::string_view NumeroCartao);

// Fills a TEF response from its PayGo Web field lines ("<code>-000 = value", "000-000" holding the final
// result code); the card networks table supplies the acquirer data of the fiscal documents.
void ConteudoToPropertyPayGoWeb(TFscTEFResp &Resp, TFscTEFPayGoTabelaRedes &Redes);

} // namespace zv::tef
