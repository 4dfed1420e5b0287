#pragma once

// Whether Enter presses a window's focused buttons, as the operator presses them by the keyboard alone.

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace zv::test {

// The window's buttons the keyboard can reach (shown, enabled, focusable) on which Enter, with the button
// focused, does not press it once: their captions, or an empty list. What each button does is left out
// (its handlers are disconnected): only whether the key reaches it.
inline std::vector<std::string> BotoesSemEnter(QWidget &janela) {
    std::vector<std::string> surdos;
    for (QPushButton *b : janela.findChildren<QPushButton *>()) {
        if (!b->isVisible() || !b->isEnabled() || b->focusPolicy() == Qt::NoFocus)
            continue;
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        QObject::disconnect(b, &QPushButton::pressed, nullptr, nullptr);
        QObject::disconnect(b, &QPushButton::released, nullptr, nullptr);
        QSignalSpy cliques(b, &QPushButton::clicked);
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        if (cliques.count() != 1)
            surdos.push_back(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
    }
    return surdos;
}

} // namespace zv::test
