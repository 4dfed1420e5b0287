#pragma once

#include <string>

namespace zv::platform::ui {

// What a dialog is about to ask, handed to the dialog driver.
struct InfoDialogo {
    enum class Tipo { Pergunta, Erro, Info, Aviso };
    std::string texto;
    std::string titulo;
    Tipo tipo = Tipo::Info;
    bool caixaSistema = false; // a plain message box rather than the program's own dialog
};

} // namespace zv::platform::ui
