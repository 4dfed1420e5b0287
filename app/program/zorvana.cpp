// The till program. Start-up order, instances and the main window arrive with the application shell;
// until then it prepares its program folder, brings the local schema up to date ("-compara" ends
// there), opens the databases through the data module and says what it will start.

#include "app/Contexto.h"
#include "app/Inicializacao.h"
#include "app/LinhaComando.h"
#include "platform/os/Paths.h"

#include <QApplication>

#include <iostream>
#include <string>

int main(int argc, char **argv) {
    namespace os = zv::platform::os;
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    const std::string pasta = os::PastaDoPrograma();
    os::CriarPasta(pasta + "cfg");

    QCoreApplication app(argc, argv);
    zv::app::TContexto contexto(zv::app::LinhaComando::Ler(argc, argv));
    contexto.logs.Log("Programa iniciado. Parâmetros: " + opcoes);
    const int codigo = zv::app::IniciarModulos(contexto);
    if (codigo >= 0)
        return codigo;
    std::cout << "zorvana: pasta do programa " << pasta << "\n"
              << "zorvana: caixa " << contexto.modulo.IdECF << " com a base local aberta.\n"
              << "zorvana: a frente de caixa abrirá aqui a janela principal.\n";
    return 0;
}
