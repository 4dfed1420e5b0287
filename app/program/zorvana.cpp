// The till program: prepares its program folder, brings the local schema up to date ("-compara" ends
// there, as a console run), opens the databases through the data module and decides between the fiscal
// and the receipt-only instance. The main window arrives with the application shell's next step.

#include "app/Contexto.h"
#include "app/Inicializacao.h"
#include "app/Instancia.h"
#include "app/LinhaComando.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "platform/os/Paths.h"
#ifdef ZV_TELA_VENDA
#include "sale/frmVenda.h"
#endif

#include <QApplication>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv) {
    namespace os = zv::platform::os;
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    const std::string pasta = os::PastaDoPrograma();
    os::CriarPasta(pasta + "cfg");

    const auto linha = zv::app::LinhaComando::Ler(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (linha.compara)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

#ifdef ZV_TELA_VENDA
    zv::sale::RegistrarTelaVendaPrograma();
#endif
    zv::app::TContexto contexto(linha);
    contexto.logs.Log("Programa iniciado. Parâmetros: " + opcoes);
    if (!linha.compara) {
        zv::app::AjustaFormatoRegional();
        contexto.exibirErro = [&contexto](const std::string &texto, const std::string &titulo) {
            zv::app::ExibeDialogo(contexto, texto, titulo, zv::app::tdtErro);
        };
    }
    const int codigo = zv::app::IniciarModulos(contexto);
    if (codigo >= 0)
        return codigo;

    zv::app::TInstancia instancia;
    if (!instancia.Decidir(contexto))
        return 0;
    QCoreApplication::setApplicationName(QString::fromStdString(instancia.Titulo()));
    contexto.logs.Log("Instância: " + instancia.Titulo());
    std::cout << "zorvana: " << instancia.Titulo() << ", caixa " << contexto.modulo.IdECF
              << " com a base local aberta.\n";
    return 0;
}
