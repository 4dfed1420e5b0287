#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace zv::app {

// The till's application object. An exception that escapes an event handler (a key, a click, a timer)
// is handed to the handler given, which tells the operator and logs it, and the program goes on, as
// the till always did, instead of ending with the sale on screen. Without a handler it ends the program.
// Its palette draws disabled text readable (platform::ui::PaletaLegivel) in every window.
class AplicacaoCaixa : public QApplication {
public:
    using Tratador = std::function<void(const std::string &mensagem)>;

    AplicacaoCaixa(int &argc, char **argv);

    void DefinirTratador(Tratador tratador) { tratador_ = std::move(tratador); }

    bool notify(QObject *alvo, QEvent *evento) override;

private:
    Tratador tratador_;
    bool tratando_ = false;
};

} // namespace zv::app
