#pragma once

// An amount of money in Brazilian Portuguese words, in reais and centavos (0 to 999.999,99), for the
// receivables receipt: capitalised words, masculine forms, a full stop at the end.

#include <functional>
#include <string>

namespace zv::orders {

// The message shown for an amount outside the range the words cover.
extern const char *const kMensagemForaIntervalo;

// The words of a group of three digit characters ("000" to "999"); empty for "000".
std::string ExtensoCentena(const std::string &grupo);
// The first text when the condition holds, else the second.
std::string SeTexto(bool condicao, const std::string &verdadeiro, const std::string &falso);
// The amount in words; empty for 0. Out of range (below 0 or above 999.999,99) the message goes to
// `aviso` and the result is empty.
std::string ValorPorExtenso(double valor, const std::function<void(const std::string &)> &aviso = {});

} // namespace zv::orders
