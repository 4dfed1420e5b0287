#pragma once

#include <string>

namespace zv::app {

class TContexto;

// The next code of a back-office table from the back office's code-sequence table c000000: the row of
// that key gives its sequence (zero-padded to the digits asked) and keeps the next one. The read and
// the increment run in one transaction holding the row's lock, so two tills never get the same code.
// A missing row shows the error and gives "".
std::string codifica(TContexto &contexto, const std::string &Tabela, int qtde_digitos);

} // namespace zv::app
