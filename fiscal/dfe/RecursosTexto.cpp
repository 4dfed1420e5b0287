#include "fiscal/dfe/RecursosTexto.h"

#include "fiscal/base/texto.h"

namespace zv::dfe {

// Generated at build time from resources/servicos/FscNFeServicos.ini.
std::string_view TextoFscNFeServicos();

std::optional<std::string_view> RecursoTexto(std::string_view Nome) {
    if (base::Maiusculas(Nome) == "FSCNFESERVICOS")
        return TextoFscNFeServicos();
    return std::nullopt;
}

} // namespace zv::dfe
