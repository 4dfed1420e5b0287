#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zv::app {

// True when a running process of this user has that executable: a bare name is compared with the
// executable's file name without regard to case; a name with a folder must be that very file.
bool ProcessoEmExecucao(const std::string &nome);

// The companion programs this program started. Only these are ever ended, and only by their id: the
// id is checked against the process's start time first, so a number the system handed to another
// program since is never touched. Child processes of this program (started elsewhere in it, such as
// the sale screen's order module) count as started by it.
class TProcessos {
public:
    struct Processo {
        pid_t pid = 0;
        unsigned long long inicio = 0; // start time of the process, in clock ticks since boot
        std::string programa;          // full path of the executable
        pid_t grupo = 0;               // its own process group (with whatever it starts), 0 when none
    };

    // Starts the program with these arguments (no shell), in the program's own folder, in a process group
    // of its own: ending it ends what it started too (a script's own programs). False when it could not be
    // started.
    bool Iniciar(const std::string &programa, const std::vector<std::string> &argumentos = {});

    // Ends every process started here, or child of this program, whose executable has that file name
    // or full path (any case). The ending is forced (SIGKILL): a program that ignored a polite request
    // would otherwise be asked again at every tick.
    // The result of the last ending; false when none matched.
    bool EncerraProcesso(const std::string &nome);

    // Ends everything started here (tests, so no stand-in outlives them).
    void EncerrarTodos();

    // The started processes that are still running.
    std::vector<Processo> Ativos();

    // Whether a process started here with that program (full path, or file name; any case) still runs.
    bool EmExecucao(const std::string &programa);

private:
    std::vector<Processo> processos_;
};

} // namespace zv::app
