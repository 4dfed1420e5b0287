// The till program. Start-up order, instances and the main window arrive with the application shell;
// until then it prepares its program folder and, with "-compara", brings the local schema up to date.

#include "app/Inicializacao.h"
#include "app/LinhaComando.h"
#include "platform/os/Logs.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char **argv) {
    namespace os = zv::platform::os;
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    const std::string pasta = os::PastaDoPrograma();
    os::CriarPasta(pasta + "cfg");
    os::Settings settings;
    os::ProgramLogs logs;
    logs.Log("Programa iniciado. Parâmetros: " + opcoes);

    const auto linha = zv::app::LinhaComando::Ler(argc, argv);
    if (linha.compara) {
        QCoreApplication app(argc, argv);
        return zv::app::ExecutarAtualizacaoEsquema(linha, settings, logs);
    }
    std::cout << "zorvana: pasta do programa " << pasta << "\n"
              << "zorvana: parâmetros \"" << opcoes << "\"\n"
              << "zorvana: a frente de caixa abrirá aqui a base local e a janela principal.\n";
    return 0;
}
