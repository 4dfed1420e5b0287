#pragma once

#include <string>
#include <string_view>

namespace zv::platform::os {

// Conversions between the program's UTF-8 texts and the single-byte pages that files, printers and
// peers expect. "ANSI" is Windows-1252; receipt printers use code page 437. A character the target
// page lacks becomes '?', and a byte that is not valid UTF-8 becomes '?' too: conversions never fail.
std::string Utf8ParaAnsi(std::string_view utf8);
std::string AnsiParaUtf8(std::string_view ansi);
std::string Utf8ParaCp437(std::string_view utf8);
std::string Cp437ParaUtf8(std::string_view cp437);

// Generic form, with iconv's page names ("WINDOWS-1252", "CP437", "UTF-8", "ISO-8859-1").
std::string ConverterPagina(std::string_view texto, const char *de, const char *para);

} // namespace zv::platform::os
