#pragma once

#include <string>

namespace zv::platform::os {

// Writes all of `texto` to the descriptor, going on after a short write or an interrupted call; false
// on any other failure (a full disk among them), with part of the text possibly written.
bool EscreverTudo(int fd, const std::string &texto);

} // namespace zv::platform::os
