// The till program for the start-up tests: the same run as `zorvana`, with every dialog and message box
// written to the file ZORVANA_TESTE_DIALOGOS names ("title | text" per line) and answered as confirmed
// instead of waiting for an operator.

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

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

class DriverArquivo : public zv::platform::ui::DriverDialogos {
public:
    explicit DriverArquivo(std::string arquivo) : arquivo_(std::move(arquivo)) {}
    std::optional<bool> Responder(const zv::platform::ui::InfoDialogo &info) override {
        std::ofstream(arquivo_, std::ios::app) << info.titulo << " | " << info.texto << "\n";
        return true;
    }

private:
    std::string arquivo_;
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
        driver = std::make_unique<DriverArquivo>(arquivo);
    return zv::app::ExecutarPrograma(argc, argv, driver.get());
}
