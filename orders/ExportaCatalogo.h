#pragma once

// The till's catalogue for the order program (commands 100 and 101): semicolon-separated text files in
// the order module's folder, Windows-1252, lines ending in CR LF, ";" after every value.

#include "orders/CaixaFwd.h"

#include <string>

namespace zv::orders {

// `tudo`: Clientes.txt, Grupos.txt, Classes.txt, Batidos.txt, Extras.txt, Waffles.txt, Formas.txt (only
// when there are payment forms) and SenhaSup.txt, in this order; otherwise Clientes.txt only. A failure
// stops where it happened (the files already written stay) and throws.
void ExportaCatalogo(platform::db::Conexao &conexao, const std::string &pasta, bool tudo);

} // namespace zv::orders
