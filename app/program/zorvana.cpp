// The till program. Start-up order, instances and the main window arrive with the application shell;
// until then it prepares its program folder and says what it will start.

#include "platform/os/Logs.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    namespace os = zv::platform::os;
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    const std::string pasta = os::PastaDoPrograma();
    os::CriarPasta(pasta + "cfg");
    os::Settings settings;
    settings.Ler("Geral", "Versao", "1");
    os::ProgramLogs logs;
    logs.Log("Programa iniciado. Parâmetros: " + opcoes);
    std::cout << "zorvana: pasta do programa " << pasta << "\n"
              << "zorvana: parâmetros \"" << opcoes << "\"\n"
              << "zorvana: a frente de caixa abrirá aqui a base local e a janela principal.\n";
    return 0;
}
