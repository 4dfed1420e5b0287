#pragma once

class QPushButton;
class QWidget;

namespace zv::platform::ui {

// Enter on a focused button presses it, as Space does (keypad Enter too). A field's Enter is left as the
// window has it (its default button, or the field's own step).
void EnterPressiona(QPushButton *botao);

// The same for every button of the window: those it holds now and those it holds when it is shown.
void EnterPressionaBotoes(QWidget *janela);

} // namespace zv::platform::ui
