#pragma once

// How the main window reaches the sale screen without depending on it: the program registers the
// screen's factory at start-up; a program built without it shows a plain placeholder instead.

#include <QWidget>

#include <functional>

namespace zv::app {

class TContexto;

using FabricaTelaVenda = std::function<QWidget *(TContexto &contexto, QWidget *pai)>;

// The registered factory (empty until the program sets one).
inline FabricaTelaVenda &FabricaTelaVendaRegistrada() {
    static FabricaTelaVenda fabrica;
    return fabrica;
}

inline void RegistrarTelaVenda(FabricaTelaVenda fabrica) {
    FabricaTelaVendaRegistrada() = std::move(fabrica);
}

} // namespace zv::app
