#pragma once

#include "app/Contexto.h"

namespace zv::app {

// The start-up steps that need no screen, in the program's order: the schema's connection module,
// the schema update (with "-compara" the program then ends), and the data module. Returns the exit
// code when the program must end now (a local database that cannot be opened ends it with 1 and
// runs nothing further), or -1 when start-up goes on to the windows. The data module's back office
// is left to be attached by the main window's FormShow.
int IniciarModulos(TContexto &contexto);

// The schema update of the main window's creation: errors are shown with their text and start-up goes
// on. True when the database holds the whole schema.
bool AtualizarEsquemaLocal(TContexto &contexto);

} // namespace zv::app
