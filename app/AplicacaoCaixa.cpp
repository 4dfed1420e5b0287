#include "app/AplicacaoCaixa.h"

#include "platform/ui/Cores.h"

#include <exception>

namespace zv::app {

AplicacaoCaixa::AplicacaoCaixa(int &argc, char **argv) : QApplication(argc, argv) {
    setPalette(platform::ui::PaletaLegivel(palette()));
}

bool AplicacaoCaixa::notify(QObject *alvo, QEvent *evento) {
    // An exception the handler's own window lets escape ends the program: there is nobody left to tell.
    if (!tratador_ || tratando_)
        return QApplication::notify(alvo, evento);
    std::string mensagem;
    try {
        return QApplication::notify(alvo, evento);
    } catch (const std::exception &e) {
        mensagem = e.what();
    } catch (...) {
        mensagem = "Erro desconhecido.";
    }
    tratando_ = true;
    struct Fim {
        bool &b;
        ~Fim() { b = false; }
    } fim{tratando_};
    tratador_(mensagem);
    return false;
}

} // namespace zv::app
