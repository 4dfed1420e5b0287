/*
 * Compares the local database's free space with a configured minimum in megabytes.
 */
#include "app/DiscoCheio.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"

#include <algorithm>
#include <cstdint>

namespace zv::app {

bool DiscoCheio(TContexto &ctx) {
    const auto livre = ctx.frmmodulo->Local().EspacoLivre();
    const int minimoMB = std::max(0, ctx.settings.LerInteiro("BancoLocal", "EspacoMinimoMB", 16));
    // Without a reading the disk counts as not full; the cast keeps a large minimum from
    // overflowing int.
    return livre && *livre < static_cast<std::uintmax_t>(minimoMB) * 1024 * 1024;
}

} // namespace zv::app
