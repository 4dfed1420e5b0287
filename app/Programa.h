#pragma once

namespace zv::platform::ui {
class DriverDialogos;
}

namespace zv::app {

// The program's run, in its start-up order: program folder, schema update ("-compara" ends there),
// data module, main window, instance decision and title, then the event loop. Returns the exit code.
// SIGTERM, SIGINT and SIGHUP end the run as "Sair" does, without questions; at the end the companion
// programs it started are ended and the databases closed.
//
// `driver`, when given, answers the dialogs instead of an operator (the start-up tests' own launcher).
// Once the main window is first on screen the program writes "zorvana: janela principal exibida" to
// its standard output.
int ExecutarPrograma(int argc, char **argv, platform::ui::DriverDialogos *driver = nullptr);

} // namespace zv::app
