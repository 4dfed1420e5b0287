#include "app/Programa.h"

#include "app/Contexto.h"
#include "app/Inicializacao.h"
#include "app/Instancia.h"
#include "app/LinhaComando.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "app/frmPrincipal.h"
#include "platform/os/Paths.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace zv::app {

namespace {

// Answers every dialog as confirmed and writes it down, so a test can run the program unattended.
class DriverArquivo : public platform::ui::DriverDialogos {
public:
    explicit DriverArquivo(std::string arquivo) : arquivo_(std::move(arquivo)) {}
    std::optional<bool> Responder(const platform::ui::InfoDialogo &info) override {
        std::ofstream(arquivo_, std::ios::app) << info.titulo << " | " << info.texto << "\n";
        return true;
    }

private:
    std::string arquivo_;
};

void escrever(const std::string &linha) {
    std::fputs(("zorvana: " + linha + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int ExecutarPrograma(int argc, char **argv) {
    namespace os = platform::os;
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    os::CriarPasta(os::PastaDoPrograma() + "cfg");

    const auto linha = LinhaComando::Ler(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (linha.compara)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    TContexto contexto(linha);
    contexto.logs.Log("Programa iniciado. Parâmetros: " + opcoes);
    std::unique_ptr<DriverArquivo> driver;
    if (!linha.compara) {
        AjustaFormatoRegional();
        contexto.exibirErro = [&contexto](const std::string &texto, const std::string &titulo) {
            ExibeDialogo(contexto, texto, titulo, tdtErro);
        };
        if (const char *arquivo = std::getenv("ZORVANA_TESTE_DIALOGOS"); arquivo && *arquivo) {
            driver = std::make_unique<DriverArquivo>(arquivo);
            platform::ui::PlataformaUi::Instancia().InstalarDriver(driver.get());
        }
    }
    const int codigo = IniciarModulos(contexto);
    if (codigo >= 0)
        return codigo;

    TfrmPrincipal frmPrincipal(contexto);
    TInstancia instancia;
    if (!instancia.Decidir(contexto))
        return 0;
    const QString titulo = QString::fromStdString(instancia.Titulo());
    QCoreApplication::setApplicationName(titulo);
    QGuiApplication::setApplicationDisplayName(titulo);
    frmPrincipal.setWindowTitle(titulo);
    contexto.logs.Log("Instância: " + instancia.Titulo());
    escrever(instancia.Titulo() + ", caixa " + contexto.modulo.IdECF);
    QObject::connect(&frmPrincipal, &TfrmPrincipal::Exibida, [] { escrever("janela principal exibida"); });

    frmPrincipal.show();
    const int saida = app->exec();
    platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr);
    return saida;
}

} // namespace zv::app
