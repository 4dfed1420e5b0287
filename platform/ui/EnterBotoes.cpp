/*
 * Turns a plain Return or keypad Enter on a push button into a click, by way of event filters.
 * EnterPressionaBotoes hangs one filter on the window, which runs the same walk again at each
 * show, and hands the buttons found to EnterPressiona, which gives each a filter of its own. Both
 * leave a mark as a dynamic property, so repeated walks don't stack filters and click twice.
 */
#include "platform/ui/EnterBotoes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>

namespace zv::platform::ui {

namespace {

constexpr const char *kMarca = "zvEnterPressiona";

class FiltroEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override {
        if (evento->type() != QEvent::KeyPress)
            return QObject::eventFilter(alvo, evento);
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        auto *botao = qobject_cast<QPushButton *>(alvo);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        // Keypad Enter carries KeypadModifier, so that flag is masked out; Ctrl, Shift or Alt with
        // Enter keeps its usual handling.
        if (!botao || !enter || (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(alvo, evento);
        if (botao->isEnabled())
            botao->click();
        // Ends the press here, so the dialog's default button doesn't act on it too.
        return true;
    }
};

// Walks the window's buttons each time it is shown, for the buttons made after it was built.
class BotoesDaJanela : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override {
        if (evento->type() == QEvent::Show && alvo == parent())
            EnterPressionaBotoes(static_cast<QWidget *>(alvo));
        return QObject::eventFilter(alvo, evento);
    }
};

} // namespace

void EnterPressiona(QPushButton *botao) {
    if (!botao || botao->property(kMarca).toBool())
        return;
    botao->setProperty(kMarca, true);
    botao->installEventFilter(new FiltroEnter(botao));
}

void EnterPressionaBotoes(QWidget *janela) {
    if (!janela)
        return;
    if (!janela->property(kMarca).toBool()) {
        janela->setProperty(kMarca, true);
        janela->installEventFilter(new BotoesDaJanela(janela));
    }
    for (QPushButton *b : janela->findChildren<QPushButton *>())
        EnterPressiona(b);
}

} // namespace zv::platform::ui
