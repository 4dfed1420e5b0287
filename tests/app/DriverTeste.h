#pragma once

// Answers the program's dialogs in tests: records every dialog, answers from a list or lets the window
// show and runs a step on it (pressing its keys).

#include "platform/ui/PlataformaUi.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zv::test {

class DriverTeste : public platform::ui::DriverDialogos {
public:
    DriverTeste() { platform::ui::PlataformaUi::Instancia().InstalarDriver(this); }
    ~DriverTeste() override { platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr); }

    std::optional<bool> Responder(const platform::ui::InfoDialogo &info) override {
        vistos.push_back(info);
        if (respostas.empty())
            // A window nobody answers would hang the test: only show it when a step will press its keys.
            return aoExibir ? std::nullopt : std::optional<bool>(true);
        auto r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void Exibido(const platform::ui::InfoDialogo &info, QWidget *janela) override {
        if (aoExibir)
            aoExibir(info, janela);
    }

    std::vector<platform::ui::InfoDialogo> vistos;
    std::deque<std::optional<bool>> respostas;
    std::function<void(const platform::ui::InfoDialogo &, QWidget *)> aoExibir;
};

} // namespace zv::test
