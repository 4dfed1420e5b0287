#pragma once

namespace zv::app {

// The program's run, in its start-up order: program folder, schema update ("-compara" ends there),
// data module, main window, instance decision and title, then the event loop. Returns the exit code.
//
// For the start-up tests, ZORVANA_TESTE_DIALOGOS names a file: every dialog and message box is then
// written there ("title | text" per line) and answered as confirmed instead of waiting for an operator.
// Once the main window is first on screen the program writes "zorvana: janela principal exibida" to
// its standard output.
int ExecutarPrograma(int argc, char **argv);

} // namespace zv::app
