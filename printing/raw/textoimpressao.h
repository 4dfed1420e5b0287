#pragma once

#include "fiscal/base/Currency.h"

#include <string>
#include <string_view>

// Text and number helpers of the receipts and slips. Texts are UTF-8 and count characters.
namespace zv::printing {

// The text repeated `vezes` times (empty for 0 or less).
std::string Replica(std::string_view texto, int vezes);
// The first `largura` characters of the text, followed by one fill text for each character it lacks.
std::string CompletaDireita(std::string_view texto, std::string_view preenchimento, int largura);
// The text as an integer, 0 when it is not one.
int TextoParaInteiro(std::string_view texto);
// The text as a number written with "," as decimal separator, 0 when it is not one.
double TextoParaReal(std::string_view texto);
// The value with `casas` decimals and no thousands separator; without the decimal separator when
// `semSeparador` is set or `casas` is 0 ("1234,50", "123450").
void FormataCasasDecimais(base::Currency valor, int casas, bool semSeparador, std::string &texto);
// The folder the fiscal-printer layer and the dial-up TEF build their file paths on (the data root,
// with a trailing "/").
std::string UnidadeSistema();
// Money ("###,##0.00") and quantities ("###,##0.000") as the receipts print them. A figure typed as a
// rate or an amount (the coupon's discount field) prints as money does.
std::string FormataValor(base::Currency valor);
std::string FormataValor(double valor);
std::string FormataQuantidade(double valor);

} // namespace zv::printing
