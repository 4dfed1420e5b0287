#pragma once

// The operation summary of a card sale ("tempComprovanteTEF.txt"): what was asked, what the managers
// added or took off and how it was paid, 48 columns with "<b>" marks around the values.

#include <string>
#include <vector>

#include "tef/Venda.h"

namespace zv::tef {

inline constexpr int kColunasComprovanteOperacao = 48;

// The summary's lines (UTF-8).
std::vector<std::string> LinhasComprovanteOperacao(const TVenda &Venda);
// Writes the summary in Windows-1252, lines ending in CR LF; throws std::runtime_error when it cannot.
void GravarComprovanteOperacao(const TVenda &Venda, const std::string &Arquivo);

} // namespace zv::tef
