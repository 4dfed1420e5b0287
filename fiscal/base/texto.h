#pragma once

#include "fiscal/base/Currency.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Text and number routines shared by the fiscal and device layers. All are stateless.
//
// Texts are UTF-8 std::strings: their lengths, widths and positions count characters. Byte strings
// (ANSI text, printer commands, raw bytes) are std::strings too; the routines whose name ends in
// "Bytes" are the byte-counting twins. Positions are 1-based. Nothing here depends on the machine's
// locale: numbers are read and written with the separators the routine promises.
namespace zv::base {

// The conversion error of invalid numeric or hexadecimal input.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TSplitResult = std::vector<std::string>;

// --- Padding and alignment --------------------------------------------------------------------------

std::string PreencherDireita(std::string_view Texto, size_t Tamanho, char32_t Caractere = U' ');
std::string PreencherEsquerda(std::string_view Texto, size_t Tamanho, char32_t Caractere = U' ');
std::string CentralizarTexto(std::string_view Texto, size_t Tamanho, char32_t Caractere = U' ');
std::string PreencherDireitaBytes(std::string_view Texto, size_t Tamanho, char Caractere = ' ');
std::string PreencherEsquerdaBytes(std::string_view Texto, size_t Tamanho, char Caractere = ' ');
std::string PreencherZerosEsquerda(std::string_view Texto, size_t Tamanho);
std::string Espacos(size_t Quantidade);
// Spreads the columns of a receipt line over its width: each Separador becomes fill characters.
std::string DistribuirEspacos(std::string_view Texto, size_t Tamanho, char32_t Separador = U'|',
                              char32_t Caractere = U' ', bool RemoverEspacos = true);

// --- Replacement, search and splitting --------------------------------------------------------------

enum TOpcaoSubstituicao : unsigned {
    rfReplaceAll = 1,
    rfIgnoreCase = 2,
};

std::string SubstituirTextoRapido(std::string_view Texto, std::string_view Antigo, std::string_view Novo,
                                  unsigned Opcoes = rfReplaceAll);
std::string SubstituirSeExistir(std::string_view Texto, std::string_view Antigo, std::string_view Novo);
std::string RemoverTodasOcorrencias(std::string_view SubTexto, std::string_view Texto);
std::string TrocarQuebraDeLinha(std::string_view Texto, std::string_view NovaQuebra);
size_t ContarOcorrencias(std::string_view Texto, std::string_view SubTexto);
size_t PosicaoUltimaOcorrencia(std::string_view SubTexto, std::string_view Texto);
std::string SeVazioEntao(std::string_view Valor, std::string_view Padrao, bool Aparar = true);
size_t AdicionarTextoDelimitado(std::string_view Texto, char Delimitador, std::vector<std::string> &Lista,
                                char Aspas = '"');
TSplitResult DividirTexto(char Delimitador, std::string_view Texto);
// The lines of a text broken at LF or CR LF; a break at the end closes the last line, so it adds no
// empty one.
TSplitResult DividirLinhas(std::string_view Texto);
char DetectarSeparador(std::string_view Texto, std::string_view Candidatos = "");

// Trims blanks and control characters (bytes up to 32) at both ends, like the rest of the system.
std::string Aparar(std::string_view Texto);
std::string ApararEsquerda(std::string_view Texto);
std::string ApararDireita(std::string_view Texto);
// ASCII and Latin-1 upper/lower case of a UTF-8 text.
std::string Maiusculas(std::string_view Texto);
std::string Minusculas(std::string_view Texto);

// --- Character classes and extraction ---------------------------------------------------------------

bool CaractereLetra(char32_t C);
bool CaractereDigito(char32_t C);
bool CaractereAlfanumerico(char32_t C);
bool CaractereHexadecimal(char32_t C);
bool CaractereBinario(char32_t C);
bool CaractereBase64(char32_t C);
bool TextoSoDigitos(std::string_view Texto);
bool TextoAlfanumerico(std::string_view Texto);
bool TextoHexadecimal(std::string_view Texto);
bool TextoBinario(std::string_view Texto);
bool TextoBase64(std::string_view Texto);
inline bool TextoVazio(std::string_view Texto) {
    return Texto.empty();
}
inline bool TextoNaoVazio(std::string_view Texto) {
    return !Texto.empty();
}
std::string ExtrairDigitos(std::string_view Texto);
std::string ExtrairAlfanumericos(std::string_view Texto);
// Keeps the characters of Texto that appear in Conjunto (a UTF-8 list); characters above U+00FF never do.
std::string ExtrairCaracteresDoConjunto(std::string_view Texto, std::string_view Conjunto);

// --- Markup, accents and control characters ---------------------------------------------------------

// The next tag at or after Inicio, lower-cased, and its position; false (Posicao 0) when none.
bool LocalizarProximaMarcacao(std::string_view Texto, size_t Inicio, std::string &Marcacao, size_t &Posicao);
std::string RemoverMarcacoes(std::string_view Texto);
// Cuts a text into lines of Colunas characters; the result is ANSI (Windows-1252) bytes.
std::string QuebrarLinhas(std::string_view Texto, size_t Colunas, size_t MaxLinhas = 0,
                          bool Completar = false);
unsigned char LetraSemAcento(unsigned char Letra);
std::string NormalizarTextoAscii(std::string_view Texto);
std::string TraduzirControles(std::string_view Bytes);
std::string BytesParaTextoVisivel(std::string_view Bytes);
std::string TextoVisivelParaBytes(std::string_view Texto);
inline std::string ByteParaCaractere(unsigned Valor) {
    return std::string(1, static_cast<char>(Valor & 0xFF));
}

// --- Numbers ----------------------------------------------------------------------------------------

// Reads a number written with "." or "," (the last separator is the decimal point). Throws EConvertError.
double TextoParaNumero(std::string_view Texto);
double TextoParaNumeroPadrao(std::string_view Texto, double Padrao);
// Digits with Decimais implied decimals: "12345" with 2 gives 123.45. Throws EConvertError.
double TextoDecimaisParaNumero(std::string_view Texto, int Decimais);
// Number for XML and web-service messages: no thousands separator, SeparadorDecimal as decimal point.
std::string NumeroParaTexto(double Valor, char SeparadorDecimal = '.', std::string_view Formato = "");
// Appends NumeroParaTexto(Valor, SeparadorDecimal, MascaraDecimais(Decimais, false)) to Saida, without a
// temporary text: the field writer's form of a decimal field.
void AcrescentarNumero(std::string &Saida, double Valor, int Decimais, char SeparadorDecimal = '.');
// Number formatted by a mask with "," as decimal and "." as thousands separator.
std::string FormatarValorBr(double Valor, std::string_view Mascara = "");
// An exact amount by the same masks, rounded from its own digits: the text a double of the same value gets.
std::string FormatarValorBr(Currency Valor, std::string_view Mascara = "");
// The same mask engine with explicit separators.
std::string FormatarComMascara(double Valor, std::string_view Mascara, char SeparadorDecimal,
                               char SeparadorMilhar);
std::string FormatarComMascara(Currency Valor, std::string_view Mascara, char SeparadorDecimal,
                               char SeparadorMilhar);
std::string MascaraDecimais(int Decimais, bool ComMilhar = true);
long double ArredondarPotencia10(int Expoente, long double Valor);
int64_t TruncarComTolerancia(double Valor);
int CompararValores(double ValorA, double ValorB, double Tolerancia);
double ArredondarABNT(double Valor, int Casas, double Delta = 0.00001);
// The same rounding of an exact amount, on its own digits (no Delta: nothing lies beyond the fourth place).
Currency ArredondarABNT(Currency Valor, int Casas);
inline bool ValorZero(double Valor) {
    return Valor == 0.0;
}
inline bool ValorDiferenteDeZero(double Valor) {
    return Valor != 0.0;
}
inline bool InteiroZero(int64_t Valor) {
    return Valor == 0;
}

// --- Integers, bits, bytes and versions -------------------------------------------------------------

std::string InteiroComZeros(int64_t Valor, size_t Tamanho);
inline std::string NumeroComZeros(int64_t Valor, size_t Tamanho) {
    return InteiroComZeros(Valor, Tamanho);
}
std::string RemoverZerosEsquerda(std::string_view Texto);
inline bool TestarBit(uint64_t Valor, unsigned Bit) {
    return ((Valor >> Bit) & 1u) != 0;
}
inline uint64_t LigarBit(uint64_t Valor, unsigned Bit) {
    return Valor | (uint64_t{1} << Bit);
}
std::string InteiroParaBinario(uint64_t Valor, size_t Digitos);
uint64_t BinarioParaInteiro(std::string_view Texto);
std::string InteiroParaBytesLE(uint64_t Valor, size_t Bytes);
std::string InteiroParaBytesBE(uint64_t Valor, size_t Bytes);
uint64_t BytesParaInteiro(std::string_view Bytes);
// Throws EConvertError on a pair that is not hexadecimal.
std::string HexaParaBytes(std::string_view Texto);
bool HexaParaBytes(std::string_view Texto, std::string &Resultado);
std::string HexaParaBytesPadrao(std::string_view Texto, std::string_view Padrao);
std::string BytesParaHexa(std::string_view Bytes);
int64_t CompararVersoes(std::string_view VersaoA, std::string_view VersaoB, char Separador = '.');
std::string EmbaralharXor(std::string_view Texto, std::string_view Chave);

// Base64 (standard alphabet, with padding).
std::string CodificarBase64(std::string_view Bytes);
// Throws EConvertError on text that is not Base64 (blanks and line breaks are skipped).
std::string DecodificarBase64(std::string_view Texto);

} // namespace zv::base
