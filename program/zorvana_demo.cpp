// Lays out a demonstration data root: the folders, the local database with its schema, and a seeded
// till (see app/DadosDemonstracao.h). A data root whose till already has its settings is left as it is.

#include "app/AtualizadorEsquema.h"
#include "app/DadosDemonstracao.h"
#include "orders/RetaguardaDemonstracao.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "platform/os/Settings.h"

#include <QCoreApplication>

#include <exception>
#include <iostream>

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // the folders and files it lays out are the till's own
    QCoreApplication app(argc, argv);
    try {
        zv::app::DadosDemonstracao::CriarPastas();
        zv::platform::os::Settings settings;
        zv::platform::db::FabricaConexoes fabrica(settings);
        auto conexao = fabrica.AbrirLocal(true);
        zv::app::AtualizadorEsquema(*conexao).Atualizar();
        if (zv::app::DadosDemonstracao::Semear(*conexao)) {
            zv::orders::RetaguardaDemonstracao::Semear(settings, *conexao);
            std::cout << "zorvana_demo: caixa de demonstração criado em " << zv::platform::os::DataRoot()
                      << "\n";
        } else {
            std::cout << "zorvana_demo: " << zv::platform::os::DataRoot()
                      << " já tem um caixa; nada alterado.\n";
        }
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "zorvana_demo: " << e.what() << "\n";
        return 1;
    }
}
