#pragma once

#include <string>

namespace zv::platform::db {

// Embedded Firebird for every process of the till (fiscal and receipt-only instances, companion
// programs, tests): all of them must open the database file in SuperClassic mode and share one lock
// folder, or the second process is refused or, worse, writes without coordination.
//
// The lock folder is $FIREBIRD_LOCK, or when unset a folder of this user and data root in memory-backed
// storage (/dev/shm, else $XDG_RUNTIME_DIR; "fblock" in the program folder without either), where a full
// data disk cannot reach the engine's mapped lock files; it is then exported for child processes. The
// configuration read by the engine is a private folder "conf" inside the lock folder holding "ServerMode =
// SuperClassic" and a real copy of the intl module, exported as $FIREBIRD, unless $FIREBIRD is already set.
// Runs once per process, before the first call into the Firebird client; later calls return the same folders.
struct AmbienteFirebird {
    std::string pastaBloqueio;
    std::string pastaConfiguracao;
};
// A configuration that cannot be made whole throws EBancoDados ("Disco cheio! ..."); a later call tries
// again.
const AmbienteFirebird &PrepararFirebirdEmbarcado();
// The lock folder alone (made when missing and exported), the configuration untouched: the start checks
// its room before anything is written there.
const std::string &PastaBloqueioFirebird();
// Makes the configuration folder whole: "firebird.conf" and a real copy of every file of the system's
// intl module folder, each one that is missing or not whole (of another length, or a link) written under a
// temporary name, flushed, read back and then renamed into place. False when it cannot be made whole.
bool CriarConfiguracaoFirebird(const std::string &pasta);
// Gives the engine's lock files, as the attachment left them, the room of their whole length on their
// disk: the engine maps them, and a page touched for the first time on a disk filled since would kill the
// process (SIGBUS). Files the engine grows later take the room the sale's check of free space keeps.
void ReservarArquivosBloqueio();
// The default lock folder of this user and data root (made when missing).
std::string PastaBloqueioPadrao();

// Creates an empty database file (page size 8192, character set UTF8) through the client library;
// Qt's driver can only attach. Throws EBancoDados with the engine's text. A till's database keeps
// synchronous writes (each commit reaches the disk); throw-away databases of tests may turn them off.
void CriarBancoFirebird(const std::string &arquivo, const std::string &usuario, const std::string &senha,
                        bool gravacaoSincrona = true);
// Turns a database file's synchronous writes on or off (a flag of the file, kept by its copies).
void DefinirGravacaoSincrona(const std::string &arquivo, const std::string &usuario, bool sincrona);

} // namespace zv::platform::db
