#pragma once

#include "app/ContextoFwd.h"

namespace zv::app {

// The local database without the room its writes need ([BancoLocal] EspacoMinimoMB, 16 MB by default),
// on its file's disk or in the engine's lock folder: the engine may then fail halfway through a sale's
// rows, or kill the program at a write into its mapped lock files.
bool DiscoCheio(TContexto &ctx);

} // namespace zv::app
