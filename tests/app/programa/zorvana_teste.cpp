// The till program for the start-up tests: the same run as `zorvana`, with every dialog and message box
// written to the file ZORVANA_TESTE_DIALOGOS names ("title | text" per line) and answered as confirmed
// instead of waiting for an operator; with ZORVANA_TESTE_SEM_RESPOSTA set they stay open, unanswered, and
// "dialogo aberto" on the standard output tells when one is on screen.

#include "app/Programa.h"
#include "platform/ui/PlataformaUi.h"
#ifdef ZV_TELA_VENDA
#include "sale/screen/frmVenda.h"
#endif
#ifdef ZV_BACKOFFICE
#include "backoffice/JanelasCaixa.h"
#include "backoffice/JanelasConsulta.h"
#include "backoffice/JanelasDocumentos.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

class DriverArquivo : public zv::platform::ui::DriverDialogos {
public:
    DriverArquivo(std::string arquivo, bool responder)
        : arquivo_(std::move(arquivo)), responder_(responder) {}
    std::optional<bool> Responder(const zv::platform::ui::InfoDialogo &info) override {
        std::ofstream(arquivo_, std::ios::app) << info.titulo << " | " << info.texto << "\n";
        return responder_ ? std::optional<bool>(true) : std::nullopt;
    }
    void Exibido(const zv::platform::ui::InfoDialogo &, QWidget *) override {
        std::printf("dialogo aberto\n");
        std::fflush(stdout);
    }

private:
    std::string arquivo_;
    bool responder_;
};

} // namespace

int main(int argc, char **argv) {
#ifdef ZV_TELA_VENDA
    zv::sale::RegistrarTelaVendaPrograma();
#endif
#ifdef ZV_BACKOFFICE
    zv::backoffice::RegistrarJanelasCaixa();
    zv::backoffice::RegistrarJanelasConsulta();
    zv::backoffice::RegistrarJanelasDocumentos();
#endif
    std::unique_ptr<DriverArquivo> driver;
    if (const char *arquivo = std::getenv("ZORVANA_TESTE_DIALOGOS"); arquivo && *arquivo)
        driver = std::make_unique<DriverArquivo>(arquivo, !std::getenv("ZORVANA_TESTE_SEM_RESPOSTA"));
    return zv::app::ExecutarPrograma(argc, argv, driver.get());
}
