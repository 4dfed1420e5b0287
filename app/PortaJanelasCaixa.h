#pragma once

// How the sale screen reaches the till's back-office windows (opening, withdrawal, supply) without
// depending on them: the program registers them at start-up; a window nobody registered does nothing.

#include <QWidget>

#include <functional>
#include <optional>

namespace zv::app {

class TContexto;

struct JanelasCaixa {
    // Each shows its window modally over `pai`. The withdrawal gets the supervisor who authorised it.
    std::function<void(TContexto &contexto, QWidget *pai, std::optional<int> supervisor)> Sangria;
    std::function<void(TContexto &contexto, QWidget *pai)> Suprimento;
    std::function<void(TContexto &contexto, QWidget *pai)> Abertura;
    // The till (bFecharCaixa) or operator closing, with the sale screen's supervisor password and
    // fiscal menu.
    std::function<void(TContexto &contexto, QWidget *pai, bool bFecharCaixa,
                       std::function<bool()> senhaSupervisor, std::function<void()> menuFiscal)>
        Fechamento;
};

inline JanelasCaixa &JanelasCaixaRegistradas() {
    static JanelasCaixa janelas;
    return janelas;
}

} // namespace zv::app
