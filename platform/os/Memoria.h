#pragma once

namespace zv::platform::os {

// Keeps every block of 128 KiB or more in a mapping of its own, given back to the system when it is freed.
// Left alone, the C library raises that bound each time such a block is freed, up to 32 MiB, and the
// database engine's and Qt's large passing blocks then stay on the heap for the rest of the run (about
// 2 MiB of the sale screen after one sale). Called first thing in the process, before its threads start.
void AjustarMemoriaDoProcesso();

} // namespace zv::platform::os
