#pragma once

namespace zv::platform::os {

// How the till's process is set up before anything else runs, called first thing, before its threads start
// (the benchmarks call it too, to run as the till runs):
// - every block of 128 KiB or more is kept in a mapping of its own, given back to the system when it is
//   freed. Left alone, the C library raises that bound each time such a block is freed, up to 32 MiB, and
//   the database engine's and Qt's large passing blocks then stay on the heap for the rest of the run
//   (about 2 MiB of the sale screen after one sale);
// - with no TZ in the environment, TZ is set to ":/etc/localtime", the zone the system gives. Without a TZ
//   the C library looks at /etc/localtime again at every local-time conversion (a stat each, dear on this
//   kind of host: a fifth of reading a day's documents goes to it); with it, the file is read once. The
//   zone is the same; a change of the system's zone reaches the till at its next start. A TZ already set
//   is left as it is;
// - the file mode mask is 027, whatever the session or service manager handed over (000 is common there):
//   the till's files and folders (notes, logs, database, settings) are never writable by others, and only
//   readable by the till's group (the dial-up TEF manager reads the requests through it). Files and
//   folders made with a mode of their own (settings 0600, TEF folders 0770) keep it.
void AjustarProcesso();

} // namespace zv::platform::os
