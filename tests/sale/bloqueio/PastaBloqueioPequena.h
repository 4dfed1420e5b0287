#pragma once

#include <string>

namespace zv::test {

// Room for the engine's configuration and lock files, with some to spare.
inline constexpr int kTamanhoPastaBloqueioMB = 48;

// The small lock folder this process mounted; empty when it could not (MotivoSemPastaPequena says why).
std::string &PastaBloqueioPequena();
std::string &MotivoSemPastaPequena();

} // namespace zv::test
