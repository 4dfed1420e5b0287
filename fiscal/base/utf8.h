#pragma once

#include <string>
#include <string_view>

// UTF-8 helpers for the text routines: texts are UTF-8 and their lengths, columns and positions count
// characters, while byte strings (ANSI text, printer commands) count bytes.
namespace zv::base::utf8 {

// Length in bytes of the well-formed UTF-8 sequence starting at byte i (ASCII: 1), with its code point;
// 0 when none starts there (stray or missing continuation bytes, overlong forms, surrogates).
size_t Sequencia(std::string_view texto, size_t i, char32_t &cp);

// Code points of a UTF-8 text; a byte that does not start a valid sequence stands for itself (as its
// Latin-1 character), so no input is ever lost or rejected.
std::u32string Decodificar(std::string_view texto);

// UTF-8 form of code points.
std::string Codificar(std::u32string_view texto);
void AcrescentarCaractere(std::string &saida, char32_t c);

// Number of characters of a UTF-8 text (continuation bytes are not counted).
size_t Comprimento(std::string_view texto);

// Byte offset of the character with 0-based index n (texto.size() when beyond the end).
size_t OffsetDoCaractere(std::string_view texto, size_t n);

// True when every byte is ASCII (then the text reads the same in UTF-8 and in the ANSI page).
bool SomenteAscii(std::string_view texto);
// Windows-1252 from and to UTF-8, without calling the converter for pure ASCII (most field values).
std::string ParaAnsi(std::string_view texto);
std::string DeAnsi(std::string_view ansi);

} // namespace zv::base::utf8
