#pragma once

#include <optional>
#include <string_view>

namespace zv::dfe {

// The text resources compiled into the library, by name (compared without regard to case):
// "FscNFeServicos", the web-service table of the NF-e/NFC-e. Nothing for an unknown name.
std::optional<std::string_view> RecursoTexto(std::string_view Nome);

} // namespace zv::dfe
