#pragma once

#include <string>
#include <string_view>

namespace zv::tef {

// The text as it may reach a log: card numbers keep their first six and last four digits, the rest
// becomes "*"; the card's expiry date and the manager's typed passwords become "***". Card numbers are
// found as runs of 13 to 19 digits that pass the card check digit, and as the values of the card
// number, expiry and password fields of the field files.
std::string MascararDadosSensiveis(std::string_view texto);

// A card number with all but its first six and last four digits replaced by "*".
std::string MascararNumeroCartao(std::string_view numero);

} // namespace zv::tef
